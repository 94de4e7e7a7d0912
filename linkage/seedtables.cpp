// SPDX-License-Identifier: BSD-3-Clause
// seedtables.cpp -- tables of link scores over a list of clusters.
//
// D(X -> Y) adds, over the members y of Y in order, rowSum(y) * colSum(y), where
// rowSum(y) = R_X(y) sums W(y, x) and colSum(y) = C_X(y) sums W(x, y) over the
// members x of X in order. Both sums belong to the from-cluster X alone, so the
// directed kernels build them once per from-cluster for every vertex they need,
// for a block of from-clusters at a time whose sums fit 8 MB:
//
//   clusters that share no vertex (a segmentation): one sweep over W per block,
//         below; W is read once per block instead of once per pair.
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
// split. The mean-link sums are single chains over a pair's member pairs and keep
// their own traversal (below); the near-pair scores are a few pairs per cluster
// and run the documented loops on vertex indices.
#include "linkage/seedtables.h"
#include "linkage/counts.h"

#include "host/views.h"

#include <algorithm>
#include <cstring>

namespace linkseg {

namespace {

inline const double* column(const double* W, std::int32_t n, std::int32_t c) {
    return W + static_cast<std::size_t>(c) * static_cast<std::size_t>(n);
}
void fillAll(double* t, std::int32_t nC, double v) {
    const std::size_t count = static_cast<std::size_t>(nC) * static_cast<std::size_t>(nC);
    std::fill(t, t + count, v);
}
void mirrorUpper(double* t, std::int32_t nC) {
    for (std::int32_t h = 0; h < nC; ++h)
        for (std::int32_t k = h + 1; k < nC; ++k) t[cell(k, h, nC)] = t[cell(h, k, nC)];
}
inline void prefetchRows(const double* col, const std::int32_t* rows, std::int32_t count) {
    for (std::int32_t k = 0; k < count; ++k) __builtin_prefetch(col + rows[k]);
}
inline void prefetchColumn(const double* col, std::int32_t n) {
    for (std::int32_t v = 0; v < n; v += 8) __builtin_prefetch(col + v);
}

// ---- scratch ----
constexpr std::size_t kBlockBytes = std::size_t(8) << 20;  // a block's column sums
constexpr std::size_t kAlign = 64;
inline std::size_t roundUp(std::size_t b) { return (b + kAlign - 1) / kAlign * kAlign; }

struct Layout {
    std::size_t list, flag, sums, members, acc, block, cols, total;
};
Layout layoutFor(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC, std::int32_t block) {
    std::size_t maxCount = 1;
    for (std::int32_t k = 0; k < nC; ++k) maxCount = std::max(maxCount, static_cast<std::size_t>(clusters[k].count));
    const std::size_t order = static_cast<std::size_t>(n);
    const std::size_t b = static_cast<std::size_t>(block > 0 ? block : 0);
    Layout l;
    l.list = 0;
    l.flag = l.list + roundUp(order * sizeof(std::int32_t));
    l.sums = l.flag + roundUp(order);
    l.members = l.sums + roundUp(order * sizeof(double));
    l.acc = l.members + roundUp(b * sizeof(std::int32_t));
    l.block = l.acc + roundUp(b * sizeof(double));
    l.cols = l.block + roundUp(b * order * sizeof(double));
    l.total = l.cols + roundUp(maxCount * sizeof(const double*));
    return l;
}

struct Work {
    std::int32_t* list;   // n: the vertices scored against, increasing
    unsigned char* flag;  // n
    double* sums;         // n: R_X, then P_X
    std::int32_t* blk;    // block: the clusters of the current block
    double* acc;          // block: running directed scores
    double* colSums;      // block * n: C_X of the block's clusters, cluster after cluster
    const double** cols;  // one column pointer per member of the largest cluster
};
Work workIn(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC, std::int32_t block, void* scratch) {
    const Layout l = layoutFor(n, clusters, nC, block);
    unsigned char* base = static_cast<unsigned char*>(scratch);
    Work w;
    w.list = reinterpret_cast<std::int32_t*>(base + l.list);
    w.flag = base + l.flag;
    w.sums = reinterpret_cast<double*>(base + l.sums);
    w.blk = reinterpret_cast<std::int32_t*>(base + l.members);
    w.acc = reinterpret_cast<double*>(base + l.acc);
    w.colSums = reinterpret_cast<double*>(base + l.block);
    w.cols = reinterpret_cast<const double**>(base + l.cols);
    return w;
}

// D(X -> Y) on vertex indices, the documented loops with two members of Y at a
// time (two independent pairs of chains).
double scoreOneWayIndexed(const double* W, std::int32_t n, const std::int32_t* rx, std::int32_t nX,
                          const std::int32_t* cy, std::int32_t nY) {
    double acc = 0.0;
    std::int32_t b = 0;
    for (; b + 1 < nY; b += 2) {
        const std::int32_t c0 = cy[b], c1 = cy[b + 1];
        const double* col0 = column(W, n, c0);
        const double* col1 = column(W, n, c1);
        double colSum0 = 0.0, rowSum0 = 0.0, colSum1 = 0.0, rowSum1 = 0.0;
        for (std::int32_t a = 0; a < nX; ++a) {
            const double* colR = column(W, n, rx[a]);
            colSum0 += col0[rx[a]];
            rowSum0 += colR[c0];
            colSum1 += col1[rx[a]];
            rowSum1 += colR[c1];
        }
        acc += rowSum0 * colSum0;
        acc += rowSum1 * colSum1;
    }
    for (; b < nY; ++b) {
        const std::int32_t c0 = cy[b];
        const double* col0 = column(W, n, c0);
        double colSum0 = 0.0, rowSum0 = 0.0;
        for (std::int32_t a = 0; a < nX; ++a) {
            colSum0 += col0[rx[a]];
            rowSum0 += column(W, n, rx[a])[c0];
        }
        acc += rowSum0 * colSum0;
    }
    return acc;
}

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
            fetch(k + 8, 4);
            sumColumns<4>(W, n, clusters, blk, bs, list + k, colSums);
        }
    }
    for (; k + 1 < listed; k += 2) {
        fetch(k + 4, 2);
        sumColumns<2>(W, n, clusters, blk, bs, list + k, colSums);
    }
    if (k < listed) sumColumns<1>(W, n, clusters, blk, bs, list + k, colSums);
}

// sums[v] += col[v] for v < n, two lanes at a time (each lane one IEEE addition,
// as the scalar loop).
typedef double Lanes __attribute__((vector_size(16)));
inline void addColumn(double* sums, const double* col, std::int32_t n) {
    std::int32_t v = 0;
    for (; v + 1 < n; v += 2) {
        Lanes s, c;
        std::memcpy(&s, sums + v, sizeof s);
        std::memcpy(&c, col + v, sizeof c);
        s += c;
        std::memcpy(sums + v, &s, sizeof s);
    }
    for (; v < n; ++v) sums[v] += col[v];
}

// The same for four columns in one sweep: sums[v] += c0[v], then c1[v], c2[v], c3[v].
inline void addFourColumns(double* sums, const double* c0, const double* c1, const double* c2, const double* c3,
                           std::int32_t n) {
    std::int32_t v = 0;
    for (; v + 1 < n; v += 2) {
        Lanes s, x;
        std::memcpy(&s, sums + v, sizeof s);
        std::memcpy(&x, c0 + v, sizeof x);
        s += x;
        std::memcpy(&x, c1 + v, sizeof x);
        s += x;
        std::memcpy(&x, c2 + v, sizeof x);
        s += x;
        std::memcpy(&x, c3 + v, sizeof x);
        s += x;
        std::memcpy(sums + v, &s, sizeof s);
    }
    for (; v < n; ++v) {
        double t = sums[v];
        t += c0[v];
        t += c1[v];
        t += c2[v];
        t += c3[v];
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
        for (; a + 3 < m.count; a += 4)
            addFourColumns(sums, column(W, n, m.vertex[a]), column(W, n, m.vertex[a + 1]),
                           column(W, n, m.vertex[a + 2]), column(W, n, m.vertex[a + 3]), n);
        for (; a < m.count; ++a) addColumn(sums, column(W, n, m.vertex[a]), n);
    } else {
        for (std::int32_t k = 0; k < listed; ++k) sums[list[k]] = 0.0;
        for (std::int32_t a = 0; a < m.count; ++a) {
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
    auto addColumns = [&](const double* const* col, int count) {
        if (dense) {
            if (count == 2) {
                std::int32_t v = 0;
                for (; v + 1 < n; v += 2) {
                    Lanes t, c;
                    std::memcpy(&t, rowSum + v, sizeof t);
                    std::memcpy(&c, col[0] + v, sizeof c);
                    t += c;
                    std::memcpy(&c, col[1] + v, sizeof c);
                    t += c;
                    std::memcpy(rowSum + v, &t, sizeof t);
                }
                for (; v < n; ++v) {
                    rowSum[v] += col[0][v];
                    rowSum[v] += col[1][v];
                }
            } else {
                addColumn(rowSum, col[0], n);
            }
        } else {
            for (int j = 0; j < count; ++j)
                for (std::int32_t k = 0; k < members; ++k) rowSum[order[k]] += col[j][order[k]];
        }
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
            fetch(at + 4, whole);
            fetch(at + 5, whole);
            const double* col[2] = {column(W, n, mz.vertex[a]), column(W, n, mz.vertex[a + 1])};
            if (inBlock) addColumns(col, 2);
            visitColumns<2, true>(col, static_cast<std::size_t>(at), clusters, b0, b0, before, w.colSums, stride, w.acc);
            visitColumns<2, false>(col, static_cast<std::size_t>(at), clusters, b0, after, b1, w.colSums, stride, w.acc);
        }
        if (a < mz.count) {
            fetch(at + 4, whole);
            const double* col[1] = {column(W, n, mz.vertex[a])};
            if (inBlock) addColumns(col, 1);
            visitColumns<1, true>(col, static_cast<std::size_t>(at), clusters, b0, b0, before, w.colSums, stride, w.acc);
            visitColumns<1, false>(col, static_cast<std::size_t>(at), clusters, b0, after, b1, w.colSums, stride, w.acc);
            ++at;
        }
        for (std::int32_t x = b0; x < before; ++x) store(x, z, w.acc[x - b0]);
        if (!inBlock) continue;
        // Z's rowSum is complete: its scores towards the clusters before it, then its
        // rowSum kept at the vertices after it.
        double* slot = w.colSums + static_cast<std::size_t>(z - b0) * stride;
        std::size_t p = 0;  // position of cluster y's first member
        for (std::int32_t y = 0; y < z; ++y) {
            const ClusterMembers to = clusters[y];
            double acc = 0.0;
            for (std::int32_t b = 0; b < to.count; ++b) acc += rowSum[to.vertex[b]] * slot[p + static_cast<std::size_t>(b)];
            store(z, y, acc);
            p += static_cast<std::size_t>(to.count);
        }
        p = static_cast<std::size_t>(at);
        for (; p < static_cast<std::size_t>(members); ++p) slot[p] = rowSum[order[p]];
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

// ---- mean-link sums ----
//
// s1 and s2 of a pair are separate chains: s1 lives in the columns of the lower
// cluster, s2 in those of the higher. Cluster Z's columns are streamed into cache
// once and give s1 for every higher pair and s2 for every lower one, eight or four
// pairs at a time; s1 waits in the lower triangle of the table until its s2.

// s[k] = sum over the members c of cluster rows[k] (outer, in order) and the
// columns cols[0 .. nCols-1] (inner, in order) of col[c]: the s1 of the pairs
// (Z, i) whose lower cluster Z owns the columns.
template <int K>
void sumRowsAcrossColumns(const double* const* cols, std::int32_t nCols, const std::int32_t* const* rows,
                          const std::int32_t* counts, double* s) {
    double t[K];
    for (int k = 0; k < K; ++k) t[k] = 0.0;
    std::int32_t common = counts[0];
    for (int k = 1; k < K; ++k) common = std::min(common, counts[k]);
    for (std::int32_t b = 0; b < common; ++b) {
        std::int32_t c[K];
        for (int k = 0; k < K; ++k) c[k] = rows[k][b];
        for (std::int32_t a = 0; a < nCols; ++a) {
            const double* col = cols[a];
            for (int k = 0; k < K; ++k) t[k] += col[c[k]];
        }
    }
    for (int k = 0; k < K; ++k) {
        for (std::int32_t b = common; b < counts[k]; ++b) {
            const std::int32_t ck = rows[k][b];
            for (std::int32_t a = 0; a < nCols; ++a) t[k] += cols[a][ck];
        }
        s[k] = t[k];
    }
}

// s[k] = sum over the columns cols[0 .. nCols-1] (outer, in order) and the members r
// of cluster rows[k] (inner, in order) of col[r]: the s2 of the pairs (j, Z) whose
// higher cluster Z owns the columns.
template <int K>
void sumColumnsOverRows(const double* const* cols, std::int32_t nCols, const std::int32_t* const* rows,
                        const std::int32_t* counts, double* s) {
    double t[K];
    for (int k = 0; k < K; ++k) t[k] = 0.0;
    std::int32_t common = counts[0];
    for (int k = 1; k < K; ++k) common = std::min(common, counts[k]);
    for (std::int32_t b = 0; b < nCols; ++b) {
        const double* col = cols[b];
        for (std::int32_t a = 0; a < common; ++a)
            for (int k = 0; k < K; ++k) t[k] += col[rows[k][a]];
        for (int k = 0; k < K; ++k)
            for (std::int32_t a = common; a < counts[k]; ++a) t[k] += col[rows[k][a]];
    }
    for (int k = 0; k < K; ++k) s[k] = t[k];
}

// Runs sum over the clusters first ... last-1, eight at a time, then four, then one.
template <class Sum8, class Sum4, class Sum1, class Store>
void forClusterRange(const ClusterMembers* clusters, std::int32_t first, std::int32_t last, Sum8 sum8, Sum4 sum4,
                     Sum1 sum1, Store store) {
    std::int32_t k = first;
    for (; k + 7 < last; k += 8) {
        const std::int32_t* rows[8];
        std::int32_t counts[8];
        for (int q = 0; q < 8; ++q) {
            rows[q] = clusters[k + q].vertex;
            counts[q] = clusters[k + q].count;
        }
        double s[8];
        sum8(rows, counts, s);
        for (int q = 0; q < 8; ++q) store(k + q, s[q]);
    }
    for (; k + 3 < last; k += 4) {
        const std::int32_t* rows[4];
        std::int32_t counts[4];
        for (int q = 0; q < 4; ++q) {
            rows[q] = clusters[k + q].vertex;
            counts[q] = clusters[k + q].count;
        }
        double s[4];
        sum4(rows, counts, s);
        for (int q = 0; q < 4; ++q) store(k + q, s[q]);
    }
    for (; k < last; ++k) {
        const std::int32_t* rows[1] = {clusters[k].vertex};
        const std::int32_t counts[1] = {clusters[k].count};
        double s[1];
        sum1(rows, counts, s);
        store(k, s[0]);
    }
}

}  // namespace

std::int32_t seedBlock(std::int32_t n, std::int32_t nC) {
    if (nC <= 0) return 0;
    const std::size_t fit = kBlockBytes / (static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(double));
    return static_cast<std::int32_t>(std::max<std::size_t>(1, std::min<std::size_t>(fit, static_cast<std::size_t>(nC))));
}

std::size_t scratchBytes(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC, std::int32_t block) {
    return layoutFor(n, clusters, nC, block).total;
}

void scoreOneWayRow(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                    std::int32_t p, double* row, void* scratch) {
    const Work w = workIn(n, clusters, nC, 1, scratch);
    const std::int32_t listed = listVertices(n, clusters, nC, p, w);
    w.blk[0] = p;
    columnSums(W, n, clusters, w.blk, 1, w.list, listed, w.colSums);
    const std::int32_t nA = clusters[p].count;
    const double denominator = productOf(nA, nA);
    scoresFrom(W, n, clusters, nC, p, w.list, listed, w.colSums, w.sums,
               [&](std::int32_t i, double d) { row[i] = d / denominator; });
    row[p] = kUnscored;
}

void fillSeedTables(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                    unsigned char normalise, double* linkTab, double* oneWayTab, std::int32_t block,
                    void* scratch) {
    fillAll(linkTab, nC, kUnscored);
    if (oneWayTab) fillAll(oneWayTab, nC, kUnscored);
    if (nC == 0) return;
    // Every D(r -> c) first, at (r, c) of the directed table (or of linkTab when
    // there is none), then the pairs are normalised and added.
    double* directed = oneWayTab ? oneWayTab : linkTab;
    const Work w = workIn(n, clusters, nC, block, scratch);
    forEveryDirectedPair(W, n, clusters, nC, block, w,
                         [&](std::int32_t r, std::int32_t c, double d) { directed[cell(r, c, nC)] = d; });
    for (std::int32_t i = 0; i < nC; ++i) {
        const std::int32_t nB = clusters[i].count;
        for (std::int32_t j = 0; j < i; ++j) {
            const std::int32_t nA = clusters[j].count;
            double atob = directed[cell(j, i, nC)];
            double btoa = directed[cell(i, j, nC)];
            if (normalise) {
                atob /= productOf(nA, nA);
                btoa /= productOf(nB, nB);
            }
            linkTab[cell(j, i, nC)] = atob + btoa;
            if (oneWayTab) {
                oneWayTab[cell(j, i, nC)] = atob;
                oneWayTab[cell(i, j, nC)] = btoa;
            } else {
                linkTab[cell(i, j, nC)] = kUnscored;
            }
        }
    }
}

void fillMeanLinkTable(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                       double* table, void* scratch) {
    const Work w = workIn(n, clusters, nC, 0, scratch);
    const double** cols = w.cols;
    for (std::int32_t z = 0; z < nC; ++z) {
        const std::int32_t nz = clusters[z].count;
        const std::int32_t* rz = clusters[z].vertex;
        for (std::int32_t a = 0; a < nz; ++a) cols[a] = column(W, n, rz[a]);
        // Bring the cluster's columns into cache in address order.
        for (std::int32_t a = 0; a < nz; ++a) prefetchColumn(cols[a], n);

        // s1 of the pairs (z, i), i > z: rows of i across the columns of z. Kept in
        // the lower triangle, at (i, z), until the pair's s2.
        forClusterRange(
            clusters, z + 1, nC,
            [&](const std::int32_t* const* rows, const std::int32_t* counts, double* s) {
                sumRowsAcrossColumns<8>(cols, nz, rows, counts, s);
            },
            [&](const std::int32_t* const* rows, const std::int32_t* counts, double* s) {
                sumRowsAcrossColumns<4>(cols, nz, rows, counts, s);
            },
            [&](const std::int32_t* const* rows, const std::int32_t* counts, double* s) {
                sumRowsAcrossColumns<1>(cols, nz, rows, counts, s);
            },
            [&](std::int32_t i, double s1) { table[cell(i, z, nC)] = s1; });

        // s2 of the pairs (j, z), j < z: the columns of z over the rows of j; with the
        // s1 waiting at (z, j) the pair's entry is complete.
        forClusterRange(
            clusters, 0, z,
            [&](const std::int32_t* const* rows, const std::int32_t* counts, double* s) {
                sumColumnsOverRows<8>(cols, nz, rows, counts, s);
            },
            [&](const std::int32_t* const* rows, const std::int32_t* counts, double* s) {
                sumColumnsOverRows<4>(cols, nz, rows, counts, s);
            },
            [&](const std::int32_t* const* rows, const std::int32_t* counts, double* s) {
                sumColumnsOverRows<1>(cols, nz, rows, counts, s);
            },
            [&](std::int32_t j, double s2) {
                const double s1 = table[cell(z, j, nC)];
                const double v = -((s1 + s2) / productOf(clusters[j].count, nz));
                table[cell(j, z, nC)] = v;
                table[cell(z, j, nC)] = v;
            });
        table[cell(z, z, nC)] = kUnscored;
    }
}

void fillNearTables(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                    const unsigned char* nearMask, double* linkTab, double* oneWayTab) {
    if (oneWayTab) fillAll(oneWayTab, nC, kUnscored);
    for (std::int32_t i = 0; i < nC; ++i) {
        const std::int32_t nB = clusters[i].count;
        for (std::int32_t j = 0; j < i; ++j) {
            if (!nearMask[cell(j, i, nC)]) {
                linkTab[cell(j, i, nC)] = kUnscored;
                continue;
            }
            const std::int32_t nA = clusters[j].count;
            const double atob = scoreOneWayIndexed(W, n, clusters[j].vertex, nA, clusters[i].vertex, nB) / productOf(nA, nA);
            const double btoa = scoreOneWayIndexed(W, n, clusters[i].vertex, nB, clusters[j].vertex, nA) / productOf(nB, nB);
            linkTab[cell(j, i, nC)] = atob + btoa;
            if (oneWayTab) {
                oneWayTab[cell(j, i, nC)] = atob;
                oneWayTab[cell(i, j, nC)] = btoa;
            }
        }
    }
    mirrorUpper(linkTab, nC);
}

}  // namespace linkseg
