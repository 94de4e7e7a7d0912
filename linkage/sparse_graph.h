// sparse_graph.h -- what the linkage gateways need for a sparse graphW: its checked
// view, and the checked clusters as the zero-based vertex lists the sparse kernels
// read.
//
// A sparse graphW must be double (real, or complex with its real part read) and
// well formed: column starts from 0, never decreasing, within the capacity and
// below 2^31; within each column the row indices ascend strictly and lie below
// the order. Octave and MATLAB build only such matrices; one that is not (a
// hand-made array with unsorted or duplicate row indices, say) is refused, since
// the kernels' binary searches and position lists rely on it. A gateway that reads
// a few columns checks only those, so a merge loop's call does not pay for the
// whole graph.
#ifndef LINKSEG_SPARSE_GRAPH_H
#define LINKSEG_SPARSE_GRAPH_H

#include "host/gateway.h"
#include "linkage/clusters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace linkseg {

// The view of a square sparse graphW; column starts checked, row indices not yet.
inline SparseMatrix sparseGraph(const Gateway& g, const mxArray* graphW) {
    if (!mxIsDouble(graphW)) g.fail("notDouble", "graphW must be a double matrix, full or sparse");
    SparseMatrix W;
    W.m = g.narrow(mxGetM(graphW), "graphW");
    W.n = g.narrow(mxGetN(graphW), "graphW");
    W.jc = indexWords(mxGetJc(graphW));
    W.ir = indexWords(mxGetIr(graphW));
    W.pr = mxGetPr(graphW);
    W.pi = mxIsComplex(graphW) ? mxGetPi(graphW) : nullptr;
    const std::size_t nzmax = mxGetNzmax(graphW);
    bool ok = W.jc[0] == 0 && W.jc[W.n] <= nzmax;
    for (std::int32_t c = 0; ok && c < W.n; ++c) ok = W.jc[c] <= W.jc[c + 1];
    if (!ok)
        g.fail("badColumnStarts",
               "graphW is a malformed sparse matrix: its column starts must begin at 0, never decrease and "
               "stay within its capacity");
    g.narrow(W.jc[W.n], "graphW's stored entry count");
    W.nzmax = static_cast<std::int32_t>(std::min<std::size_t>(nzmax, 2147483647u));  // never read by the kernels
    return W;
}

// Column c's row indices ascend strictly and lie below the order.
inline void requireSparseColumn(const Gateway& g, const SparseMatrix& W, std::int32_t c) {
    const std::size_t begin = W.jc[c], end = W.jc[c + 1];
    for (std::size_t k = begin; k < end; ++k) {
        if (W.ir[k] >= static_cast<std::size_t>(W.n))
            g.fail("rowOutOfRange", "graphW is a malformed sparse matrix: a row index lies beyond its order");
        if (k > begin && W.ir[k] <= W.ir[k - 1])
            g.fail("unsortedRows",
                   "graphW is a malformed sparse matrix: the row indices of each column must ascend strictly "
                   "(no unsorted or duplicate entries)");
    }
}

inline void requireSparseColumns(const Gateway& g, const SparseMatrix& W) {
    for (std::int32_t c = 0; c < W.n; ++c) requireSparseColumn(g, W, c);
}
inline void requireSparseColumns(const Gateway& g, const SparseMatrix& W, ClusterMembers X) {
    for (std::int32_t a = 0; a < X.count; ++a) requireSparseColumn(g, W, X.vertex[a]);
}

// Checked member vectors as zero-based vertex lists, in the host's scratch.
class ClusterIndices {
public:
    ClusterIndices(const Gateway& g, const MemberVector* views, std::int32_t count)
        : lists_(g, static_cast<std::size_t>(count)), vertices_(g, totalOf(views, count)) {
        std::size_t at = 0;
        for (std::int32_t k = 0; k < count; ++k) {
            std::int32_t* v = vertices_.get() + at;
            for (std::int32_t a = 0; a < views[k].count; ++a) v[a] = indexFromOneBased(views[k].members[a]);
            lists_.get()[k] = ClusterMembers{v, views[k].count};
            at += static_cast<std::size_t>(views[k].count);
        }
    }
    const ClusterMembers* get() const { return lists_.get(); }
    ClusterMembers operator[](std::int32_t k) const { return lists_.get()[k]; }

private:
    static std::size_t totalOf(const MemberVector* views, std::int32_t count) {
        std::size_t t = 0;
        for (std::int32_t k = 0; k < count; ++k) t += static_cast<std::size_t>(views[k].count);
        return t;
    }
    HostScratch<ClusterMembers> lists_;
    HostScratch<std::int32_t> vertices_;
};

// The views of every cluster of a checked list, in list order.
class ClusterViews {
public:
    explicit ClusterViews(const Gateway& g, const ClusterList& list)
        : views_(g, static_cast<std::size_t>(list.size())) {
        for (std::int32_t k = 0; k < list.size(); ++k) views_.get()[k] = list.cluster(k);
    }
    const MemberVector* get() const { return views_.get(); }

private:
    HostScratch<MemberVector> views_;
};

}  // namespace linkseg

#endif
