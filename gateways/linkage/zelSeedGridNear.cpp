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
// The checks run in the order of the Errors list of its help
// (toolbox/zelSeedGridNear.m), the call of rukFindKcCluster and the mask it
// returns last. The returned array is freed on every path (it is owned like an
// output).
#include "host/gateway.h"
#include "gateways/linkage/linkage_gateway.h"

#include <string>

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_CLUSTERS, IN_NEARPARAM, IN_END };
enum { OUT_LINKTAB = SeedTables::kLinkTab, OUT_ONEWAYTAB = SeedTables::kOneWayTab, OUT_END };

// Calls the host function name(first, second) for one output; a non-zero status
// ends the call. The returned array (null when the function gave none) is owned
// by the call and freed with it.
Output callHostFunction(const Gateway& g, const char* name, mxArray* first, const mxArray* second) {
    mxArray* in[2] = {first, const_cast<mxArray*>(second)};
    mxArray* result[1] = {nullptr};
    if (mexCallMATLAB(1, result, 2, in, name) != 0) {
        const std::string m = std::string(name) + " failed: no near-cluster mask";
        g.fail("nearCallFailed", m.c_str());
    }
    return Output(result[0]);
}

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
        const SeedInputs in(g, prhs[IN_GRAPHW], prhs[IN_CLUSTERS]);
        const std::int32_t nC = in.count();
        requireGraphColumns(g, in.W);
        g.requireOutputsAtMost(nlhs, OUT_END);
        requireTableSize(g, nC);

        const TableWork work(g, in.W, in.clusters, 0);
        const MeanLinkWork meanWork(g, in.W, in.clusters, work.local());
        SeedTables t(g, out, nC);
        meanLinkTable(in.W, in.clusters, t, work, meanWork);
        const Output mask = callHostFunction(g, "rukFindKcCluster", t.linkArray(), prhs[IN_NEARPARAM]);
        nearTables(in.W, in.clusters, checkedMask(g, mask, nC), t, work);
        t.deliver(out);
    });
}
