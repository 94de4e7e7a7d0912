// SPDX-License-Identifier: BSD-3-Clause
// sparse_results.h -- reading a module's sparse output in the gateway tests.
#ifndef LINKSEG_TESTS_SPARSE_RESULTS_H
#define LINKSEG_TESTS_SPARSE_RESULTS_H

#include "mxhost.h"

#include <cstddef>
#include <vector>

namespace sparsetest {

// Everything of a sparse array: size, capacity, structure, stored values.
struct Sparse {
    std::size_t m = 0, n = 0, nzmax = 0;
    bool complex = false;
    std::vector<std::size_t> jc, ir;  // ir: the stored entries only
    std::vector<double> re, im;       // likewise; im empty when real
    std::vector<double> spareRe;      // value slots from jc[n] to nzmax-1
};

inline Sparse readSparse(const mxArray* a) {
    Sparse s;
    s.m = mxGetM(a);
    s.n = mxGetN(a);
    s.nzmax = mxGetNzmax(a);
    s.complex = mxIsComplex(a);
    const mwIndex* jc = mxGetJc(a);
    const mwIndex* ir = mxGetIr(a);
    s.jc.assign(jc, jc + s.n + 1);
    const std::size_t used = s.jc.back();
    s.ir.assign(ir, ir + used);
    s.re.assign(mxGetPr(a), mxGetPr(a) + used);
    if (s.complex) s.im.assign(mxGetPi(a), mxGetPi(a) + used);
    s.spareRe.assign(mxGetPr(a) + used, mxGetPr(a) + s.nzmax);
    return s;
}

}  // namespace sparsetest

#endif
