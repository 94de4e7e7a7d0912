// SPDX-License-Identifier: BSD-3-Clause
// seedtables.cpp -- tables of link scores over a list of clusters, on a full W.
//
// The directed scores come from the engine of directedpairs.h (every chain the
// documented one, only interleaved). The mean-link sums are single chains over a
// pair's member pairs and keep their own traversal (below); the near-pair scores
// are a few pairs per cluster and run the documented loops on vertex indices.
#include "linkage/seedtables.h"

#include "core/interrupt.h"
#include "core/threads.h"
#include "linkage/arena.h"
#include "linkage/counts.h"
#include "linkage/directedpairs.h"

#include "core/views.h"

#include <algorithm>
#include <cstring>

namespace linkseg {

namespace {

// Terms of W read (two per member pair) below which one more thread does not pay
// for its start: about 0.1 ms.
constexpr double kPairWorkPerThread = 1.0e5;

void mirrorUpper(double* t, std::int32_t nC) {
    for (std::int32_t h = 0; h < nC; ++h)
        for (std::int32_t k = h + 1; k < nC; ++k) t[cell(k, h, nC)] = t[cell(h, k, nC)];
}
// ---- scratch ----
constexpr std::size_t kBlockBytes = std::size_t(8) << 20;  // a block's column sums

// The engine's scratch for order n, these clusters and a block of from-clusters,
// carved from arena (which measures when it is over null).
Work carveWork(Arena& arena, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC, std::int32_t block) {
    std::size_t maxCount = 1;
    for (std::int32_t k = 0; k < nC; ++k) maxCount = std::max(maxCount, static_cast<std::size_t>(clusters[k].count));
    const std::size_t order = static_cast<std::size_t>(n);
    const std::size_t b = static_cast<std::size_t>(block > 0 ? block : 0);
    Work w;
    w.list = arena.take<std::int32_t>(order);
    w.flag = arena.take<unsigned char>(order);
    w.sums = arena.take<double>(order);
    w.blk = arena.take<std::int32_t>(b);
    w.acc = arena.take<double>(b);
    w.colSums = arena.take<double>(b * order);
    w.cols = arena.take<const double*>(maxCount);
    return w;
}
Work workIn(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC, std::int32_t block, void* scratch) {
    Arena arena(scratch);
    return carveWork(arena, n, clusters, nC, block);
}

// D(X -> Y) on vertex indices, the documented loops with two members of Y at a
// time (two independent pairs of chains).
double scoreOneWayIndexed(const double* W, std::int32_t n, const std::int32_t* rx, std::int32_t nX,
                          const std::int32_t* cy, std::int32_t nY) {
    double acc = 0.0;
    std::int32_t b = 0;
    PollEvery poll(PollEvery::kWork, false);
    for (; b + 1 < nY; b += 2) {
        poll.add(2 * static_cast<std::size_t>(nX) + 1);  // two members of Y against every member of X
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
void forClusterRange(const ClusterMembers* clusters, std::int32_t first, std::int32_t last, std::size_t columns,
                     Sum8 sum8, Sum4 sum4, Sum1 sum1, Store store) {
    std::int32_t k = first;
    PollEvery poll;  // a group costs its members times the columns
    for (; k + 7 < last; k += 8) {
        const std::int32_t* rows[8];
        std::int32_t counts[8];
        for (int q = 0; q < 8; ++q) {
            rows[q] = clusters[k + q].vertex;
            counts[q] = clusters[k + q].count;
        }
        poll.add(columns * static_cast<std::size_t>(counts[0] + counts[1] + counts[2] + counts[3] + counts[4] +
                                                   counts[5] + counts[6] + counts[7]) + 1);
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
        poll.add(columns * static_cast<std::size_t>(counts[0] + counts[1] + counts[2] + counts[3]) + 1);
        double s[4];
        sum4(rows, counts, s);
        for (int q = 0; q < 4; ++q) store(k + q, s[q]);
    }
    for (; k < last; ++k) {
        const std::int32_t* rows[1] = {clusters[k].vertex};
        const std::int32_t counts[1] = {clusters[k].count};
        poll.add(columns * static_cast<std::size_t>(counts[0]) + 1);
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
    Arena measure(nullptr);
    carveWork(measure, n, clusters, nC, block);
    return measure.used();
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
               [&](std::int32_t i, double d) { row[i] = settledNaN(d / denominator); });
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
        pollInterrupt();  // the pairs of one column
        const std::int32_t nB = clusters[i].count;
        for (std::int32_t j = 0; j < i; ++j) {
            const std::int32_t nA = clusters[j].count;
            double atob = directed[cell(j, i, nC)];
            double btoa = directed[cell(i, j, nC)];
            if (normalise) {
                atob /= productOf(nA, nA);
                btoa /= productOf(nB, nB);
            }
            atob = settledNaN(atob);
            btoa = settledNaN(btoa);
            linkTab[cell(j, i, nC)] = settledNaN(atob + btoa);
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
        pollInterrupt();  // a cluster's mean-link sums with every other
        const std::int32_t nz = clusters[z].count;
        const std::int32_t* rz = clusters[z].vertex;
        for (std::int32_t a = 0; a < nz; ++a) cols[a] = column(W, n, rz[a]);
        // Bring the cluster's columns into cache in address order.
        for (std::int32_t a = 0; a < nz; ++a) prefetchColumn(cols[a], n);

        // s1 of the pairs (z, i), i > z: rows of i across the columns of z. Kept in
        // the lower triangle, at (i, z), until the pair's s2.
        forClusterRange(
            clusters, z + 1, nC, static_cast<std::size_t>(nz),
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
            clusters, 0, z, static_cast<std::size_t>(nz),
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
                const double v = settledNaN(-((s1 + s2) / productOf(clusters[j].count, nz)));
                table[cell(j, z, nC)] = v;
                table[cell(z, j, nC)] = v;
            });
        table[cell(z, z, nC)] = kUnscored;
    }
}

void fillNearTables(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                    const unsigned char* nearMask, double* linkTab, double* oneWayTab, int threads) {
    if (oneWayTab) fillAll(oneWayTab, nC, kUnscored);
    // Column i of the pairs writes (j, i) of both tables and (i, j) of the
    // directed one, j < i: no entry another column writes. The columns are
    // shared among threads (core/threads.h), the longest first (on one thread in
    // order, as before); each entry is
    // computed by one thread in its documented order, so the bits never change.
    std::size_t members = 0;
    for (std::int32_t k = 0; k < nC; ++k) members += static_cast<std::size_t>(clusters[k].count);
    const double work = 0.5 * static_cast<double>(members) * static_cast<double>(members);  // every pair marked
    threads = threads::worthStarting(work, kPairWorkPerThread, threads < 1 ? threads::threadCount() : threads);
    threads::forEachPart(nC, threads, [&](std::int64_t part, int) {
        const std::int32_t i = threads > 1 ? nC - 1 - static_cast<std::int32_t>(part) : static_cast<std::int32_t>(part);
        pollInterrupt();  // the pairs of one column
        const std::int32_t nB = clusters[i].count;
        for (std::int32_t j = 0; j < i; ++j) {
            if (!nearMask[cell(j, i, nC)]) {
                linkTab[cell(j, i, nC)] = kUnscored;
                continue;
            }
            const std::int32_t nA = clusters[j].count;
            const double atob =
                settledNaN(scoreOneWayIndexed(W, n, clusters[j].vertex, nA, clusters[i].vertex, nB) / productOf(nA, nA));
            const double btoa =
                settledNaN(scoreOneWayIndexed(W, n, clusters[i].vertex, nB, clusters[j].vertex, nA) / productOf(nB, nB));
            linkTab[cell(j, i, nC)] = settledNaN(atob + btoa);
            if (oneWayTab) {
                oneWayTab[cell(j, i, nC)] = atob;
                oneWayTab[cell(i, j, nC)] = btoa;
            }
        }
    });
    mirrorUpper(linkTab, nC);
}

}  // namespace linkseg
