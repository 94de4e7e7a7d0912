// SPDX-License-Identifier: BSD-3-Clause
// linkage_gateway.h -- what the five linkage gateways share, in the order a call
// meets it:
//
//   graphW        requireSquare, then graphView: a full or sparse double matrix
//                 (sparse ones checked for the structure the kernels rely on)
//   clusters      ClusterList opens the cell ("initClusters is not a cell!");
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
#include "linkage/sparse_graph.h"
#include "linkage/sparsescores.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace linkseg {

// graphW must be a two-dimensional array with as many rows as columns.
inline void requireSquare(const Gateway& g, const mxArray* graphW) {
    if (mxGetNumberOfDimensions(graphW) != 2 || mxGetN(graphW) != mxGetM(graphW))
        g.fail("notSquare", "graphW is not a square matrix!");
}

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

// The nC-by-nC tables are addressed with 32-bit offsets: nC*nC stays below 2^31.
inline void requireTableSize(const Gateway& g, std::int32_t nC) {
    g.requireProductFits(nC, nC, "Too many clusters: nC*nC must stay below 2^31");
}

// A one-based cluster number, already read as a double, as a zero-based index
// within 0 ... nC-1 (NaN and out-of-range values refused).
inline std::int32_t clusterIndex(const Gateway& g, double number, std::int32_t nC, const char* what) {
    const std::int64_t k = indexFromOneBasedWide(number);
    if (k < 0 || k >= nC) {
        const std::string m = std::string(what) + " must be a number within 1 ... " + std::to_string(nC);
        g.fail("indexOutOfRange", m.c_str());
    }
    return static_cast<std::int32_t>(k);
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

// The cell of clusters, opened: element k is cluster k. Its members are read only
// when a cluster is checked.
class ClusterList {
public:
    ClusterList(const Gateway& g, const mxArray* cell, const char* notCellMessage) : cell_(cell) {
        if (!mxIsCell(cell)) g.fail("notCell", notCellMessage);
        nC_ = g.narrow(mxGetNumberOfElements(cell), "initClusters");
    }
    std::int32_t size() const { return nC_; }

    // Cluster k's element, or null for an element never set (MATLAB's cell()),
    // which is an empty cluster.
    const mxArray* element(std::int32_t k) const { return mxGetCell(cell_, static_cast<mwIndex>(k)); }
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
    const mxArray* cell_;
    std::int32_t nC_;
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

// The table kernels' scratch for this graph and list; block is the full-matrix
// seed tables' block of clusters (seedBlock), 1 for a row, 0 for the mean-link table.
class TableWork {
public:
    TableWork(const Gateway& g, const Graph& W, const CheckedClusters& c, std::int32_t block)
        : block_(block),
          scratch_(g, W.sparse ? sparseTableScratchBytes(W.n, c.get(), c.count())
                               : scratchBytes(W.n, c.get(), c.count(), block)) {}
    std::int32_t block() const { return block_; }
    void* scratch() const { return scratch_.get(); }

private:
    std::int32_t block_;
    HostScratch<unsigned char> scratch_;
};

// The two nC-by-nC seed tables for output slots 1 and 2; the second only when the
// host provides its slot (then oneWayTab() is null).
class SeedTables {
public:
    SeedTables(const Gateway& g, const Outputs& out, std::int32_t nC) {
        const std::size_t side = static_cast<std::size_t>(nC);
        // The table kernels write every entry.
        link_ = g.newDoubleUnfilled(side, side);
        if (out.wanted(1)) oneWay_ = g.newDoubleUnfilled(side, side);
    }
    double* linkTab() const { return link_.pr(); }
    double* oneWayTab() const { return oneWay_.get() ? oneWay_.pr() : nullptr; }
    mxArray* linkArray() const { return link_.get(); }
    void deliver(Outputs& out) {
        out.put(0, std::move(link_));
        out.put(1, std::move(oneWay_));
    }

private:
    Output link_;
    Output oneWay_;
};

// Calls a host function by name with two inputs and one output; a non-zero status
// ends the call. The returned array (null when the function gave none) is owned
// by the call and freed with it.
inline Output callHostFunction(const Gateway& g, const char* name, mxArray* first, const mxArray* second) {
    mxArray* in[2] = {first, const_cast<mxArray*>(second)};
    mxArray* result[1] = {nullptr};
    if (mexCallMATLAB(1, result, 2, in, name) != 0) {
        const std::string m = std::string(name) + " failed: no near-cluster mask";
        g.fail("nearCallFailed", m.c_str());
    }
    return Output(result[0]);
}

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
    if (W.sparse) scoreOneWayRowSparse(W.sp, c.get(), c.count(), p, row, w.scratch());
    else scoreOneWayRow(W.full.pr, W.n, c.get(), c.count(), p, row, w.scratch());
}

inline void seedTables(const Graph& W, const CheckedClusters& c, bool normalise, const SeedTables& t,
                       const TableWork& w) {
    const unsigned char flag = normalise ? 1 : 0;
    if (W.sparse) fillSeedTablesSparse(W.sp, c.get(), c.count(), flag, t.linkTab(), t.oneWayTab(), w.scratch());
    else fillSeedTables(W.full.pr, W.n, c.get(), c.count(), flag, t.linkTab(), t.oneWayTab(), w.block(), w.scratch());
}

inline void meanLinkTable(const Graph& W, const CheckedClusters& c, const SeedTables& t, const TableWork& w) {
    if (W.sparse) fillMeanLinkTableSparse(W.sp, c.get(), c.count(), t.linkTab(), w.scratch());
    else fillMeanLinkTable(W.full.pr, W.n, c.get(), c.count(), t.linkTab(), w.scratch());
}

inline void nearTables(const Graph& W, const CheckedClusters& c, const unsigned char* nearMask,
                       const SeedTables& t, const TableWork& w) {
    if (W.sparse) fillNearTablesSparse(W.sp, c.get(), c.count(), nearMask, t.linkTab(), t.oneWayTab(), w.scratch());
    else fillNearTables(W.full.pr, W.n, c.get(), c.count(), nearMask, t.linkTab(), t.oneWayTab());
}

}  // namespace linkseg

#endif
