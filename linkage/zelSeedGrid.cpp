// SPDX-License-Identifier: BSD-3-Clause
// zelSeedGrid -- seed score tables over all pairs of listed clusters.
//
//   [linkTab, oneWayTab] = zelSeedGrid(graphW, initClusters, normalise)
//
//   graphW        n-by-n double weight matrix, full or sparse (its real part is read)
//   initClusters  cell array; element k holds the one-based vertex numbers of cluster k
//   normalise     logical or numeric array; its first element non-zero divides each
//                 directed score by the square of its from-cluster's member count
//   linkTab       nC-by-nC: (j, i), j < i, the pair score of clusters j and i (both
//                 directed scores added); -1e10 on and below the diagonal
//   oneWayTab     nC-by-nC: (r, c), r != c, D(cluster r -> cluster c); -1e10 on the diagonal
//
// Checks, in order: input count; normalise a non-empty logical or numeric array;
// graphW square and double, full or sparse (a sparse one's row indices checked after
// the clusters); initClusters a cell of double clusters with members in 1 ... n.
// Nothing is created before they pass.
#include "host/gateway.h"
#include "linkage/linkage_gateway.h"

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_CLUSTERS, IN_NORMALISE, IN_END };
enum { OUT_LINKTAB = 0, OUT_ONEWAYTAB, OUT_END };  // the slots createSeedTables fills

// The first element of a logical or numeric array, non-zero meaning set. For a
// sparse array the first element is (1,1), stored or not.
bool readFlag(const Gateway& g, const mxArray* a, const char* what) {
    if (!mxIsLogical(a) && !mxIsNumeric(a)) {
        std::string m = std::string(what) + " must be a logical or numeric array";
        g.fail("notLogical", m.c_str());
    }
    g.requireNonEmpty(a, what);
    if (mxIsSparse(a)) {
        const mwIndex* jc = mxGetJc(a);
        const mwIndex* ir = mxGetIr(a);
        if (jc[1] == 0 || ir[0] != 0) return false;
        return mxIsLogical(a) ? mxGetLogicals(a)[0] != 0 : mxGetPr(a)[0] != 0.0;
    }
    return mxIsLogical(a) ? mxGetLogicals(a)[0] != 0 : mxGetScalar(a) != 0.0;
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("zelSeedGrid", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, IN_END, "Wrong number of input!");
        requireSquare(g, prhs[IN_GRAPHW]);
        const Graph W = graphView(g, prhs[IN_GRAPHW]);
        const ClusterList list(g, prhs[IN_CLUSTERS], "initClusters is not a cell!");
        const std::int32_t nC = list.size();
        const CheckedClusters clusters(g, list, W.n);
        // The flag is first read by the table pass, so its checks wait until here.
        const bool normalise = readFlag(g, prhs[IN_NORMALISE], "normalise");
        requireGraphColumns(g, W);
        g.requireOutputsAtMost(nlhs, OUT_END);
        requireTableSize(g, nC);

        const TableWork work(g, W, clusters, seedBlock(W.n, nC));
        SeedTables t(g, out, nC);
        seedTables(W, clusters, normalise, t, work);
        t.deliver(out);
    });
}
