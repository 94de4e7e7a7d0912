// directedpairs.h -- the directed-score engine of the full-matrix seed tables:
// D(X -> Y) for every ordered pair of listed clusters, or from one cluster to
// every other, over a full W. Internal to seedtables.cpp, its one includer: its
// definitions are local to that file (an unnamed namespace), as if written there.
// SPDX-License-Identifier: BSD-3-Clause
//
// D(X -> Y) adds, over the members y of Y in order, rowSum(y) * colSum(y), where
// rowSum(y) = R_X(y) sums W(y, x) and colSum(y) = C_X(y) sums W(x, y) over the
// members x of X in order. Both sums belong to the from-cluster X alone, so the
// engine builds them once per from-cluster for every vertex it needs, for a block
// of from-clusters at a time whose sums fit the block's scratch:
//
//   clusters that share no vertex (a segmentation): one sweep over W per block
//         (sweepBlock); W is read once per block instead of once per pair.
//   others (repeated or shared members, or one cluster holding most members):
//     C_X   column sums: each needed column of W is read once while in cache and
//           gives C_X(v) for every cluster X of a block (two columns and two
//           clusters at a time, one chain each);
//     R_X   the sum of X's whole columns, added in member order (or gathered at
//           the needed vertices when they are few): W is read once more in all;
//     D     P_X(v) = R_X(v) * C_X(v) once per vertex, then for every Y the chain
//           acc += P_X(y) over Y's members in order.
//
// Each chain is the documented one: it starts at 0.0 and adds the same terms (the
// same products) in the same order; chains are only interleaved, never merged or
// split.
#ifndef LINKSEG_LINKAGE_DIRECTEDPAIRS_H
#define LINKSEG_LINKAGE_DIRECTEDPAIRS_H

#include "core/interrupt.h"
#include "linkage/clusters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace linkseg {
namespace {

inline const double* column(const double* W, std::int32_t n, std::int32_t c) {
    return W + static_cast<std::size_t>(c) * static_cast<std::size_t>(n);
}
inline void prefetchRows(const double* col, const std::int32_t* rows, std::int32_t count) {
    for (std::int32_t k = 0; k < count; ++k) __builtin_prefetch(col + rows[k]);
}
inline void prefetchColumn(const double* col, std::int32_t n) {
    for (std::int32_t v = 0; v < n; v += 8) __builtin_prefetch(col + v);
}

// The engine's scratch, carved by the caller (seedtables.cpp) from one block.
struct Work {
    std::int32_t* list;   // n: the vertices scored against, increasing
    unsigned char* flag;  // n
    double* sums;         // n: R_X, then P_X
    std::int32_t* blk;    // block: the clusters of the current block
    double* acc;          // block: running directed scores
    double* colSums;      // block * n: C_X of the block's clusters, cluster after cluster
    const double** cols;  // one column pointer per member of the largest cluster
};
// ---- directed scores from a block of clusters ----

// The vertices some cluster other than `exclude` lists (-1: every cluster), in
// increasing order; returns their count.
std::int32_t listVertices(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC, std::int32_t exclude,
                          const Work& w) {
    std::memset(w.flag, 0, static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < nC; ++k)
        if (k != exclude)
            for (std::int32_t b = 0; b < clusters[k].count; ++b) w.flag[clusters[k].vertex[b]] = 1;
    std::int32_t listed = 0;
    for (std::int32_t v = 0; v < n; ++v)
        if (w.flag[v]) w.list[listed++] = v;
    return listed;
}

// C_X(v) for Q clusters X (m[0 .. Q-1]) and K columns (col[j] of vertex v[j]),
// into out[q][v[j]]: Q*K chains, each over its cluster's members in order.
template <int K, int Q>
inline void sumGroup(const double* const* col, const std::int32_t* v, const ClusterMembers* m, double* const* out) {
    double s[Q][K];
    std::int32_t common = m[0].count;
    for (int q = 0; q < Q; ++q) {
        common = std::min(common, m[q].count);
        for (int j = 0; j < K; ++j) s[q][j] = 0.0;
    }
    for (std::int32_t a = 0; a < common; ++a)
        for (int q = 0; q < Q; ++q) {
            const std::int32_t r = m[q].vertex[a];
            for (int j = 0; j < K; ++j) s[q][j] += col[j][r];
        }
    for (int q = 0; q < Q; ++q) {
        for (std::int32_t a = common; a < m[q].count; ++a)
            for (int j = 0; j < K; ++j) s[q][j] += col[j][m[q].vertex[a]];
        for (int j = 0; j < K; ++j) out[q][v[j]] = s[q][j];
    }
}

// The listed columns v[0 .. K-1] for every cluster of the block, two at a time.
template <int K>
inline void sumColumns(const double* W, std::int32_t n, const ClusterMembers* clusters, const std::int32_t* blk,
                       std::int32_t bs, const std::int32_t* v, double* colSums) {
    const double* col[K];
    for (int j = 0; j < K; ++j) col[j] = column(W, n, v[j]);
    const std::size_t stride = static_cast<std::size_t>(n);
    std::int32_t q = 0;
    for (; q + 1 < bs; q += 2) {
        const ClusterMembers m[2] = {clusters[blk[q]], clusters[blk[q + 1]]};
        double* const out[2] = {colSums + static_cast<std::size_t>(q) * stride,
                                colSums + static_cast<std::size_t>(q + 1) * stride};
        sumGroup<K, 2>(col, v, m, out);
    }
    if (q < bs) {
        const ClusterMembers m[1] = {clusters[blk[q]]};
        double* const out[1] = {colSums + static_cast<std::size_t>(q) * stride};
        sumGroup<K, 1>(col, v, m, out);
    }
}

// colSums[q*n + v] = C_X(v) for X = clusters[blk[q]] and every listed vertex v:
// the listed columns in increasing order, two at a time (four for a block of one),
// each group gathered at the members of every block cluster (two clusters at a
// time) while it is in cache. The columns two groups ahead are fetched meanwhile:
// whole when the block's members touch most of a column, else at those members.
void columnSums(const double* W, std::int32_t n, const ClusterMembers* clusters, const std::int32_t* blk,
                std::int32_t bs, const std::int32_t* list, std::int32_t listed, double* colSums) {
    std::size_t blockMembers = 0;
    for (std::int32_t q = 0; q < bs; ++q) blockMembers += static_cast<std::size_t>(clusters[blk[q]].count);
    const bool whole = blockMembers * 8 >= static_cast<std::size_t>(n);
    auto fetch = [&](std::int32_t from, std::int32_t count) {
        for (std::int32_t j = from; j < from + count && j < listed; ++j) {
            const double* ahead = column(W, n, list[j]);
            if (whole)
                prefetchColumn(ahead, n);
            else
                for (std::int32_t q = 0; q < bs; ++q) prefetchRows(ahead, clusters[blk[q]].vertex, clusters[blk[q]].count);
        }
    };
    std::int32_t k = 0;
    if (bs == 1) {
        // One cluster: four columns at a time for four chains.
        for (; k + 3 < listed; k += 4) {
            pollInterrupt();  // four columns
            fetch(k + 8, 4);
            sumColumns<4>(W, n, clusters, blk, bs, list + k, colSums);
        }
    }
    for (; k + 1 < listed; k += 2) {
        pollInterrupt();  // two columns
        fetch(k + 4, 2);
        sumColumns<2>(W, n, clusters, blk, bs, list + k, colSums);
    }
    if (k < listed) sumColumns<1>(W, n, clusters, blk, bs, list + k, colSums);
}

// sums[v] += c[v] for each column c in the order given, for v < n, two lanes at a
// time (each lane one IEEE addition a column, as the scalar loop). Four columns in
// one sweep read and write sums once instead of four times.
typedef double Lanes __attribute__((vector_size(16)));
inline Lanes lanesAt(const double* p, std::int32_t v) {
    Lanes x;
    std::memcpy(&x, p + v, sizeof x);
    return x;
}
template <class... Columns>
inline void addColumns(double* sums, std::int32_t n, Columns... cols) {
    static_assert((std::is_same_v<Columns, const double*> && ...), "columns are const double*");
    std::int32_t v = 0;
    for (; v + 1 < n; v += 2) {
        Lanes s = lanesAt(sums, v);
        ((s += lanesAt(cols, v)), ...);
        std::memcpy(sums + v, &s, sizeof s);
    }
    for (; v < n; ++v) {
        double t = sums[v];
        ((t += cols[v]), ...);
        sums[v] = t;
    }
}

// D(X -> Y) for the cluster X whose column sums are colSum and every cluster Y != X,
// handed to store(Y, D) in cluster order. R_X goes into sums, then P_X over it.
template <class Store>
void scoresFrom(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC, std::int32_t x,
                const std::int32_t* list, std::int32_t listed, const double* colSum, double* sums, Store store) {
    const ClusterMembers m = clusters[x];
    if (static_cast<std::int64_t>(listed) * 4 >= n) {
        // Most vertices are needed: whole columns, added in member order, four a sweep.
        std::fill(sums, sums + n, 0.0);
        std::int32_t a = 0;
        for (; a + 3 < m.count; a += 4, pollInterrupt())  // four columns
            addColumns(sums, n, column(W, n, m.vertex[a]), column(W, n, m.vertex[a + 1]),
                       column(W, n, m.vertex[a + 2]), column(W, n, m.vertex[a + 3]));
        for (; a < m.count; ++a) addColumns(sums, n, column(W, n, m.vertex[a]));
    } else {
        for (std::int32_t k = 0; k < listed; ++k) sums[list[k]] = 0.0;
        for (std::int32_t a = 0; a < m.count; ++a) {
            pollInterrupt();  // one column at the listed vertices
            const double* col = column(W, n, m.vertex[a]);
            for (std::int32_t k = 0; k < listed; ++k) sums[list[k]] += col[list[k]];
        }
    }
    if (listed == n) {
        for (std::int32_t v = 0; v < n; ++v) sums[v] = sums[v] * colSum[v];
    } else {
        for (std::int32_t k = 0; k < listed; ++k) sums[list[k]] = sums[list[k]] * colSum[list[k]];
    }
    for (std::int32_t y = 0; y < nC; ++y) {
        if (y == x) continue;
        const ClusterMembers to = clusters[y];
        double acc = 0.0;
        for (std::int32_t b = 0; b < to.count; ++b) acc += sums[to.vertex[b]];
        store(y, acc);
    }
}

// ---- one sweep over W for clusters that share no vertex ----
//
// The columns are visited cluster after cluster (Z = 0, 1, ...), each cluster's in
// member order. A block of from-clusters X = b0 ... b1-1 keeps one vector each,
// slot_X, indexed by the position of a vertex in that visiting order (so that the
// visit walks it in order): at the vertices of the clusters before X it collects
// C_X (gathered while those columns pass), at the vertices after X it keeps R_X
// once X's own columns have passed (summed then, from the same columns, in rowSum).
// So while cluster Z's columns pass, D(X -> Z) for X < Z adds R_X(z) * C_X(z) in
// Z's member order, and once they have passed, D(Z -> Y) for Y < Z adds
// R_Z(y) * C_Z(y) over Y's members: every chain in its documented order, and W is
// read once per block instead of once more for the sums of whole columns.

// For the block clusters X in [x0, x1) (each != the visited cluster) and the K
// visited columns col[j], at positions at + j: gathers C_X there, two clusters at a
// time, then either adds slot_X[at + j] * C_X to acc[X - b0] in column order
// (Consume: X before the visited cluster) or keeps C_X in slot_X[at + j].
template <int K, bool Consume>
void visitColumns(const double* const* col, std::size_t at, const ClusterMembers* clusters, std::int32_t b0,
                  std::int32_t x0, std::int32_t x1, double* slots, std::size_t stride, double* acc) {
    auto finish = [&](std::int32_t x, const double* s) {
        double* slot = slots + static_cast<std::size_t>(x - b0) * stride + at;
        if (Consume) {
            double t = acc[x - b0];
            for (int j = 0; j < K; ++j) t += slot[j] * s[j];
            acc[x - b0] = t;
        } else {
            for (int j = 0; j < K; ++j) slot[j] = s[j];
        }
    };
    std::int32_t x = x0;
    for (; x + 1 < x1; x += 2) {
        const ClusterMembers m[2] = {clusters[x], clusters[x + 1]};
        double s[2][K];
        for (int q = 0; q < 2; ++q)
            for (int j = 0; j < K; ++j) s[q][j] = 0.0;
        const std::int32_t common = std::min(m[0].count, m[1].count);
        for (std::int32_t a = 0; a < common; ++a)
            for (int q = 0; q < 2; ++q) {
                const std::int32_t r = m[q].vertex[a];
                for (int j = 0; j < K; ++j) s[q][j] += col[j][r];
            }
        for (int q = 0; q < 2; ++q) {
            for (std::int32_t a = common; a < m[q].count; ++a)
                for (int j = 0; j < K; ++j) s[q][j] += col[j][m[q].vertex[a]];
            finish(x + q, s[q]);
        }
    }
    if (x < x1) {
        const ClusterMembers m = clusters[x];
        double s[K];
        for (int j = 0; j < K; ++j) s[j] = 0.0;
        for (std::int32_t a = 0; a < m.count; ++a)
            for (int j = 0; j < K; ++j) s[j] += col[j][m.vertex[a]];
        finish(x, s);
    }
}

// The column-adding step of a sweep: the count visited columns col[j] of a block
// cluster added to its rowSum, over whole columns (dense: two at a time, two lanes
// each, every lane one IEEE addition in column order) or at the listed vertices
// order[0 ... members-1] only.
inline void addToRowSum(double* rowSum, const double* const* col, int count, std::int32_t n, bool dense,
                        const std::int32_t* order, std::int32_t members) {
    if (dense) {
        if (count == 2) addColumns(rowSum, n, col[0], col[1]);
        else addColumns(rowSum, n, col[0]);
    } else {
        for (int j = 0; j < count; ++j)
            for (std::int32_t k = 0; k < members; ++k) rowSum[order[k]] += col[j][order[k]];
    }
}

// The tail of a block cluster Z's visit, once its rowSum is complete: its scores
// towards the clusters before it (store(Z, Y, D) over Y's members, rowSum times the
// column sums kept in slot), then its rowSum kept in slot at the positions from
// at on (the vertices after it), for the clusters still to be visited.
template <class Store>
void scoreAndKeepRowSum(const ClusterMembers* clusters, std::int32_t z, const double* rowSum, const std::int32_t* order,
                        std::int32_t members, std::int32_t at, double* slot, Store store) {
    std::size_t p = 0;  // position of cluster y's first member
    for (std::int32_t y = 0; y < z; ++y) {
        const ClusterMembers to = clusters[y];
        double acc = 0.0;
        for (std::int32_t b = 0; b < to.count; ++b) acc += rowSum[to.vertex[b]] * slot[p + static_cast<std::size_t>(b)];
        store(z, y, acc);
        p += static_cast<std::size_t>(to.count);
    }
    for (p = static_cast<std::size_t>(at); p < static_cast<std::size_t>(members); ++p) slot[p] = rowSum[order[p]];
}

// One sweep for the block [b0, b1). order lists every cluster's members, cluster
// after cluster (count `members`, no vertex twice); dense: rowSum is summed over
// whole columns, else only at the listed vertices.
template <class Store>
void sweepBlock(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC, std::int32_t b0,
                std::int32_t b1, const std::int32_t* order, std::int32_t members, bool dense, const Work& w,
                Store store) {
    const std::size_t stride = static_cast<std::size_t>(n);
    double* rowSum = w.sums;
    std::size_t blockMembers = 0;
    for (std::int32_t x = b0; x < b1; ++x) blockMembers += static_cast<std::size_t>(clusters[x].count);
    const bool touchMost = blockMembers * 8 >= stride;
    // Fetches the column at position `at` ahead: whole when it will be read whole
    // (a column of a block cluster, dense) or the block's members touch most of it,
    // else at those members. `whole` is judged by the cluster being visited.
    auto fetch = [&](std::int32_t at, bool whole) {
        if (at >= members) return;
        const double* ahead = column(W, n, order[at]);
        if (whole)
            prefetchColumn(ahead, n);
        else
            for (std::int32_t x = b0; x < b1; ++x) prefetchRows(ahead, clusters[x].vertex, clusters[x].count);
    };
    std::int32_t at = 0;  // position of the visited column in order
    for (std::int32_t z = 0; z < nC; ++z) {
        const ClusterMembers mz = clusters[z];
        const bool inBlock = z >= b0 && z < b1;
        const std::int32_t before = std::min(z, b1);   // block clusters before z: [b0, before)
        const std::int32_t after = std::max(z + 1, b0);  // and after it: [after, b1)
        if (inBlock) {
            if (dense)
                std::fill(rowSum, rowSum + n, 0.0);
            else
                for (std::int32_t k = 0; k < members; ++k) rowSum[order[k]] = 0.0;
        }
        for (std::int32_t x = b0; x < before; ++x) w.acc[x - b0] = 0.0;
        const bool whole = touchMost || (dense && inBlock);
        std::int32_t a = 0;
        for (; a + 1 < mz.count; a += 2, at += 2) {
            pollInterrupt();  // two columns
            fetch(at + 4, whole);
            fetch(at + 5, whole);
            const double* col[2] = {column(W, n, mz.vertex[a]), column(W, n, mz.vertex[a + 1])};
            if (inBlock) addToRowSum(rowSum, col, 2, n, dense, order, members);
            visitColumns<2, true>(col, static_cast<std::size_t>(at), clusters, b0, b0, before, w.colSums, stride, w.acc);
            visitColumns<2, false>(col, static_cast<std::size_t>(at), clusters, b0, after, b1, w.colSums, stride, w.acc);
        }
        if (a < mz.count) {
            fetch(at + 4, whole);
            const double* col[1] = {column(W, n, mz.vertex[a])};
            if (inBlock) addToRowSum(rowSum, col, 1, n, dense, order, members);
            visitColumns<1, true>(col, static_cast<std::size_t>(at), clusters, b0, b0, before, w.colSums, stride, w.acc);
            visitColumns<1, false>(col, static_cast<std::size_t>(at), clusters, b0, after, b1, w.colSums, stride, w.acc);
            ++at;
        }
        for (std::int32_t x = b0; x < before; ++x) store(x, z, w.acc[x - b0]);
        if (!inBlock) continue;
        scoreAndKeepRowSum(clusters, z, rowSum, order, members, at, w.colSums + static_cast<std::size_t>(z - b0) * stride,
                           store);
    }
}

// store(X, Y, D(X -> Y)) for every ordered pair of distinct clusters, a block of
// from-clusters at a time. A cluster holding more than half of all members is scored
// from on its own against only the vertices of the others, so that its column sums
// cost what its pairs do.
template <class Store>
void forEveryDirectedPair(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                          std::int32_t block, const Work& w, Store store) {
    std::size_t members = 0;
    for (std::int32_t k = 0; k < nC; ++k) members += static_cast<std::size_t>(clusters[k].count);
    std::int32_t big = -1;
    for (std::int32_t k = 0; k < nC; ++k)
        if (static_cast<std::size_t>(clusters[k].count) * 2 > members) big = k;
    const std::size_t stride = static_cast<std::size_t>(n);

    auto runBlock = [&](std::int32_t bs, std::int32_t listed) {
        columnSums(W, n, clusters, w.blk, bs, w.list, listed, w.colSums);
        for (std::int32_t q = 0; q < bs; ++q) {
            const std::int32_t x = w.blk[q];
            scoresFrom(W, n, clusters, nC, x, w.list, listed, w.colSums + static_cast<std::size_t>(q) * stride,
                       w.sums, [&](std::int32_t y, double d) { store(x, y, d); });
        }
    };
    if (big < 0) {
        const std::int32_t listed = listVertices(n, clusters, nC, -1, w);
        if (static_cast<std::size_t>(listed) == members) {
            // No vertex listed twice: one sweep over W per block.
            std::int32_t at = 0;
            for (std::int32_t k = 0; k < nC; ++k)
                for (std::int32_t b = 0; b < clusters[k].count; ++b) w.list[at++] = clusters[k].vertex[b];
            const bool dense = static_cast<std::int64_t>(listed) * 4 >= n;
            const std::int32_t blocks = (nC + block - 1) / block;
            const std::int32_t per = (nC + blocks - 1) / blocks;
            for (std::int32_t b0 = 0; b0 < nC; b0 += per)
                sweepBlock(W, n, clusters, nC, b0, std::min(nC, b0 + per), w.list, listed, dense, w, store);
            return;
        }
    }
    if (big >= 0) {
        w.blk[0] = big;
        runBlock(1, listVertices(n, clusters, nC, big, w));
    }
    const std::int32_t rest = nC - (big >= 0 ? 1 : 0);
    if (rest == 0) return;
    const std::int32_t blocks = (rest + block - 1) / block;
    const std::int32_t per = (rest + blocks - 1) / blocks;
    const std::int32_t listed = listVertices(n, clusters, nC, -1, w);
    std::int32_t bs = 0;
    for (std::int32_t k = 0; k < nC; ++k) {
        if (k == big) continue;
        w.blk[bs++] = k;
        if (bs == per) {
            runBlock(bs, listed);
            bs = 0;
        }
    }
    if (bs > 0) runBlock(bs, listed);
}

}  // namespace
}  // namespace linkseg

#endif
