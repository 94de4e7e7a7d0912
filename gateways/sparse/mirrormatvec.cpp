// SPDX-License-Identifier: BSD-3-Clause
// mirrormatvec -- product of a symmetric sparse matrix, stored by its lower
// triangle, with a vector.
//
//   y = mirrormatvec(x, W, ...)
//
//   x    full double, at least n elements read in storage order (real parts)
//   W    n-by-n sparse double; its diagonal and lower triangle are read (real
//        parts), each entry below the diagonal standing also for its mirror image;
//        entries above the diagonal are skipped
//   ...  further inputs are accepted and not read
//   y    n-by-1 double, W*x for the symmetric W
#include "host/gateway.h"
#include "sparse/sparseops.h"

using namespace linkseg;

namespace {
enum { IN_X = 0, IN_W, IN_END };
enum { OUT_Y = 0, OUT_END };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("mirrormatvec", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputsAtLeast(nrhs, IN_END, "Four input arguments required !");
        g.requireOutputsAtMost(nlhs, OUT_END);

        const mxArray* xa = prhs[IN_X];
        const mxArray* wa = prhs[IN_W];
        g.requireFullDouble(xa, "x");
        if (!mxIsSparse(wa) || !mxIsDouble(wa)) g.fail("notSparseDouble", "W must be a sparse double matrix");
        g.requireSquare(wa, "W must be a square matrix");
        const SparseMatrix w = g.sparseMatrix(wa, "W");
        g.narrow(mxGetNzmax(wa), "W");
        if (mxGetNumberOfElements(xa) < static_cast<std::size_t>(w.n))
            g.fail("xTooShort", "x must have at least as many elements as W has columns");

        Output y = g.newDoubleUnfilled(static_cast<std::size_t>(w.n), 1);
        multiplySymmetricLower(w, mxGetPr(xa), y.pr());
        out.put(OUT_Y, std::move(y));
    });
}
