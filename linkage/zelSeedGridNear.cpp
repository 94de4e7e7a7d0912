// SPDX-License-Identifier: BSD-3-Clause
// zelSeedGridNear -- seed score tables over the pairs of listed clusters that the
// host function rukFindKcCluster marks as near.
//
//   [linkTab, oneWayTab] = zelSeedGridNear(graphW, initClusters, nearParam)
//
//   graphW        n-by-n double weight matrix, full or sparse (its real part is read)
//   initClusters  cell array; element k holds the one-based vertex numbers of cluster k
//   nearParam     any value, handed to rukFindKcCluster unchanged
//   linkTab       nC-by-nC, symmetric: for a marked pair the pair score (both directed
//                 scores, normalised, added); -1e10 elsewhere and on the diagonal
//   oneWayTab     nC-by-nC: (r, c) D(cluster r -> cluster c) normalised for a marked
//                 pair; -1e10 elsewhere and on the diagonal
//
// The mean-link table (-scoreMeanLink of every pair, -1e10 on the diagonal) is built
// in output 1 itself and handed to rukFindKcCluster(table, nearParam), whose first
// output must be a full logical array of at least nC*nC elements; element (j, i),
// j < i, marks the pair. The pair pass then overwrites output 1.
//
// Checks, in order: input count; graphW square and double, full or sparse (a sparse
// one's row indices checked after the clusters); initClusters a cell of double
// clusters with members in 1 ... n; then the call of rukFindKcCluster and the mask
// it returns. The returned array is freed on every path (it is owned like an
// output).
#include "host/gateway.h"
#include "linkage/linkage_gateway.h"

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_CLUSTERS, IN_NEARPARAM, IN_END };
enum { OUT_LINKTAB = 0, OUT_ONEWAYTAB, OUT_END };  // the slots createSeedTables fills

// The mask rukFindKcCluster returned: a full logical array of nC*nC elements or more.
const unsigned char* checkedMask(const Gateway& g, const Output& mask, std::int32_t nC) {
    if (!mask.get()) g.fail("noNearMask", "rukFindKcCluster returned no near-cluster mask");
    if (!mxIsLogical(mask.get()) || mxIsSparse(mask.get()))
        g.fail("nearMaskNotLogical", "rukFindKcCluster must return a full logical array");
    const std::size_t needed = static_cast<std::size_t>(nC) * static_cast<std::size_t>(nC);
    const std::size_t got = mxGetNumberOfElements(mask.get());
    if (got < needed) {
        const std::string m = "rukFindKcCluster returned " + std::to_string(got) +
                              " mask elements; nC*nC = " + std::to_string(needed) + " are needed";
        g.fail("nearMaskTooShort", m.c_str());
    }
    return mxGetLogicals(mask.get());
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("zelSeedGridNear", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, IN_END, "Wrong number of input!");
        requireSquare(g, prhs[IN_GRAPHW]);
        const Graph W = graphView(g, prhs[IN_GRAPHW]);
        const ClusterList list(g, prhs[IN_CLUSTERS], "initClusters is not a cell!");
        const std::int32_t nC = list.size();
        const CheckedClusters clusters(g, list, W.n);
        requireGraphColumns(g, W);
        g.requireOutputsAtMost(nlhs, OUT_END);
        requireTableSize(g, nC);

        const TableWork work(g, W, clusters, 0);
        SeedTables t(g, out, nC);
        meanLinkTable(W, clusters, t, work);
        const Output mask = callHostFunction(g, "rukFindKcCluster", t.linkArray(), prhs[IN_NEARPARAM]);
        nearTables(W, clusters, checkedMask(g, mask, nC), t, work);
        t.deliver(out);
    });
}
