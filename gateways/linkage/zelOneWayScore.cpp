// SPDX-License-Identifier: BSD-3-Clause
// zelOneWayScore -- directed link score from one listed cluster to another.
//
//   score = zelOneWayScore(graphW, initClusters, fromCluster, toCluster)
//
//   graphW        n-by-n double weight matrix, full or sparse (its real part is read)
//   initClusters  cell array; element k holds the one-based vertex numbers of cluster k
//   fromCluster   one-based number of the cluster the link starts from (first element read)
//   toCluster     one-based number of the cluster the link goes to (first element read)
//   score         D(from -> to) / numel(from)^2, 1-by-1
//
// The checks run in the order of the Errors list of its help
// (toolbox/zelOneWayScore.m); only the two clusters named are read, so only they are
// checked (a call in a merge loop costs the two clusters, not the whole list).
// Nothing is created before the checks pass.
#include "host/gateway.h"
#include "gateways/linkage/linkage_gateway.h"

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_CLUSTERS, IN_FROM, IN_TO, IN_END };
enum { OUT_SCORE = 0, OUT_END };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("zelOneWayScore", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, IN_END, "Wrong number of input!");
        const double fromNumber = g.firstDouble(prhs[IN_FROM], "fromCluster");
        const double toNumber = g.firstDouble(prhs[IN_TO], "toCluster");
        const GraphAndList in(g, prhs[IN_GRAPHW], prhs[IN_CLUSTERS]);
        const Graph& W = in.W;
        const ClusterList& clusters = in.list;
        const std::int32_t p = g.indexWithin(fromNumber, clusters.size(), "fromCluster");
        const std::int32_t q = g.indexWithin(toNumber, clusters.size(), "toCluster");
        // Only the two clusters are read, so only they are checked: a merge loop's
        // call costs the two clusters, not the whole list.
        const MemberVector from = clusters.checked(g, p, W.n);
        const MemberVector to = clusters.checked(g, q, W.n);
        const PairWork work(g, W, from, to);
        g.requireOutputsAtMost(nlhs, OUT_END);

        Output score = g.newDoubleUnfilled(1, 1);
        score.pr()[0] = oneWayLink(W, from, to, work);
        out.put(OUT_SCORE, std::move(score));
    });
}
