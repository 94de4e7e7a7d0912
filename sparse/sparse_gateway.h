// SPDX-License-Identifier: BSD-3-Clause
// sparse_gateway.h -- views of host sparse arrays for the sparse gateways.
//
// A sparse input's row count, column count and capacity are narrowed to 32-bit
// counts (2^31 or more is refused); with a capacity below 2^31 every column start
// and stored position of a well-formed host array fits a 32-bit count as well.
#ifndef LINKSEG_SPARSE_GATEWAY_H
#define LINKSEG_SPARSE_GATEWAY_H

#include "host/gateway.h"
#include "sparse/sparseops.h"

namespace linkseg {

// View of a sparse double input; the caller has checked that it is sparse double.
inline SparseMatrix sparseView(const Gateway& g, const mxArray* a, const char* what) {
    SparseMatrix v;
    v.m = g.narrow(mxGetM(a), what);
    v.n = g.narrow(mxGetN(a), what);
    v.nzmax = g.narrow(mxGetNzmax(a), what);
    v.pr = mxGetPr(a);
    v.pi = mxIsComplex(a) ? mxGetPi(a) : nullptr;
    v.ir = indexWords(mxGetIr(a));
    v.jc = indexWords(mxGetJc(a));
    return v;
}

// The writable arrays of a sparse result the call created.
inline SparseOutput sparseResult(const Output& a, bool complex) {
    SparseOutput o;
    o.pr = mxGetPr(a.get());
    o.pi = complex ? mxGetPi(a.get()) : nullptr;
    o.ir = indexWords(mxGetIr(a.get()));
    o.jc = indexWords(mxGetJc(a.get()));
    return o;
}

}  // namespace linkseg

#endif
