// SPDX-License-Identifier: BSD-3-Clause
// rukLeastUpper -- least entry of the strict upper triangle of a score table's
// leading live block.
//
//   [best, row, col] = rukLeastUpper(affinityTab, n)
//
//   affinityTab  M-by-M full double table (its real part is read)
//   n            live size, a double: the first element plus 0.5, truncated;
//                rows and columns 1 ... n are live, n <= M
//   best         least entry strictly below 1e10 of affinityTab(i, j), i < j <= n;
//                1e10 when there is none
//   row, col     its one-based row and column (row < col), 1 and 1 when there is none;
//                among equal minima the lowest column wins, then the lowest row
#include "host/gateway.h"
#include "search/least.h"
#include "gateways/search/search_gateway.h"

using namespace linkseg;

namespace {
enum { IN_AFFINITYTAB = 0, IN_LIVESIZE, IN_END };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("rukLeastUpper", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputsAtLeast(nrhs, IN_END, "Two inputs are needed: affinityTab and the live size");
        const std::int32_t n = liveSize(g, prhs[IN_LIVESIZE]);
        requireTable(g, prhs[IN_AFFINITYTAB], n);
        const FullMatrix T = g.fullMatrix(prhs[IN_AFFINITYTAB], "affinityTab");
        g.requireOutputsAtMost(nlhs, OUT_END);

        const LeastEntry least = findLeastUpper(T.pr, T.m, n);
        const double results[OUT_END] = {least.value, least.row + 1.0, least.col + 1.0};
        putScalars(g, out, results, OUT_END);
    });
}
