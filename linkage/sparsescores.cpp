// SPDX-License-Identifier: BSD-3-Clause
// sparsescores.cpp -- link scores and score tables on a sparse weight matrix.
//
// Every sum adds the same stored terms in the same order as the full-matrix
// loops; only how a term is found differs (see sparsescores.h).
#include "linkage/sparsescores.h"
#include "core/interrupt.h"
#include "linkage/arena.h"
#include "linkage/counts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace linkseg {

namespace {

inline std::size_t degree(const SparseMatrix& W, std::int32_t c) {
    return W.jc[c + 1] - W.jc[c];
}
std::size_t degreeSum(const SparseMatrix& W, ClusterMembers X) {
    std::size_t s = 0;
    for (std::int32_t a = 0; a < X.count; ++a) s += degree(W, X.vertex[a]);
    return s;
}

// W(r, c): a binary search among the ascending rows of column c; +0 when absent.
inline double entry(const SparseMatrix& W, std::int32_t r, std::int32_t c) {
    const std::size_t* lo = W.ir + W.jc[c];
    const std::size_t* hi = W.ir + W.jc[c + 1];
    const std::size_t row = static_cast<std::size_t>(r);
    while (lo < hi) {
        const std::size_t* mid = lo + (hi - lo) / 2;
        if (*mid < row) lo = mid + 1;
        else hi = mid;
    }
    return (lo != W.ir + W.jc[c + 1] && *lo == row) ? W.pr[lo - W.ir] : 0.0;
}

// ---- lookups ----

double oneWayByLookups(const SparseMatrix& W, ClusterMembers X, ClusterMembers Y) {
    double acc = 0.0;
    PollEvery poll(PollEvery::kWork, false);
    for (std::int32_t b = 0; b < Y.count; ++b) {
        poll.add(static_cast<std::size_t>(X.count) * 16 + 1);  // a member of Y: 2 nX binary searches
        const std::int32_t c = Y.vertex[b];
        double colSum = 0.0;
        double rowSum = 0.0;
        for (std::int32_t a = 0; a < X.count; ++a) {
            const std::int32_t r = X.vertex[a];
            colSum += entry(W, r, c);
            rowSum += entry(W, c, r);
        }
        acc += rowSum * colSum;
    }
    return acc;
}

// ---- scatter: the sums of one from-cluster X held over graph-order vectors ----

struct Term {
    std::int32_t pos;  // position in X
    double w;
};

struct Scatter {
    double* rowSum;       // n: sum over X's columns, in member order; +0 when unloaded
    std::int32_t* first;  // n: first position of the vertex in X, -1 when none
    std::int32_t* next;   // capacity: next position of the same vertex, -1 at the end
    Term* terms;          // capacity: the stored terms of one colSum
};

// Carves the scatter vectors for order n and a from-cluster of up to capacity
// members out of arena; over a block, brings them to their unloaded state.
Scatter carveScatter(Arena& arena, std::int32_t n, std::int32_t capacity) {
    const std::size_t order = static_cast<std::size_t>(n);
    const std::size_t cap = static_cast<std::size_t>(std::max<std::int32_t>(capacity, 1));
    Scatter s;
    s.rowSum = arena.take<double>(order);
    s.first = arena.take<std::int32_t>(order);
    s.next = arena.take<std::int32_t>(cap);
    s.terms = arena.take<Term>(cap);
    if (s.rowSum) {
        std::fill(s.rowSum, s.rowSum + order, 0.0);
        std::fill(s.first, s.first + order, -1);
    }
    return s;
}

std::size_t scatterBytes(std::int32_t n, std::int32_t capacity) {
    Arena measure(nullptr);
    carveScatter(measure, n, capacity);
    return measure.used();
}

Scatter makeScatter(std::int32_t n, std::int32_t capacity, void* block) {
    Arena arena(block);
    return carveScatter(arena, n, capacity);
}

// rowSum(v) = sum over a of W(v, X[a]): X's columns added in member order (a
// column listed twice is added twice), so every rowSum adds its stored terms in
// the documented order. The position lists run in increasing order.
void load(const SparseMatrix& W, Scatter& s, ClusterMembers X) {
    for (std::int32_t a = X.count - 1; a >= 0; --a) {
        const std::int32_t v = X.vertex[a];
        s.next[a] = s.first[v];
        s.first[v] = a;
    }
    for (std::int32_t a = 0; a < X.count; ++a) {
        const std::int32_t c = X.vertex[a];
        for (std::size_t k = W.jc[c]; k < W.jc[c + 1]; ++k) s.rowSum[W.ir[k]] += W.pr[k];
    }
}

void unload(const SparseMatrix& W, Scatter& s, ClusterMembers X) {
    for (std::int32_t a = 0; a < X.count; ++a) {
        const std::int32_t c = X.vertex[a];
        s.first[c] = -1;
        for (std::size_t k = W.jc[c]; k < W.jc[c + 1]; ++k) s.rowSum[W.ir[k]] = 0.0;
    }
}

// colSum(c) = sum over a of W(X[a], c) in member order: the entries of column c
// whose rows are members, one term per position, sorted by position.
double colSum(const SparseMatrix& W, const Scatter& s, std::int32_t c) {
    std::int32_t t = 0;
    for (std::size_t k = W.jc[c]; k < W.jc[c + 1]; ++k)
        for (std::int32_t a = s.first[W.ir[k]]; a >= 0; a = s.next[a]) s.terms[t++] = Term{a, W.pr[k]};
    if (t == 0) return 0.0;
    Term* terms = s.terms;
    if (t <= 32) {
        for (std::int32_t i = 1; i < t; ++i) {
            const Term x = terms[i];
            std::int32_t j = i;
            for (; j > 0 && terms[j - 1].pos > x.pos; --j) terms[j] = terms[j - 1];
            terms[j] = x;
        }
    } else {
        std::sort(terms, terms + t, [](const Term& l, const Term& r) { return l.pos < r.pos; });
    }
    double sum = 0.0;
    for (std::int32_t i = 0; i < t; ++i) sum += terms[i].w;
    return sum;
}

// D(X -> Y) with X loaded.
double oneWayByScatter(const SparseMatrix& W, const Scatter& s, ClusterMembers Y) {
    double acc = 0.0;
    PollEvery poll(PollEvery::kWork, false);
    for (std::int32_t b = 0; b < Y.count; ++b) {
        const std::int32_t c = Y.vertex[b];
        poll.add(W.jc[c + 1] - W.jc[c] + 1);
        acc += s.rowSum[c] * colSum(W, s, c);
    }
    return acc;
}

// ---- choosing ----

// Rough operation counts of the two ways for both directed scores of a pair.
double lookupCost(const SparseMatrix& W, std::int32_t nA, std::int32_t nB) {
    const double avg = W.n > 0 ? static_cast<double>(W.jc[W.n]) / W.n : 0.0;
    return 4.0 * nA * static_cast<double>(nB) * (2.0 + std::log2(avg + 1.0));
}
double scatterCost(std::int32_t nA, std::int32_t nB, std::size_t degA, std::size_t degB) {
    return 3.0 * (static_cast<double>(degA) + static_cast<double>(degB)) + 3.0 * (nA + nB);
}

// Both directed scores of a pair, normalised or not, by whichever way is cheaper.
void pairParts(const SparseMatrix& W, Scatter* s, ClusterMembers A, ClusterMembers B, std::size_t degA,
               std::size_t degB, unsigned char normalise, double* parts) {
    double atob, btoa;
    if (s && scatterCost(A.count, B.count, degA, degB) < lookupCost(W, A.count, B.count)) {
        load(W, *s, A);
        atob = oneWayByScatter(W, *s, B);
        unload(W, *s, A);
        load(W, *s, B);
        btoa = oneWayByScatter(W, *s, A);
        unload(W, *s, B);
    } else {
        atob = oneWayByLookups(W, A, B);
        btoa = oneWayByLookups(W, B, A);
    }
    if (normalise) {
        atob /= productOf(A.count, A.count);
        btoa /= productOf(B.count, B.count);
    }
    parts[0] = settledNaN(atob);
    parts[1] = settledNaN(btoa);
}

// What pairParts gives for a pair that no stored entry links: every sum is +0.
void unlinkedParts(ClusterMembers A, ClusterMembers B, unsigned char normalise, double* parts) {
    double atob = 0.0, btoa = 0.0;
    if (normalise) {
        atob /= productOf(A.count, A.count);
        btoa /= productOf(B.count, B.count);
    }
    parts[0] = settledNaN(atob);
    parts[1] = settledNaN(btoa);
}

double meanByLookups(const SparseMatrix& W, ClusterMembers A, ClusterMembers B) {
    double s1 = 0.0;
    double s2 = 0.0;
    PollEvery poll(PollEvery::kWork, false);
    for (std::int32_t b = 0; b < B.count; ++b) {
        poll.add(static_cast<std::size_t>(A.count) * 16 + 1);
        const std::int32_t c = B.vertex[b];
        for (std::int32_t a = 0; a < A.count; ++a) {
            const std::int32_t r = A.vertex[a];
            s1 += entry(W, c, r);
            s2 += entry(W, r, c);
        }
    }
    return (s1 + s2) / productOf(A.count, B.count);
}

// ---- table scratch: which clusters hold each vertex, per-cluster degree sums,
// and a scatter sized for the largest cluster ----

struct TableScratch {
    std::size_t* holderStart;  // n+1
    std::int32_t* holder;      // the clusters holding each vertex, by vertex
    std::size_t* degSum;       // nC
    Scatter scatter;           // for the largest cluster
};

// The table scratch for order n and these clusters, carved out of arena (the
// scatter brought to its unloaded state when arena holds a block).
TableScratch carveTables(Arena& arena, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC) {
    std::size_t members = 0;
    std::int32_t maxCount = 0;
    for (std::int32_t k = 0; k < nC; ++k) {
        members += static_cast<std::size_t>(clusters[k].count);
        maxCount = std::max(maxCount, clusters[k].count);
    }
    TableScratch w;
    w.holderStart = arena.take<std::size_t>(static_cast<std::size_t>(n) + 1);
    w.holder = arena.take<std::int32_t>(std::max<std::size_t>(members, 1));
    w.degSum = arena.take<std::size_t>(std::max<std::size_t>(static_cast<std::size_t>(nC), 1));
    w.scatter = carveScatter(arena, n, maxCount);
    return w;
}

// The table scratch over the caller's block, with the holder lists and the
// degree sums filled in.
TableScratch prepareTables(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC, void* scratch) {
    const std::int32_t n = W.n;
    Arena arena(scratch);
    TableScratch w = carveTables(arena, n, clusters, nC);
    std::size_t* const start = w.holderStart;
    std::int32_t* const holder = w.holder;
    std::size_t* const degSum = w.degSum;
    // Counting sort of (vertex, cluster) by vertex; start[v+1] counts, then runs.
    std::fill(start, start + n + 1, std::size_t{0});
    for (std::int32_t k = 0; k < nC; ++k)
        for (std::int32_t a = 0; a < clusters[k].count; ++a) ++start[clusters[k].vertex[a] + 1];
    for (std::int32_t v = 0; v < n; ++v) start[v + 1] += start[v];
    for (std::int32_t k = 0; k < nC; ++k)
        for (std::int32_t a = 0; a < clusters[k].count; ++a) holder[start[clusters[k].vertex[a]]++] = k;
    for (std::int32_t v = n; v > 0; --v) start[v] = start[v - 1];
    start[0] = 0;
    for (std::int32_t k = 0; k < nC; ++k) degSum[k] = degreeSum(W, clusters[k]);
    return w;
}

// Marks in the strict lower triangle of t, at (max, min), every pair of distinct
// clusters that a stored entry links: W(u, v) stored with u in one cluster and v
// in the other. Unlinked pairs read 0.
void markLinkedPairs(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC, const TableScratch& w,
                     double* t) {
    for (std::int32_t j = 0; j < nC; ++j)
        for (std::int32_t i = j + 1; i < nC; ++i) t[cell(i, j, nC)] = 0.0;
    for (std::int32_t z = 0; z < nC; ++z) {
        pollInterrupt();
        for (std::int32_t a = 0; a < clusters[z].count; ++a) {
            const std::int32_t v = clusters[z].vertex[a];
            for (std::size_t k = W.jc[v]; k < W.jc[v + 1]; ++k) {
                const std::size_t u = W.ir[k];
                for (std::size_t h = w.holderStart[u]; h < w.holderStart[u + 1]; ++h) {
                    const std::int32_t q = w.holder[h];
                    if (q != z) t[cell(std::max(q, z), std::min(q, z), nC)] = 1.0;
                }
            }
        }
    }
}

// Visits every pair j < i in square tiles, so that both (j, i) and (i, j) of a
// table stay in cache while a tile is written.
template <class Visit>
void forPairsTiled(std::int32_t nC, Visit visit) {
    constexpr std::int32_t kTile = 32;
    for (std::int32_t j0 = 0; j0 < nC; j0 += kTile) {
        const std::int32_t j1 = std::min(nC, j0 + kTile);
        for (std::int32_t i0 = j0; i0 < nC; i0 += kTile) {
            const std::int32_t i1 = std::min(nC, i0 + kTile);
            for (std::int32_t i = i0; i < i1; ++i) {
                pollInterrupt();  // at most a tile's side of pairs
                for (std::int32_t j = j0; j < j1 && j < i; ++j) visit(j, i);
            }
        }
    }
}


}  // namespace

bool localGraphPays(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC) {
    std::int64_t members = 0;
    for (std::int32_t k = 0; k < nC; ++k) members += clusters[k].count;
    return members > 0 && 4 * members < n;
}

namespace {
// The rank of vertex v among the ascending distinct members, or -1 when it is none.
inline std::int32_t rankOf(const std::int32_t* vertices, std::int32_t order, std::size_t v) {
    const std::int32_t* end = vertices + order;
    const std::int32_t* at = std::lower_bound(vertices, end, static_cast<std::int32_t>(v));
    return at != end && static_cast<std::size_t>(*at) == v ? static_cast<std::int32_t>(at - vertices) : -1;
}
}  // namespace

std::size_t measureLocalGraph(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                              std::int32_t* vertices, std::int32_t* order) {
    std::int32_t* at = vertices;
    for (std::int32_t k = 0; k < nC; ++k) at = std::copy(clusters[k].vertex, clusters[k].vertex + clusters[k].count, at);
    std::sort(vertices, at);
    *order = static_cast<std::int32_t>(std::unique(vertices, at) - vertices);
    std::size_t entries = 0;
    for (std::int32_t u = 0; u < *order; ++u) {
        const std::int32_t c = vertices[u];
        for (std::size_t k = W.jc[c]; k < W.jc[c + 1]; ++k)
            if (W.ir[k] < static_cast<std::size_t>(W.n) && rankOf(vertices, *order, W.ir[k]) >= 0) ++entries;
    }
    return entries;
}

void buildLocalGraph(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                     const std::int32_t* vertices, std::int32_t order, std::size_t* jc, std::size_t* ir, double* pr,
                     std::int32_t* members, ClusterMembers* local) {
    std::size_t e = 0;
    for (std::int32_t u = 0; u < order; ++u) {
        jc[u] = e;
        const std::int32_t c = vertices[u];
        for (std::size_t k = W.jc[c]; k < W.jc[c + 1]; ++k) {
            const std::int32_t r = W.ir[k] < static_cast<std::size_t>(W.n) ? rankOf(vertices, order, W.ir[k]) : -1;
            if (r < 0) continue;
            ir[e] = static_cast<std::size_t>(r);
            pr[e] = W.pr[k];
            ++e;
        }
    }
    jc[order] = e;
    std::int32_t* at = members;
    for (std::int32_t k = 0; k < nC; ++k) {
        local[k] = ClusterMembers{at, clusters[k].count};
        for (std::int32_t a = 0; a < clusters[k].count; ++a) *at++ = rankOf(vertices, order, clusters[k].vertex[a]);
    }
}

std::size_t sparseScatterBytes(std::int32_t n, std::int32_t capacity) { return scatterBytes(n, capacity); }

std::size_t sparsePairScratchBytes(const SparseMatrix& W, ClusterMembers A, ClusterMembers B) {
    const double scatter = scatterCost(A.count, B.count, degreeSum(W, A), degreeSum(W, B)) + 2.0 * W.n;
    if (scatter >= lookupCost(W, A.count, B.count)) return 0;
    return scatterBytes(W.n, std::max(A.count, B.count));
}

double scoreOneWayLinkSparse(const SparseMatrix& W, ClusterMembers A, ClusterMembers B, unsigned char normalise,
                             void* scratch) {
    double acc;
    if (scratch) {
        Scatter s = makeScatter(W.n, std::max(A.count, B.count), scratch);
        load(W, s, A);
        acc = oneWayByScatter(W, s, B);
    } else {
        acc = oneWayByLookups(W, A, B);
    }
    if (normalise) acc /= productOf(A.count, A.count);
    return settledNaN(acc);
}

double scorePairLinkSparse(const SparseMatrix& W, ClusterMembers A, ClusterMembers B, unsigned char normalise,
                           double* parts, void* scratch) {
    parts[0] = scoreOneWayLinkSparse(W, A, B, normalise, scratch);
    parts[1] = scoreOneWayLinkSparse(W, B, A, normalise, scratch);
    return settledNaN(parts[0] + parts[1]);
}

double scoreMeanLinkSparse(const SparseMatrix& W, ClusterMembers A, ClusterMembers B) {
    return settledNaN(meanByLookups(W, A, B));
}

std::size_t sparseTableScratchBytes(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC) {
    Arena measure(nullptr);
    carveTables(measure, n, clusters, nC);
    return measure.used();
}

void scoreOneWayRowSparse(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                          std::int32_t p, double* row, void* scratch) {
    Arena arena(scratch);
    Scatter s = carveTables(arena, W.n, clusters, nC).scatter;
    const ClusterMembers from = clusters[p];
    const double denominator = productOf(from.count, from.count);
    load(W, s, from);
    PollEvery poll;
    for (std::int32_t i = 0; i < nC; ++i) {
        poll.add(static_cast<std::size_t>(clusters[i].count) + 1);
        if (i == p) {
            row[i] = kUnscored;
            continue;
        }
        row[i] = settledNaN(oneWayByScatter(W, s, clusters[i]) / denominator);
    }
}

void fillSeedTablesSparse(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                          unsigned char normalise, double* linkTab, double* oneWayTab, void* scratch) {
    TableScratch w = prepareTables(W, clusters, nC, scratch);
    markLinkedPairs(W, clusters, nC, w, linkTab);
    forPairsTiled(nC, [&](std::int32_t j, std::int32_t i) {
        double parts[2];
        if (linkTab[cell(i, j, nC)] != 0.0)
            pairParts(W, &w.scatter, clusters[j], clusters[i], w.degSum[j], w.degSum[i], normalise, parts);
        else
            unlinkedParts(clusters[j], clusters[i], normalise, parts);
        linkTab[cell(j, i, nC)] = settledNaN(parts[0] + parts[1]);
        linkTab[cell(i, j, nC)] = kUnscored;
        if (oneWayTab) {
            oneWayTab[cell(j, i, nC)] = parts[0];
            oneWayTab[cell(i, j, nC)] = parts[1];
        }
    });
    for (std::int32_t k = 0; k < nC; ++k) {
        linkTab[cell(k, k, nC)] = kUnscored;
        if (oneWayTab) oneWayTab[cell(k, k, nC)] = kUnscored;
    }
}

void fillMeanLinkTableSparse(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                             double* table, void* scratch) {
    const TableScratch w = prepareTables(W, clusters, nC, scratch);
    markLinkedPairs(W, clusters, nC, w, table);
    forPairsTiled(nC, [&](std::int32_t j, std::int32_t i) {
        const ClusterMembers A = clusters[j], B = clusters[i];
        const double mean = table[cell(i, j, nC)] != 0.0 ? meanByLookups(W, A, B)
                                                         : (0.0 + 0.0) / productOf(A.count, B.count);
        table[cell(j, i, nC)] = settledNaN(-mean);
        table[cell(i, j, nC)] = settledNaN(-mean);
    });
    for (std::int32_t k = 0; k < nC; ++k) table[cell(k, k, nC)] = kUnscored;
}

// ---- the mean-link table by terms ----

namespace {

// One occurrence of a vertex: the cluster that lists it and its position there.
struct Occurrence {
    std::int32_t cluster;
    std::int32_t pos;
};

// One stored entry as a term of the mean link of clusters other < owner (A =
// other, B = owner): sum 0 is s1 (W(B[b], A[a])), sum 1 is s2 (W(A[a], B[b])).
struct MeanTerm {
    std::int32_t other;
    std::int32_t sum;
    std::int32_t b;
    std::int32_t a;
    double w;
};

struct MeanIndex {
    std::size_t* start;  // n+1: vertex v's occurrences at occ[start[v]] ... occ[start[v+1]-1]
    Occurrence* occ;     // by vertex, each vertex's in (cluster, position) order
};

std::size_t memberTotal(const ClusterMembers* clusters, std::int32_t nC) {
    std::size_t t = 0;
    for (std::int32_t k = 0; k < nC; ++k) t += static_cast<std::size_t>(clusters[k].count);
    return t;
}

// The index for order n and members occurrences, carved out of arena.
MeanIndex carveMeanIndex(Arena& arena, std::int32_t n, std::size_t members) {
    MeanIndex x;
    x.start = arena.take<std::size_t>(static_cast<std::size_t>(n) + 1);
    x.occ = arena.take<Occurrence>(std::max<std::size_t>(members, 1));
    return x;
}
MeanIndex meanIndexOf(std::int32_t n, void* index) {
    Arena arena(index);
    return carveMeanIndex(arena, n, 0);  // the last piece's length places nothing
}

// The terms of nC clusters, count of them, by owner: start[i] ... start[i+1]-1.
struct MeanTerms {
    std::size_t* start;  // nC+1
    MeanTerm* term;
};
MeanTerms carveMeanTerms(Arena& arena, std::int32_t nC, std::size_t count) {
    MeanTerms t;
    t.start = arena.take<std::size_t>(static_cast<std::size_t>(nC) + 1);
    t.term = arena.take<MeanTerm>(std::max<std::size_t>(count, 1));
    return t;
}

// Calls f(owner, term) for every term: every stored entry of the columns of every
// cluster z, met from each occurrence of its row in another cluster q.
template <class F>
void forEachMeanTerm(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC, const MeanIndex& x,
                     F f) {
    for (std::int32_t z = 0; z < nC; ++z) {
        const ClusterMembers Z = clusters[z];
        for (std::int32_t at = 0; at < Z.count; ++at) {
            const std::int32_t v = Z.vertex[at];
            for (std::size_t k = W.jc[v]; k < W.jc[v + 1]; ++k) {
                const std::size_t u = W.ir[k];
                for (std::size_t h = x.start[u]; h < x.start[u + 1]; ++h) {
                    const Occurrence o = x.occ[h];
                    // W(u, v): u at o.pos of cluster o.cluster, v at `at` of cluster z.
                    if (o.cluster > z) f(o.cluster, MeanTerm{z, 0, o.pos, at, W.pr[k]});
                    else if (o.cluster < z) f(z, MeanTerm{o.cluster, 1, at, o.pos, W.pr[k]});
                }
            }
        }
    }
}

inline bool termBefore(const MeanTerm& l, const MeanTerm& r) {
    if (l.other != r.other) return l.other < r.other;
    if (l.sum != r.sum) return l.sum < r.sum;
    if (l.b != r.b) return l.b < r.b;
    return l.a < r.a;
}

}  // namespace

std::size_t sparseMeanLinkIndexBytes(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC) {
    Arena measure(nullptr);
    carveMeanIndex(measure, n, memberTotal(clusters, nC));
    return measure.used();
}

std::size_t prepareMeanLinkSparse(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                                  void* index) {
    const std::int32_t n = W.n;
    const MeanIndex x = meanIndexOf(n, index);
    // Counting sort of the occurrences by vertex, clusters and positions in order.
    std::fill(x.start, x.start + n + 1, std::size_t{0});
    for (std::int32_t k = 0; k < nC; ++k)
        for (std::int32_t a = 0; a < clusters[k].count; ++a) ++x.start[clusters[k].vertex[a] + 1];
    for (std::int32_t v = 0; v < n; ++v) x.start[v + 1] += x.start[v];
    for (std::int32_t k = 0; k < nC; ++k)
        for (std::int32_t a = 0; a < clusters[k].count; ++a) x.occ[x.start[clusters[k].vertex[a]]++] = Occurrence{k, a};
    for (std::int32_t v = n; v > 0; --v) x.start[v] = x.start[v - 1];
    x.start[0] = 0;
    std::size_t terms = 0;
    forEachMeanTerm(W, clusters, nC, x, [&terms](std::int32_t, const MeanTerm&) { ++terms; });
    Arena measure(nullptr);
    carveMeanTerms(measure, nC, terms);
    return measure.used();
}

void fillMeanLinkTableByTerms(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                              double* table, const void* index, void* terms) {
    const MeanIndex x = meanIndexOf(W.n, const_cast<void*>(index));
    Arena arena(terms);
    const MeanTerms carved = carveMeanTerms(arena, nC, 0);  // the last piece's length places nothing
    std::size_t* const start = carved.start;
    MeanTerm* const term = carved.term;
    // The terms by owner (the higher cluster of the pair), then each owner's in
    // member order; start[i] ... start[i+1]-1 are cluster i's.
    std::fill(start, start + nC + 1, std::size_t{0});
    forEachMeanTerm(W, clusters, nC, x, [start](std::int32_t owner, const MeanTerm&) { ++start[owner + 1]; });
    for (std::int32_t i = 0; i < nC; ++i) start[i + 1] += start[i];
    forEachMeanTerm(W, clusters, nC, x, [start, term](std::int32_t owner, const MeanTerm& t) { term[start[owner]++] = t; });
    for (std::int32_t i = nC; i > 0; --i) start[i] = start[i - 1];
    start[0] = 0;
    // Every pair first as unlinked: both sums +0.
    for (std::int32_t i = 0; i < nC; ++i) {
        for (std::int32_t j = 0; j < i; ++j) {
            const double v = settledNaN(-(0.0 / productOf(clusters[j].count, clusters[i].count)));
            table[cell(j, i, nC)] = v;
            table[cell(i, j, nC)] = v;
        }
        table[cell(i, i, nC)] = kUnscored;
    }
    for (std::int32_t i = 0; i < nC; ++i) {
        MeanTerm* first = term + start[i];
        MeanTerm* last = term + start[i + 1];
        std::sort(first, last, termBefore);
        for (MeanTerm* t = first; t < last;) {
            const std::int32_t j = t->other;
            double s[2] = {0.0, 0.0};
            for (; t < last && t->other == j; ++t) s[t->sum] += t->w;
            // As the full kernel stores it: s1 then s2, and one NaN.
            const double v = settledNaN(-((s[0] + s[1]) / productOf(clusters[j].count, clusters[i].count)));
            table[cell(j, i, nC)] = v;
            table[cell(i, j, nC)] = v;
        }
    }
}

void fillNearTablesSparse(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                          const unsigned char* nearMask, double* linkTab, double* oneWayTab, void* scratch) {
    TableScratch w = prepareTables(W, clusters, nC, scratch);
    if (oneWayTab) fillAll(oneWayTab, nC, kUnscored);
    // The lower triangle of linkTab is rewritten by the mirror at the end, so it
    // holds the marks of the linked pairs meanwhile.
    markLinkedPairs(W, clusters, nC, w, linkTab);
    forPairsTiled(nC, [&](std::int32_t j, std::int32_t i) {
        if (!nearMask[cell(j, i, nC)]) {
            linkTab[cell(j, i, nC)] = kUnscored;
            return;
        }
        double parts[2];
        if (linkTab[cell(i, j, nC)] != 0.0)
            pairParts(W, &w.scatter, clusters[j], clusters[i], w.degSum[j], w.degSum[i], 1, parts);
        else
            unlinkedParts(clusters[j], clusters[i], 1, parts);
        linkTab[cell(j, i, nC)] = settledNaN(parts[0] + parts[1]);
        if (oneWayTab) {
            oneWayTab[cell(j, i, nC)] = parts[0];
            oneWayTab[cell(i, j, nC)] = parts[1];
        }
    });
    forPairsTiled(nC, [&](std::int32_t j, std::int32_t i) { linkTab[cell(i, j, nC)] = linkTab[cell(j, i, nC)]; });
}

}  // namespace linkseg
