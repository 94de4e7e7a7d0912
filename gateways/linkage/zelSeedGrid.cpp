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
// The checks run in the order of the Errors list of its help (toolbox/zelSeedGrid.m);
// nothing is created before they pass.
#include "host/gateway.h"
#include "gateways/linkage/linkage_gateway.h"

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_CLUSTERS, IN_NORMALISE, IN_END };
enum { OUT_LINKTAB = SeedTables::kLinkTab, OUT_ONEWAYTAB = SeedTables::kOneWayTab, OUT_END };

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("zelSeedGrid", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, IN_END, "Wrong number of input!");
        const SeedInputs in(g, prhs[IN_GRAPHW], prhs[IN_CLUSTERS]);
        const std::int32_t nC = in.count();
        // The flag is first read by the table pass, so its checks wait until here.
        const bool normalise = g.flag(prhs[IN_NORMALISE], "normalise");
        requireGraphColumns(g, in.W);
        g.requireOutputsAtMost(nlhs, OUT_END);
        requireTableSize(g, nC);

        const TableWork work(g, in.W, in.clusters, seedBlock(in.W.n, nC));
        SeedTables t(g, out, nC);
        seedTables(in.W, in.clusters, normalise, t, work);
        t.deliver(out);
    });
}
