// SPDX-License-Identifier: BSD-3-Clause
// zelOneWayScoreAll -- directed link scores from one listed cluster to every cluster.
//
//   row = zelOneWayScoreAll(graphW, initClusters, fromCluster)
//
//   graphW        n-by-n double weight matrix, full or sparse (its real part is read)
//   initClusters  cell array; element k holds the one-based vertex numbers of cluster k
//   fromCluster   one-based number of the from-cluster (first element read)
//   row           1-by-nC: row(i) = D(from -> cluster i) / numel(from)^2, and
//                 -1e10 at the from-cluster itself
//
// The checks run in the order of the Errors list of its help
// (toolbox/zelOneWayScoreAll.m); nothing is created before they pass.
#include "host/gateway.h"
#include "gateways/linkage/linkage_gateway.h"

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_CLUSTERS, IN_FROM, IN_END };
enum { OUT_ROW = 0, OUT_END };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("zelOneWayScoreAll", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, IN_END, "Wrong number of input!");
        const double fromNumber = g.firstDouble(prhs[IN_FROM], "fromCluster");
        const CellArray cells = g.cellArray(prhs[IN_CLUSTERS], "initClusters", kNotCell);
        const ClusterList list(cells);
        const std::int32_t nC = list.size();
        g.requireSquare(prhs[IN_GRAPHW], kGraphNotSquare);
        const Graph W = graphView(g, prhs[IN_GRAPHW]);
        // With no clusters there is no score to take, so no from-cluster is read.
        const std::int32_t p = nC > 0 ? g.indexWithin(fromNumber, nC, "fromCluster") : 0;
        const CheckedClusters clusters(g, list, W.n);
        // The row reads the listed clusters' columns only, so only they are checked:
        // a merge loop's call costs its list, not the whole graph.
        requireClusterColumns(g, W, clusters.get(), clusters.count());
        g.requireOutputsAtMost(nlhs, OUT_END);

        const TableWork work(g, W, clusters, 1);
        Output row = g.newDoubleUnfilled(1, static_cast<std::size_t>(nC));
        if (nC > 0) oneWayRow(W, clusters, p, row.pr(), work);
        out.put(OUT_ROW, std::move(row));
    });
}
