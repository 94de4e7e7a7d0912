// SPDX-License-Identifier: BSD-3-Clause
// peaktotal -- sum-of-maxima product of two square matrices.
//
//   C = peaktotal(A, B)
//
//   A, B    n-by-n full double matrices (their real parts are read)
//   C(i,j)  sum over k of A(i,k) if A(i,k) >= B(k,j), else B(k,j); every element
//           (terms added in increasing k, from 0)
//
// Output slot 1 is always filled; a request for more than one output is refused.
#include "elementwise/summax.h"
#include "gateways/elementwise/summax_gateway.h"

using namespace linkseg;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("peaktotal", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        const SquarePair p = squarePair(g, nlhs, nrhs, prhs);
        Output c = g.newDoubleUnfilled(static_cast<std::size_t>(p.n), static_cast<std::size_t>(p.n));  // every element stored
        sumMaxProduct(p.A.pr, p.B.pr, c.pr(), p.n);
        out.put(OUT_C, std::move(c));
    });
}
