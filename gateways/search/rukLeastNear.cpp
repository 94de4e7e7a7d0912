// SPDX-License-Identifier: BSD-3-Clause
// rukLeastNear -- least entry of a score table's leading live block, over the
// whole block or over the rows a near-cluster table lists for each column.
//
//   [best, a, b] = rukLeastNear(affinityTab, n)
//   [best, a, b] = rukLeastNear(affinityTab, n, KcCluster)
//
//   affinityTab  M-by-M full double table (its real part is read)
//   n            live size, a double: the first element plus 0.5, truncated;
//                rows and columns 1 ... n are live, n <= M
//   KcCluster    K-by-(at least n) full double table; column i lists K one-based
//                candidate rows for column i. When K*1.2 <= n only the listed
//                candidates are examined; otherwise the whole live block is scanned
//   best         least examined entry strictly below 1e10; 1e10 when there is none
//   a, b         the one-based row and column of it, smaller first; 1 and 1 when
//                there is none
#include "host/gateway.h"
#include "search/least.h"
#include "gateways/search/search_gateway.h"

#include <algorithm>

using namespace linkseg;

namespace {
enum { IN_AFFINITYTAB = 0, IN_LIVESIZE, IN_KCCLUSTER, IN_END };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("rukLeastNear", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputsAtLeast(nrhs, IN_KCCLUSTER, "At least two inputs are needed: affinityTab and the live size");
        const std::int32_t n = liveSize(g, prhs[IN_LIVESIZE]);
        const mxArray* kc = nrhs > IN_KCCLUSTER ? prhs[IN_KCCLUSTER] : nullptr;
        requireTable(g, prhs[IN_AFFINITYTAB], n);
        // A negative live size fails here: it is compared as an unsigned size.
        if (kc && (mxGetNumberOfDimensions(kc) != 2 || n < 0 || mxGetN(kc) < static_cast<std::size_t>(n)))
            g.fail("invalidNearTable", "KcCluster is not valid!");
        const FullMatrix T = g.fullMatrix(prhs[IN_AFFINITYTAB], "affinityTab");
        const FullMatrix L = kc ? g.fullMatrix(kc, "KcCluster") : FullMatrix{};
        g.requireOutputsAtMost(nlhs, OUT_END);

        const bool nearOnly = kc && static_cast<double>(L.m) * 1.2 <= static_cast<double>(n);
        const LeastEntry least = nearOnly ? findLeastAmongNear(T.pr, T.m, n, L.pr, L.m) : findLeastInBlock(T.pr, T.m, n);
        const double results[OUT_END] = {least.value, std::min(least.row, least.col) + 1.0,
                                         std::max(least.row, least.col) + 1.0};
        putScalars(g, out, results, OUT_END);
    });
}
