// linkseg_knn -- the exact k nearest neighbours of every row of a point matrix.
// SPDX-License-Identifier: BSD-3-Clause
//
//   [D2, IDX] = linkseg_knn(X, k)
//
//   X    n-by-d full real double matrix, finite, one point a row
//   k    whole number within 1 ... n-1
//   D2   n-by-k double: row i the squared Euclidean distances of the k nearest
//        neighbours of point i, nearest first (summed in coordinate order)
//   IDX  n-by-k double: their one-based row numbers in X; equal distances by the
//        lower row number; point i itself is never listed (its duplicates are)
//
// Checks, in order: input count; output count; X a full real double matrix of two
// dimensions with finite values; k a number that is whole and within 1 ... n-1.
// Nothing is created before they pass.
#include "host/gateway.h"
#include "search/knn.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

using namespace linkseg;

namespace {
enum { IN_X = 0, IN_K, IN_END };
enum { OUT_D2 = 0, OUT_IDX, OUT_END };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("linkseg_knn", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, IN_END, "Two inputs are needed: X and k");
        g.requireOutputsAtMost(nlhs, OUT_END);
        const mxArray* x = prhs[IN_X];
        if (!mxIsDouble(x) || mxIsSparse(x) || mxIsComplex(x) || mxGetNumberOfDimensions(x) != 2)
            g.fail("badX", "X must be a full real double n-by-d matrix");
        const FullMatrix X{mxGetPr(x), nullptr, g.narrow(mxGetM(x), "X"), g.narrow(mxGetN(x), "X")};
        const std::size_t count = static_cast<std::size_t>(X.m) * static_cast<std::size_t>(X.n);
        for (std::size_t e = 0; e < count; ++e)
            if (!std::isfinite(X.pr[e])) g.fail("notFinite", "X must hold finite values only (no NaN or Inf)");
        const double kv = g.scalar(prhs[IN_K], "k");
        if (!(kv == std::floor(kv)) || kv < 1 || kv > static_cast<double>(X.m) - 1) {
            const std::string m = "k must be a whole number within 1 ... n-1 = " + std::to_string(X.m - 1);
            g.fail("badK", m.c_str());
        }
        const std::int32_t k = static_cast<std::int32_t>(kv);

        const KnnMethod method = KnnMethod::Auto;
        const HostScratch<unsigned char> scratch(g, knnScratchBytes(X.m, X.n, k, method));
        const std::size_t rows = static_cast<std::size_t>(X.m), cols = static_cast<std::size_t>(k);
        Output D2 = g.newDoubleUnfilled(rows, cols);
        Output IDX = g.newDoubleUnfilled(rows, cols);
        findNearestNeighbours(X.pr, X.m, X.n, k, method, D2.pr(), IDX.pr(), scratch.get());
        out.put(OUT_D2, std::move(D2));
        out.put(OUT_IDX, std::move(IDX));
    });
}
