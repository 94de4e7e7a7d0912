// SPDX-License-Identifier: BSD-3-Clause
// linkage_gateway.h -- what the five linkage gateways share, in the order a call
// meets it:
//
//   graphW        g.requireSquare, then graphView: a full or sparse double matrix
//                 (sparse ones checked for the structure the kernels rely on)
//   clusters      g.cellArray opens the cell ("initClusters is not a cell!"),
//                 ClusterList reads it as the list of clusters;
//                 CheckedClusters checks every member once and writes it as a
//                 zero-based vertex index, which is all the table kernels read.
//                 checkedMembers / ClusterList::checked check one member vector
//                 for the documented pair kernels, which read the doubles.
//   tables        requireTableSize, TableWork (the kernels' scratch), SeedTables
//                 (the two outputs)
//   kernels       one call per module, to the full or the sparse kernel
//
// Error text is built only when a check fails.
#ifndef LINKSEG_LINKAGE_GATEWAY_H
#define LINKSEG_LINKAGE_GATEWAY_H

#include "host/gateway.h"
#include "linkage/clusters.h"
#include "linkage/linkscore.h"
#include "linkage/seedtables.h"
#include "linkage/sparsescores.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace linkseg {

// ---- a sparse graphW ----
//
// A sparse graphW must be double (real, or complex with its real part read) and
// well formed: column starts from 0, never decreasing, within the capacity and
// below 2^31; within each column the row indices ascend strictly and lie below
// the order. Octave and MATLAB build only such matrices; one that is not (a
// hand-made array with unsorted or duplicate row indices, say) is refused, since
// the kernels' binary searches and position lists rely on it. A gateway that reads
// a few columns checks only those, so a merge loop's call does not pay for the
// whole graph.
// The view of a square sparse graphW; column starts checked, row indices not yet.
inline SparseMatrix sparseGraph(const Gateway& g, const mxArray* graphW) {
    if (!mxIsDouble(graphW)) g.fail("notDouble", "graphW must be a double matrix, full or sparse");
    const SparseMatrix W = g.sparseMatrix(graphW, "graphW");  // nzmax is never read by the kernels
    const std::size_t nzmax = mxGetNzmax(graphW);
    bool ok = W.jc[0] == 0 && W.jc[W.n] <= nzmax;
    for (std::int32_t c = 0; ok && c < W.n; ++c) ok = W.jc[c] <= W.jc[c + 1];
    if (!ok)
        g.fail("badColumnStarts",
               "graphW is a malformed sparse matrix: its column starts must begin at 0, never decrease and "
               "stay within its capacity");
    g.narrow(W.jc[W.n], "graphW's stored entry count");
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

// ---- graphW, the clusters, the tables ----

// graphW must be a two-dimensional array with as many rows as columns
// (g.requireSquare(graphW, kGraphNotSquare)).
constexpr const char* kGraphNotSquare = "graphW is not a square matrix!";

// The weight matrix, full or sparse, of order n.
struct Graph {
    bool sparse;
    FullMatrix full;
    SparseMatrix sp;
    std::int32_t n;
};

// graphW as a full double matrix or a sparse double one (its column starts
// checked; its row indices by requireGraphColumns once the clusters are known).
inline Graph graphView(const Gateway& g, const mxArray* graphW) {
    Graph W{};
    W.sparse = mxIsSparse(graphW);
    if (W.sparse) {
        W.sp = sparseGraph(g, graphW);
        W.n = W.sp.n;
    } else {
        W.full = g.fullMatrix(graphW, "graphW");
        W.n = W.full.n;
    }
    return W;
}

// The row indices of every column of a sparse graphW (nothing to check when full).
inline void requireGraphColumns(const Gateway& g, const Graph& W) {
    if (W.sparse) requireSparseColumns(g, W.sp);
}

// The row indices of the columns of every listed cluster (nothing when full): all
// that a kernel reading only the listed clusters' columns relies on.
inline void requireClusterColumns(const Gateway& g, const Graph& W, const ClusterMembers* clusters,
                                  std::int32_t count) {
    if (!W.sparse) return;
    for (std::int32_t k = 0; k < count; ++k) requireSparseColumns(g, W.sp, clusters[k]);
}

// The nC-by-nC tables are addressed with 32-bit offsets: nC*nC stays below 2^31.
inline void requireTableSize(const Gateway& g, std::int32_t nC) {
    g.requireProductFits(nC, nC, "Too many clusters: nC*nC must stay below 2^31");
}

namespace detail {
[[noreturn]] inline void failVertex(const Gateway& g, const std::string& what, std::int32_t n) {
    const std::string m = what + " holds a vertex number outside 1 ... " + std::to_string(n);
    g.fail("vertexOutOfRange", m.c_str());
}
// The members of a full double array (already class-checked) as a view, every one
// addressing a vertex 0 ... n-1 (NaN and +-Inf refused); when vertex is not null
// each is also written there, zero-based. what() names the array in a message.
template <class What>
MemberVector readMembers(const Gateway& g, const mxArray* a, std::int32_t n, std::int32_t* vertex, What what) {
    const std::size_t count = mxGetNumberOfElements(a);
    if (count > 2147483647u) g.narrow(count, what().c_str());
    MemberVector v{mxGetPr(a), static_cast<std::int32_t>(count)};
    for (std::int32_t k = 0; k < v.count; ++k) {
        const std::int64_t r = indexFromOneBasedWide(v.members[k]);
        if (r < 0 || r >= n) failVertex(g, what(), n);
        if (vertex) vertex[k] = static_cast<std::int32_t>(r);
    }
    return v;
}
}  // namespace detail

// A member vector passed directly (zelLinkScore's A and B), checked.
inline MemberVector checkedMembers(const Gateway& g, const mxArray* a, std::int32_t n, const char* what) {
    g.requireFullDouble(a, what);
    return detail::readMembers(g, a, n, nullptr, [what] { return std::string(what); });
}

// The cell of clusters as the frame opened it (g.cellArray(initClusters,
// "initClusters", kNotCell)): element k is cluster k. Its members are read only when
// a cluster is checked.
constexpr const char* kNotCell = "initClusters is not a cell!";
class ClusterList {
public:
    explicit ClusterList(const CellArray& cells) : cells_(cells) {}
    std::int32_t size() const { return cells_.count; }

    // Cluster k's element, or null for an element never set (MATLAB's cell()),
    // which is an empty cluster.
    const mxArray* element(std::int32_t k) const { return cells_.element(k); }
    std::size_t count(std::int32_t k) const {
        const mxArray* e = element(k);
        return e ? mxGetNumberOfElements(e) : 0;
    }

    // Cluster k checked (a full double array, every member within 1 ... n); when
    // vertex is not null its members are also written there, zero-based.
    MemberVector checked(const Gateway& g, std::int32_t k, std::int32_t n, std::int32_t* vertex = nullptr) const {
        const mxArray* e = element(k);
        if (!e) return MemberVector{nullptr, 0};
        auto what = [k] { return "cluster " + std::to_string(k + 1) + " of initClusters"; };
        if (!mxIsDouble(e) || mxIsSparse(e)) {
            const std::string m = what() + " must be a full double array";
            g.fail("clusterNotDouble", m.c_str());
        }
        return detail::readMembers(g, e, n, vertex, what);
    }

private:
    CellArray cells_;
};

// Checked clusters as the table kernels read them: every member checked once and
// written once as a zero-based vertex index, in the host's scratch memory.
class CheckedClusters {
public:
    // Every cluster of the list, checked in list order.
    CheckedClusters(const Gateway& g, const ClusterList& list, std::int32_t n)
        : lists_(g, static_cast<std::size_t>(list.size())), vertices_(g, totalOf(list)), count_(list.size()) {
        std::int32_t* at = vertices_.get();
        for (std::int32_t k = 0; k < count_; ++k) {
            const MemberVector v = list.checked(g, k, n, at);
            lists_.get()[k] = ClusterMembers{at, v.count};
            at += v.count;
        }
    }
    // Member vectors already checked (the two of a pair call), converted.
    CheckedClusters(const Gateway& g, const MemberVector* views, std::int32_t count)
        : lists_(g, static_cast<std::size_t>(count)), vertices_(g, totalOf(views, count)), count_(count) {
        std::int32_t* at = vertices_.get();
        for (std::int32_t k = 0; k < count; ++k) {
            for (std::int32_t a = 0; a < views[k].count; ++a) at[a] = indexFromOneBased(views[k].members[a]);
            lists_.get()[k] = ClusterMembers{at, views[k].count};
            at += views[k].count;
        }
    }
    const ClusterMembers* get() const { return lists_.get(); }
    ClusterMembers operator[](std::int32_t k) const { return lists_.get()[k]; }
    std::int32_t count() const { return count_; }

private:
    static std::size_t totalOf(const ClusterList& list) {
        std::size_t t = 0;
        for (std::int32_t k = 0; k < list.size(); ++k) t += list.count(k);
        return t;
    }
    static std::size_t totalOf(const MemberVector* views, std::int32_t count) {
        std::size_t t = 0;
        for (std::int32_t k = 0; k < count; ++k) t += static_cast<std::size_t>(views[k].count);
        return t;
    }
    HostScratch<ClusterMembers> lists_;
    HostScratch<std::int32_t> vertices_;
    std::int32_t count_;
};

// The graph and the clusters of the seed-table modules, read and checked in the
// order of their Errors lists: graphW square, its view, initClusters a cell, then
// every cluster.
class SeedInputs {
public:
    SeedInputs(const Gateway& g, const mxArray* graphW, const mxArray* initClusters)
        : W((g.requireSquare(graphW, kGraphNotSquare), graphView(g, graphW))),
          list(g.cellArray(initClusters, "initClusters", kNotCell)),
          clusters(g, list, W.n) {}
    const Graph W;
    const ClusterList list;
    const CheckedClusters clusters;
    std::int32_t count() const { return list.size(); }
};

// What one pair's score needs beyond its two member vectors: on a sparse graph the
// members converted, the columns of both clusters checked (they are the only ones
// read) and the kernels' scratch; on a full graph nothing.
class PairWork {
public:
    PairWork(const Gateway& g, const Graph& W, MemberVector from, MemberVector to)
        : views_{from, to}, lists_(g, views_, W.sparse ? 2 : 0), scratch_(g, scratchFor(g, W)) {}
    ClusterMembers from() const { return lists_[0]; }
    ClusterMembers to() const { return lists_[1]; }
    void* scratch() const { return scratch_.get(); }

private:
    std::size_t scratchFor(const Gateway& g, const Graph& W) const {
        if (!W.sparse) return 0;
        requireSparseColumns(g, W.sp, lists_[0]);
        requireSparseColumns(g, W.sp, lists_[1]);
        return sparsePairScratchBytes(W.sp, lists_[0], lists_[1]);
    }
    MemberVector views_[2];
    CheckedClusters lists_;  // declared after views_, before scratch_: each is made from the one before
    HostScratch<unsigned char> scratch_;
};

// The graph and the list of clusters of the one-way modules, read in the order
// of their Errors lists: graphW square, its view, initClusters a cell. The
// clusters themselves are checked when read.
class GraphAndList {
public:
    GraphAndList(const Gateway& g, const mxArray* graphW, const mxArray* initClusters)
        : W((g.requireSquare(graphW, kGraphNotSquare), graphView(g, graphW))),
          list(g.cellArray(initClusters, "initClusters", kNotCell)) {}
    const Graph W;
    const ClusterList list;
};

// The graph and the two member vectors of zelLinkScore, read and checked in the
// order of its Errors list, and what their pair's score needs beyond them.
class PairInputs {
public:
    PairInputs(const Gateway& g, const mxArray* graphW, const mxArray* a, const mxArray* b)
        : W(graphView(g, graphW)),
          A(checkedMembers(g, a, W.n, "member vector A")),
          B(checkedMembers(g, b, W.n, "member vector B")),
          work(g, W, A, B) {}
    const Graph W;
    const MemberVector A, B;
    const PairWork work;  // on a sparse graph only A's and B's columns are read and checked
};

// A sparse graph of large order whose clusters name few vertices: the submatrix
// over the member vertices and the clusters renumbered into it (see
// sparsescores.h), so that the table kernels' scratch grows with the members, not
// with the order. Unused (nothing allocated) for a full graph and where the
// members are many.
class LocalGraph {
public:
    LocalGraph(const Gateway& g, const Graph& W, const CheckedClusters& c)
        : used_(W.sparse && localGraphPays(W.n, c.get(), c.count())),
          vertices_(g, used_ ? totalOf(c) : 0),
          entries_(used_ ? measureLocalGraph(W.sp, c.get(), c.count(), vertices_.get(), &order_) : 0),
          jc_(g, used_ ? static_cast<std::size_t>(order_) + 1 : 0),
          ir_(g, used_ ? std::max<std::size_t>(entries_, 1) : 0),
          pr_(g, used_ ? std::max<std::size_t>(entries_, 1) : 0),
          members_(g, used_ ? totalOf(c) : 0),
          local_(g, used_ ? static_cast<std::size_t>(c.count()) : 0) {
        if (!used_) return;
        buildLocalGraph(W.sp, c.get(), c.count(), vertices_.get(), order_, jc_.get(), ir_.get(), pr_.get(),
                        members_.get(), local_.get());
        // The entries are some of graphW's, whose count is below 2^31.
        view_ = SparseMatrix{pr_.get(), nullptr, ir_.get(), jc_.get(), order_, order_,
                             static_cast<std::int32_t>(entries_)};
    }
    // The graph and the clusters the sparse kernels are given.
    const SparseMatrix& graph(const Graph& W) const { return used_ ? view_ : W.sp; }
    const ClusterMembers* clusters(const CheckedClusters& c) const { return used_ ? local_.get() : c.get(); }

private:
    static std::size_t totalOf(const CheckedClusters& c) {
        std::size_t t = 0;
        for (std::int32_t k = 0; k < c.count(); ++k) t += static_cast<std::size_t>(c[k].count);
        return t;
    }
    bool used_;
    std::int32_t order_ = 0;  // set by measureLocalGraph, before entries_ is
    HostScratch<std::int32_t> vertices_;
    std::size_t entries_;
    HostScratch<std::size_t> jc_;
    HostScratch<std::size_t> ir_;
    HostScratch<double> pr_;
    HostScratch<std::int32_t> members_;
    HostScratch<ClusterMembers> local_;
    SparseMatrix view_{};
};

// The table kernels' scratch for this graph and list; block is the full-matrix
// seed tables' block of clusters (seedBlock), 1 for a row, 0 for the mean-link
// table. A sparse graph is handed to its kernels as local() gives it.
class TableWork {
public:
    TableWork(const Gateway& g, const Graph& W, const CheckedClusters& c, std::int32_t block)
        : local_(g, W, c),
          block_(block),
          scratch_(g, W.sparse ? sparseTableScratchBytes(local_.graph(W).n, local_.clusters(c), c.count())
                               : scratchBytes(W.n, c.get(), c.count(), block)) {}
    std::int32_t block() const { return block_; }
    void* scratch() const { return scratch_.get(); }
    const LocalGraph& local() const { return local_; }

private:
    LocalGraph local_;
    std::int32_t block_;
    HostScratch<unsigned char> scratch_;
};

// The scratch of the mean-link table on a sparse graph (none on a full one): where
// every vertex occurs, and the cross-cluster terms, whose count the first fixes;
// over the graph and clusters local gives (the member submatrix where it pays).
class MeanLinkWork {
public:
    MeanLinkWork(const Gateway& g, const Graph& W, const CheckedClusters& c, const LocalGraph& local)
        : index_(g, W.sparse ? sparseMeanLinkIndexBytes(local.graph(W).n, local.clusters(c), c.count()) : 0),
          terms_(g, W.sparse ? prepareMeanLinkSparse(local.graph(W), local.clusters(c), c.count(), index_.get()) : 0) {}
    const void* index() const { return index_.get(); }
    void* terms() const { return terms_.get(); }

private:
    HostScratch<unsigned char> index_;  // declared before terms_: its contents size terms_
    HostScratch<unsigned char> terms_;
};

// The two nC-by-nC seed tables for output slots 1 and 2; the second only when the
// host provides its slot (then oneWayTab() is null).
class SeedTables {
public:
    enum Slot { kLinkTab = 0, kOneWayTab = 1 };  // the outputs [linkTab, oneWayTab]

    SeedTables(const Gateway& g, const Outputs& out, std::int32_t nC) {
        const std::size_t side = static_cast<std::size_t>(nC);
        // The table kernels write every entry.
        link_ = g.newDoubleUnfilled(side, side);
        if (out.wanted(kOneWayTab)) oneWay_ = g.newDoubleUnfilled(side, side);
    }
    double* linkTab() const { return link_.pr(); }
    double* oneWayTab() const { return oneWay_.get() ? oneWay_.pr() : nullptr; }
    mxArray* linkArray() const { return link_.get(); }
    void deliver(Outputs& out) {
        out.put(kLinkTab, std::move(link_));
        out.put(kOneWayTab, std::move(oneWay_));
    }

private:
    Output link_;
    Output oneWay_;
};

// ---- the kernels, full or sparse ----

inline double pairLink(const Graph& W, MemberVector A, MemberVector B, const PairWork& w, double* parts) {
    if (W.sparse) return scorePairLinkSparse(W.sp, w.from(), w.to(), 1, parts, w.scratch());
    return scorePairLink(W.full.pr, W.n, A.members, A.count, B.members, B.count, 1, parts);
}

inline double oneWayLink(const Graph& W, MemberVector from, MemberVector to, const PairWork& w) {
    if (W.sparse) return scoreOneWayLinkSparse(W.sp, w.from(), w.to(), 1, w.scratch());
    return scoreOneWayLink(W.full.pr, W.n, from.members, from.count, to.members, to.count, 1);
}

inline void oneWayRow(const Graph& W, const CheckedClusters& c, std::int32_t p, double* row, const TableWork& w) {
    if (W.sparse)
        scoreOneWayRowSparse(w.local().graph(W), w.local().clusters(c), c.count(), p, row, w.scratch());
    else scoreOneWayRow(W.full.pr, W.n, c.get(), c.count(), p, row, w.scratch());
}

inline void seedTables(const Graph& W, const CheckedClusters& c, bool normalise, const SeedTables& t,
                       const TableWork& w) {
    const unsigned char flag = normalise ? 1 : 0;
    if (W.sparse)
        fillSeedTablesSparse(w.local().graph(W), w.local().clusters(c), c.count(), flag, t.linkTab(), t.oneWayTab(),
                             w.scratch());
    else fillSeedTables(W.full.pr, W.n, c.get(), c.count(), flag, t.linkTab(), t.oneWayTab(), w.block(), w.scratch());
}

inline void meanLinkTable(const Graph& W, const CheckedClusters& c, const SeedTables& t, const TableWork& w,
                          const MeanLinkWork& m) {
    if (W.sparse)
        fillMeanLinkTableByTerms(w.local().graph(W), w.local().clusters(c), c.count(), t.linkTab(), m.index(), m.terms());
    else fillMeanLinkTable(W.full.pr, W.n, c.get(), c.count(), t.linkTab(), w.scratch());
}

inline void nearTables(const Graph& W, const CheckedClusters& c, const unsigned char* nearMask,
                       const SeedTables& t, const TableWork& w) {
    if (W.sparse)
        fillNearTablesSparse(w.local().graph(W), w.local().clusters(c), c.count(), nearMask, t.linkTab(),
                             t.oneWayTab(), w.scratch());
    else fillNearTables(W.full.pr, W.n, c.get(), c.count(), nearMask, t.linkTab(), t.oneWayTab());
}

}  // namespace linkseg

#endif
