// SPDX-License-Identifier: BSD-3-Clause
// sparse_graph.h -- what the linkage gateways need for a sparse graphW: its checked
// view and the checks of the columns the kernels read.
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

}  // namespace linkseg

#endif
