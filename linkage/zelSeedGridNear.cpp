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
// Checks, in order: input count; graphW square and double (full, or sparse with
// sound column starts); initClusters a cell of double clusters with members in
// 1 ... n; for a sparse graphW, the row indices of every column; then the call of
// rukFindKcCluster and the mask it returns. The returned array is freed on every path.
#include "host/gateway.h"
#include "linkage/linkage_gateway.h"
#include "linkage/seedtables.h"
#include "linkage/sparse_graph.h"
#include "linkage/sparsescores.h"

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_CLUSTERS, IN_NEARPARAM, IN_END };
enum { OUT_LINKTAB = 0, OUT_ONEWAYTAB };  // the slots createSeedTables fills

// Frees the array rukFindKcCluster returned, however the gateway is left.
class ReturnedArray {
public:
    explicit ReturnedArray(mxArray* a) : a_(a) {}
    ~ReturnedArray() { release(); }
    ReturnedArray(const ReturnedArray&) = delete;
    ReturnedArray& operator=(const ReturnedArray&) = delete;
    const mxArray* get() const { return a_; }
    void release() {
        if (a_) mxDestroyArray(a_);
        a_ = nullptr;
    }
    // Frees the array, then ends the call with the message.
    [[noreturn]] void refuse(const Gateway& g, const char* reason, const std::string& message) {
        release();
        g.fail(reason, message.c_str());
    }

private:
    mxArray* a_;
};

// Calls rukFindKcCluster with the mean-link table in output 1 and nearParam and
// returns its first output; checkedMask then takes it as a full logical array of
// nC*nC elements or more.
mxArray* callNearFunction(const Gateway& g, mxArray* table, const mxArray* nearParam) {
    // The function reads its inputs only; the host passes them as non-const.
    mxArray* in[2] = {table, const_cast<mxArray*>(nearParam)};
    mxArray* out[1] = {nullptr};
    const int status = mexCallMATLAB(1, out, 2, in, "rukFindKcCluster");
    if (status != 0) g.fail("nearCallFailed", "rukFindKcCluster failed: no near-cluster mask");
    return out[0];
}
const unsigned char* checkedMask(const Gateway& g, ReturnedArray& mask, std::int32_t nC) {
    if (!mask.get()) mask.refuse(g, "noNearMask", "rukFindKcCluster returned no near-cluster mask");
    if (!mxIsLogical(mask.get()) || mxIsSparse(mask.get()))
        mask.refuse(g, "nearMaskNotLogical", "rukFindKcCluster must return a full logical array");
    const std::size_t needed = static_cast<std::size_t>(nC) * static_cast<std::size_t>(nC);
    const std::size_t got = mxGetNumberOfElements(mask.get());
    if (got < needed)
        mask.refuse(g, "nearMaskTooShort",
                    "rukFindKcCluster returned " + std::to_string(got) + " mask elements; nC*nC = " +
                        std::to_string(needed) + " are needed");
    return mxGetLogicals(mask.get());
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const Gateway g("zelSeedGridNear");
    runGuarded(g, [&] {
        g.requireInputs(nrhs, IN_END, "Wrong number of input!");
        requireSquare(g, prhs[IN_GRAPHW]);
        if (mxIsSparse(prhs[IN_GRAPHW])) {
            const SparseMatrix W = sparseGraph(g, prhs[IN_GRAPHW]);
            const ClusterList clusters(g, prhs[IN_CLUSTERS], W.n, "initClusters is not a cell!");
            requireSparseColumns(g, W);
            const std::int32_t nC = clusters.size();
            const ClusterViews views(g, clusters);
            const ClusterIndices lists(g, views.get(), nC);
            const HostScratch<unsigned char> work(g, sparseTableScratchBytes(W.n, lists.get(), nC));
            double *linkTab, *oneWayTab;
            createSeedTables(g, nlhs, plhs, nC, &linkTab, &oneWayTab);
            fillMeanLinkTableSparse(W, lists.get(), nC, linkTab, work.get());
            ReturnedArray mask(callNearFunction(g, plhs[OUT_LINKTAB], prhs[IN_NEARPARAM]));
            const unsigned char* nearMask = checkedMask(g, mask, nC);
            fillNearTablesSparse(W, lists.get(), nC, nearMask, linkTab, oneWayTab, work.get());
            mask.release();
            return;
        }
        const FullMatrix W = g.fullMatrix(prhs[IN_GRAPHW], "graphW");
        const ClusterList clusters(g, prhs[IN_CLUSTERS], W.n, "initClusters is not a cell!");
        const std::int32_t nC = clusters.size();

        const ClusterTables work(g, clusters, W.n);
        double *linkTab, *oneWayTab;
        createSeedTables(g, nlhs, plhs, nC, &linkTab, &oneWayTab);
        fillMeanLinkTable(W.pr, W.n, work.views(), nC, linkTab, work.scratch());
        ReturnedArray mask(callNearFunction(g, plhs[OUT_LINKTAB], prhs[IN_NEARPARAM]));
        const unsigned char* nearMask = checkedMask(g, mask, nC);
        fillNearTables(W.pr, W.n, work.views(), nC, nearMask, linkTab, oneWayTab, work.scratch());
        mask.release();
    });
}
