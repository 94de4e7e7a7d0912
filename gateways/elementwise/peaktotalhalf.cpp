// SPDX-License-Identifier: BSD-3-Clause
// peaktotalhalf -- sum-of-maxima product over the strict upper triangle.
//
//   C = peaktotalhalf(A, B)
//
//   A, B    n-by-n full double matrices (their real parts are read)
//   C(i,j)  for i < j: sum over k of A(i,k) if A(i,k) - B(k,j) >= 1e-8, else B(k,j);
//           the diagonal and the lower triangle are 0
//           (terms added in increasing k, from 0)
//
// Output slot 1 is always filled; a request for more than one output is refused.
#include "elementwise/summax.h"
#include "gateways/elementwise/summax_gateway.h"

using namespace linkseg;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("peaktotalhalf", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        const SquarePair p = squarePair(g, nlhs, nrhs, prhs);
        // Zero-filled: the kernel writes only the strict upper triangle.
        Output c = g.newDouble(static_cast<std::size_t>(p.n), static_cast<std::size_t>(p.n));
        sumMaxProductUpper(p.A.pr, p.B.pr, c.pr(), p.n);
        out.put(OUT_C, std::move(c));
    });
}
