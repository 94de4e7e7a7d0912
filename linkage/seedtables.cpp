// seedtables.cpp -- tables of link scores over a list of clusters.
//
// The pair kernels of linkscore.cpp convert every member number each time they
// read it and walk a row of the column-major W for every member; the table kernels
// convert each member once, keep every sum's terms and their order, and reorganise
// the reads:
//
//   pair scores     the documented loops on vertex indices, two members of the
//                   to-cluster at a time (two independent pairs of chains).
//   mean-link table s1 and s2 of a pair are separate sums: s1 lives in the columns
//                   of the lower cluster, s2 in those of the higher. Cluster Z's
//                   columns are streamed into cache once and give s1 for every
//                   higher pair and s2 for every lower one, four pairs at a time;
//                   s1 waits in the lower triangle of the table until its s2.
//   one row         rowSum of every vertex is a sum of whole columns (those of the
//                   from-cluster), added in member order; colSum is gathered from
//                   each needed column in increasing column order, four columns at
//                   a time. With few vertices to score against it gathers instead.
//
// Each chain adds its own terms one at a time in the documented order; chains are
// only interleaved, never merged or split.
#include "linkage/seedtables.h"

#include "host/convert.h"

#include <algorithm>
#include <cstring>

namespace linkseg {

namespace {

inline std::size_t cell(std::int32_t r, std::int32_t c, std::int32_t nC) {
    return static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * static_cast<std::size_t>(nC);
}
inline const double* column(const double* W, std::int32_t n, std::int32_t c) {
    return W + static_cast<std::size_t>(c) * static_cast<std::size_t>(n);
}
// nA*nA and nA*nB as doubles; exact in 64 bits for any 32-bit counts.
inline double productOf(std::int32_t a, std::int32_t b) {
    return static_cast<double>(static_cast<std::int64_t>(a) * b);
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

// ---- scratch: the member indices of every cluster, two vectors of graph order,
// a vertex list and flags, and one column pointer per member of the largest cluster ----
constexpr std::size_t kAlign = 64;
inline std::size_t roundUp(std::size_t b) { return (b + kAlign - 1) / kAlign * kAlign; }

struct Layout {
    std::size_t vertex, start, rowSum, colSum, list, flag, acc, total;
};
Layout layoutFor(std::int32_t n, const MemberVector* clusters, std::int32_t nC) {
    std::size_t members = 0, maxCount = 1;
    for (std::int32_t k = 0; k < nC; ++k) {
        const std::size_t c = static_cast<std::size_t>(clusters[k].count);
        members += c;
        maxCount = std::max(maxCount, c);
    }
    const std::size_t order = static_cast<std::size_t>(n);
    Layout l;
    l.vertex = 0;
    l.start = l.vertex + roundUp(members * sizeof(std::int32_t));
    l.rowSum = l.start + roundUp((static_cast<std::size_t>(nC) + 1) * sizeof(std::size_t));
    l.colSum = l.rowSum + roundUp(order * sizeof(double));
    l.list = l.colSum + roundUp(order * sizeof(double));
    l.flag = l.list + roundUp(order * sizeof(std::int32_t));
    l.acc = l.flag + roundUp(order);
    l.total = l.acc + roundUp(maxCount * sizeof(const double*));
    return l;
}

// Every cluster's members as vertex indices, cluster after cluster.
struct Members {
    const std::int32_t* vertex;
    const std::size_t* start;
    const std::int32_t* of(std::int32_t k) const { return vertex + start[k]; }
    std::int32_t count(std::int32_t k) const { return static_cast<std::int32_t>(start[k + 1] - start[k]); }
};

struct Work {
    Members m;
    double* rowSum;  // n
    double* colSum;  // n
    std::int32_t* list;  // n
    unsigned char* flag;  // n
    const double** cols;  // maxCount column pointers
};

Work prepare(std::int32_t n, const MemberVector* clusters, std::int32_t nC, void* scratch) {
    const Layout l = layoutFor(n, clusters, nC);
    unsigned char* base = static_cast<unsigned char*>(scratch);
    std::int32_t* vertex = reinterpret_cast<std::int32_t*>(base + l.vertex);
    std::size_t* start = reinterpret_cast<std::size_t*>(base + l.start);
    std::size_t at = 0;
    for (std::int32_t k = 0; k < nC; ++k) {
        start[k] = at;
        for (std::int32_t a = 0; a < clusters[k].count; ++a) vertex[at++] = indexFromOneBased(clusters[k].members[a]);
    }
    start[nC] = at;
    Work w;
    w.m = Members{vertex, start};
    w.rowSum = reinterpret_cast<double*>(base + l.rowSum);
    w.colSum = reinterpret_cast<double*>(base + l.colSum);
    w.list = reinterpret_cast<std::int32_t*>(base + l.list);
    w.flag = base + l.flag;
    w.cols = reinterpret_cast<const double**>(base + l.acc);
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

// ---- mean-link sums ----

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
void forClusterRange(const Members& m, std::int32_t first, std::int32_t last, Sum8 sum8, Sum4 sum4, Sum1 sum1,
                     Store store) {
    std::int32_t k = first;
    for (; k + 7 < last; k += 8) {
        const std::int32_t* rows[8];
        std::int32_t counts[8];
        for (int q = 0; q < 8; ++q) {
            rows[q] = m.of(k + q);
            counts[q] = m.count(k + q);
        }
        double s[8];
        sum8(rows, counts, s);
        for (int q = 0; q < 8; ++q) store(k + q, s[q]);
    }
    for (; k + 3 < last; k += 4) {
        const std::int32_t* rows[4] = {m.of(k), m.of(k + 1), m.of(k + 2), m.of(k + 3)};
        const std::int32_t counts[4] = {m.count(k), m.count(k + 1), m.count(k + 2), m.count(k + 3)};
        double s[4];
        sum4(rows, counts, s);
        for (int q = 0; q < 4; ++q) store(k + q, s[q]);
    }
    for (; k < last; ++k) {
        const std::int32_t* rows[1] = {m.of(k)};
        const std::int32_t counts[1] = {m.count(k)};
        double s[1];
        sum1(rows, counts, s);
        store(k, s[0]);
    }
}

}  // namespace

std::size_t scratchBytes(std::int32_t n, const MemberVector* clusters, std::int32_t nC) {
    return layoutFor(n, clusters, nC).total;
}

void scoreOneWayRow(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                    std::int32_t p, double* row, void* scratch) {
    const Work w = prepare(n, clusters, nC, scratch);
    const std::int32_t* rp = w.m.of(p);
    const std::int32_t nA = w.m.count(p);
    const double denominator = productOf(nA, nA);
    const std::size_t others = w.m.start[nC] - static_cast<std::size_t>(nA);

    if (others * 8 < static_cast<std::size_t>(n)) {
        // Few vertices to score against: gathering their rows costs less than
        // summing whole columns.
        for (std::int32_t i = 0; i < nC; ++i) {
            if (i == p) continue;
            const std::int32_t* ci = w.m.of(i);
            double acc = 0.0;
            for (std::int32_t b = 0; b < w.m.count(i); ++b) {
                const std::int32_t c = ci[b];
                const double* col = column(W, n, c);
                double colSum = 0.0, rowSum = 0.0;
                for (std::int32_t a = 0; a < nA; ++a) {
                    colSum += col[rp[a]];
                    rowSum += W[static_cast<std::size_t>(c) + static_cast<std::size_t>(rp[a]) * n];
                }
                acc += rowSum * colSum;
            }
            row[i] = acc / denominator;
        }
        row[p] = kUnscored;
        return;
    }

    // rowSum(v) = sum_a W(v, rp[a]): whole columns, added in member order.
    double* rowSum = w.rowSum;
    for (std::int32_t v = 0; v < n; ++v) rowSum[v] = 0.0;
    for (std::int32_t a = 0; a < nA; ++a) {
        const double* col = column(W, n, rp[a]);
        for (std::int32_t v = 0; v < n; ++v) rowSum[v] += col[v];
    }

    // The vertices scored against, in increasing order.
    std::memset(w.flag, 0, static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < nC; ++i)
        if (i != p)
            for (std::int32_t b = 0; b < w.m.count(i); ++b) w.flag[w.m.of(i)[b]] = 1;
    std::int32_t listed = 0;
    for (std::int32_t v = 0; v < n; ++v)
        if (w.flag[v]) w.list[listed++] = v;

    // colSum(v) = sum_a W(rp[a], v), four columns at a time.
    double* colSum = w.colSum;
    constexpr std::int32_t kAhead = 8;
    std::int32_t k = 0;
    for (; k + 3 < listed; k += 4) {
        if (k + kAhead + 3 < listed)
            for (int q = 0; q < 4; ++q) prefetchRows(column(W, n, w.list[k + kAhead + q]), rp, nA);
        const double* c0 = column(W, n, w.list[k]);
        const double* c1 = column(W, n, w.list[k + 1]);
        const double* c2 = column(W, n, w.list[k + 2]);
        const double* c3 = column(W, n, w.list[k + 3]);
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (std::int32_t a = 0; a < nA; ++a) {
            const std::int32_t r = rp[a];
            s0 += c0[r];
            s1 += c1[r];
            s2 += c2[r];
            s3 += c3[r];
        }
        colSum[w.list[k]] = s0;
        colSum[w.list[k + 1]] = s1;
        colSum[w.list[k + 2]] = s2;
        colSum[w.list[k + 3]] = s3;
    }
    for (; k < listed; ++k) {
        const double* c0 = column(W, n, w.list[k]);
        double s0 = 0.0;
        for (std::int32_t a = 0; a < nA; ++a) s0 += c0[rp[a]];
        colSum[w.list[k]] = s0;
    }

    for (std::int32_t i = 0; i < nC; ++i) {
        if (i == p) {
            row[i] = kUnscored;
            continue;
        }
        const std::int32_t* ci = w.m.of(i);
        double acc = 0.0;
        for (std::int32_t b = 0; b < w.m.count(i); ++b) acc += rowSum[ci[b]] * colSum[ci[b]];
        row[i] = acc / denominator;
    }
}

void fillSeedTables(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                    unsigned char normalise, double* linkTab, double* oneWayTab, void* scratch) {
    const Work w = prepare(n, clusters, nC, scratch);
    fillAll(linkTab, nC, kUnscored);
    if (oneWayTab) fillAll(oneWayTab, nC, kUnscored);
    for (std::int32_t i = 0; i < nC; ++i) {
        const std::int32_t nB = w.m.count(i);
        for (std::int32_t j = 0; j < i; ++j) {
            const std::int32_t nA = w.m.count(j);
            double atob = scoreOneWayIndexed(W, n, w.m.of(j), nA, w.m.of(i), nB);
            double btoa = scoreOneWayIndexed(W, n, w.m.of(i), nB, w.m.of(j), nA);
            if (normalise) {
                atob /= productOf(nA, nA);
                btoa /= productOf(nB, nB);
            }
            linkTab[cell(j, i, nC)] = atob + btoa;
            if (oneWayTab) {
                oneWayTab[cell(j, i, nC)] = atob;
                oneWayTab[cell(i, j, nC)] = btoa;
            }
        }
    }
}

void fillMeanLinkTable(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                       double* table, void* scratch) {
    const Work w = prepare(n, clusters, nC, scratch);
    const Members& m = w.m;
    const double** cols = w.cols;
    for (std::int32_t z = 0; z < nC; ++z) {
        const std::int32_t nz = m.count(z);
        const std::int32_t* rz = m.of(z);
        for (std::int32_t a = 0; a < nz; ++a) cols[a] = column(W, n, rz[a]);
        // Bring the cluster's columns into cache in address order.
        for (std::int32_t a = 0; a < nz; ++a)
            for (std::int32_t v = 0; v < n; v += 8) __builtin_prefetch(cols[a] + v);

        // s1 of the pairs (z, i), i > z: rows of i across the columns of z. Kept in
        // the lower triangle, at (i, z), until the pair's s2.
        forClusterRange(
            m, z + 1, nC,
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
            m, 0, z,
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
                const double v = -((s1 + s2) / productOf(m.count(j), nz));
                table[cell(j, z, nC)] = v;
                table[cell(z, j, nC)] = v;
            });
        table[cell(z, z, nC)] = kUnscored;
    }
}

void fillNearTables(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                    const unsigned char* nearMask, double* linkTab, double* oneWayTab, void* scratch) {
    const Work w = prepare(n, clusters, nC, scratch);
    if (oneWayTab) fillAll(oneWayTab, nC, kUnscored);
    for (std::int32_t i = 0; i < nC; ++i) {
        const std::int32_t nB = w.m.count(i);
        for (std::int32_t j = 0; j < i; ++j) {
            if (!nearMask[cell(j, i, nC)]) {
                linkTab[cell(j, i, nC)] = kUnscored;
                continue;
            }
            const std::int32_t nA = w.m.count(j);
            const double atob = scoreOneWayIndexed(W, n, w.m.of(j), nA, w.m.of(i), nB) / productOf(nA, nA);
            const double btoa = scoreOneWayIndexed(W, n, w.m.of(i), nB, w.m.of(j), nA) / productOf(nB, nB);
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
