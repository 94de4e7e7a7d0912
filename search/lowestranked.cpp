// SPDX-License-Identifier: BSD-3-Clause
// lowestranked.cpp -- per-line lowest-k selection.
//
// Each line keeps its k first entries so far in the line's own place in the
// output, so no scratch memory is taken. For small k they are kept sorted: the
// first k entries of the line are sorted by insertion, and every later entry
// that comes before the last one kept is inserted in its place, the last one
// dropping out. For larger k they are kept in a max-heap (the last entry on top):
// the first k build the heap, every later entry that comes before the top
// replaces it and sinks, and a heap sort finally puts them in order, the standard
// partial sort done in place and without first copying the line. Both orders are
// strict weak orders in which only NaNs are equivalent, so the k entries and
// their order are those of any correct selection.
//
// Entries that cannot come before the last one kept are passed over in blocks by
// the scanners: columns are read in memory order against one bound; rows are
// taken together, a block of rows at a time, each column of X in memory order
// against the rows' bounds, which lie side by side in one column of Y.
#include "search/lowestranked.h"
#include "core/interrupt.h"

#include "search/scan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace linkseg {

namespace {

inline std::size_t sz(std::int32_t v) { return static_cast<std::size_t>(v); }

// Ascending value, -0 before +0; NaN after every number.
inline bool valueBefore(double a, double b) {
    if (a < b) return true;
    if (a > b) return false;
    const bool an = std::isnan(a), bn = std::isnan(b);
    if (an != bn) return bn;
    return !an && std::signbit(a) && !std::signbit(b);
}

// Ascending value, equal values by ascending position; NaN after every number,
// NaNs by position. Positions are whole numbers held in doubles.
inline bool entryBefore(double a, double pa, double b, double pb) {
    if (a < b) return true;
    if (a > b) return false;
    const bool an = std::isnan(a), bn = std::isnan(b);
    if (an != bn) return bn;
    return pa < pb;
}

// A heap of k values at h[0], h[s], h[2s], ...: no entry comes before a child.

// Puts v into the hole at i and sinks it below every child it comes before.
void sinkValue(double* h, std::size_t s, std::int32_t k, std::int32_t i, double v) {
    for (;;) {
        std::int32_t c = 2 * i + 1;
        if (c >= k) break;
        if (c + 1 < k && valueBefore(h[sz(c) * s], h[sz(c + 1) * s])) ++c;
        if (!valueBefore(v, h[sz(c) * s])) break;
        h[sz(i) * s] = h[sz(c) * s];
        i = c;
    }
    h[sz(i) * s] = v;
}

void makeValueHeap(double* h, std::size_t s, std::int32_t k) {
    for (std::int32_t i = k / 2 - 1; i >= 0; --i) sinkValue(h, s, k, i, h[sz(i) * s]);
}

void sortValueHeap(double* h, std::size_t s, std::int32_t k) {
    for (std::int32_t end = k - 1; end > 0; --end) {
        const double v = h[sz(end) * s];
        h[sz(end) * s] = h[0];
        sinkValue(h, s, end, 0, v);
    }
}

// The same over entries: values at h, positions at p, both with stride s.
void sinkEntry(double* h, double* p, std::size_t s, std::int32_t k, std::int32_t i, double v, double pv) {
    for (;;) {
        std::int32_t c = 2 * i + 1;
        if (c >= k) break;
        const std::size_t a = sz(c) * s;
        if (c + 1 < k && entryBefore(h[a], p[a], h[a + s], p[a + s])) ++c;
        const std::size_t at = sz(c) * s;
        if (!entryBefore(v, pv, h[at], p[at])) break;
        h[sz(i) * s] = h[at];
        p[sz(i) * s] = p[at];
        i = c;
    }
    h[sz(i) * s] = v;
    p[sz(i) * s] = pv;
}

void makeEntryHeap(double* h, double* p, std::size_t s, std::int32_t k) {
    for (std::int32_t i = k / 2 - 1; i >= 0; --i) sinkEntry(h, p, s, k, i, h[sz(i) * s], p[sz(i) * s]);
}

void sortEntryHeap(double* h, double* p, std::size_t s, std::int32_t k) {
    for (std::int32_t end = k - 1; end > 0; --end) {
        const std::size_t e = sz(end) * s;
        const double v = h[e], pv = p[e];
        h[e] = h[0];
        p[e] = p[0];
        sinkEntry(h, p, s, end, 0, v, pv);
    }
}

// Up to this k the entries are kept sorted; beyond it, in a heap.
constexpr std::int32_t kSortedUpTo = 32;

// valueBefore(x, b) for an x that is not NaN: one comparison in the usual case.
inline bool numberBefore(double x, double b) {
    if (!(x >= b)) return true;  // x < b, or b is NaN
    if (x > b) return false;
    return std::signbit(x) && !std::signbit(b);  // equal: only -0 before +0
}

// Sorted slots h[0], h[s], ... h[(k-1)s].

void sortValuesByInsertion(double* h, std::size_t s, std::int32_t k) {
    for (std::int32_t i = 1; i < k; ++i) {
        const double v = h[sz(i) * s];
        std::int32_t j = i;
        for (; j > 0 && valueBefore(v, h[sz(j - 1) * s]); --j) h[sz(j) * s] = h[sz(j - 1) * s];
        h[sz(j) * s] = v;
    }
}

// Inserts v, which is not NaN and comes before the last slot, dropping the last.
void insertValue(double* h, std::size_t s, std::int32_t k, double v) {
    std::int32_t j = k - 1;
    for (; j > 0 && numberBefore(v, h[sz(j - 1) * s]); --j) h[sz(j) * s] = h[sz(j - 1) * s];
    h[sz(j) * s] = v;
}

void sortEntriesByInsertion(double* h, double* p, std::size_t s, std::int32_t k) {
    for (std::int32_t i = 1; i < k; ++i) {
        const double v = h[sz(i) * s], pv = p[sz(i) * s];
        std::int32_t j = i;
        for (; j > 0 && entryBefore(v, pv, h[sz(j - 1) * s], p[sz(j - 1) * s]); --j) {
            h[sz(j) * s] = h[sz(j - 1) * s];
            p[sz(j) * s] = p[sz(j - 1) * s];
        }
        h[sz(j) * s] = v;
        p[sz(j) * s] = pv;
    }
}

// Inserts (v, pv), with v not NaN and pv after every position kept: it goes
// before exactly the slots whose value it is below, or that hold NaN.
void insertEntry(double* h, double* p, std::size_t s, std::int32_t k, double v, double pv) {
    std::int32_t j = k - 1;
    for (; j > 0 && !(v >= h[sz(j - 1) * s]); --j) {
        h[sz(j) * s] = h[sz(j - 1) * s];
        p[sz(j) * s] = p[sz(j - 1) * s];
    }
    h[sz(j) * s] = v;
    p[sz(j) * s] = pv;
}

// The j-th entry of a line in random order comes before the k-th kept one with
// chance k/(j+1): while that is high, a plain test of each entry beats asking
// the scanner for the next one. (Only the speed depends on this.)
inline std::int32_t denseUpTo(std::int32_t k, std::int32_t L) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(L, 8 * static_cast<std::int64_t>(k)));
}

// What a line keeps, as a policy of the two selections below: its values alone
// (Values) or its values with their positions (Entries), at h (and p) with
// stride s. Besides the heap and insertion steps on the kept slots, each says
// which later entries may come before a bound (the last kept, or the heap top):
//   denseBefore    the plain test of every entry while most of them do
//   next           the scanner that finds the next candidate at or after i
//   candidate      the test of what the scanner found (Entries: every one is)
struct Values {
    static constexpr bool positions = false;
    double* h;
    std::size_t s;
    Values(double* y, double* /* no positions */, std::size_t stride) : h(y), s(stride) {}

    void sortByInsertion(std::int32_t k) const { sortValuesByInsertion(h, s, k); }
    void insert(std::int32_t k, double v, double /* position */) const { insertValue(h, s, k, v); }
    void makeHeap(std::int32_t k) const { makeValueHeap(h, s, k); }
    void sink(std::int32_t k, double v, double /* position */) const { sinkValue(h, s, k, 0, v); }
    void sortHeap(std::int32_t k) const { sortValueHeap(h, s, k); }

    static bool denseBefore(double x, double bound) { return valueBefore(x, bound); }
    // Candidates come from atOrBelow, so none is NaN: numberBefore is valueBefore for them.
    static bool candidate(double x, double bound) { return numberBefore(x, bound); }
    static std::int32_t next(const scan::Scanners& sc, const double* x, std::int32_t i, std::int32_t L, double bound) {
        return sc.atOrBelow(x, i, L, bound);
    }
    static std::int32_t nextEach(const scan::Scanners& sc, const double* x, const double* bound, std::int32_t t,
                                 std::int32_t t1) {
        return sc.atOrBelowEach(x, bound, t, t1);
    }
};

// A later entry comes before a kept one exactly when strictly below it (or a
// number against a NaN): equal values keep line order. That is what strictlyBelow
// finds, so every candidate goes in.
struct Entries {
    static constexpr bool positions = true;
    double* h;
    double* p;
    std::size_t s;
    Entries(double* y, double* pos, std::size_t stride) : h(y), p(pos), s(stride) {}

    void sortByInsertion(std::int32_t k) const { sortEntriesByInsertion(h, p, s, k); }
    void insert(std::int32_t k, double v, double pv) const { insertEntry(h, p, s, k, v, pv); }
    void makeHeap(std::int32_t k) const { makeEntryHeap(h, p, s, k); }
    void sink(std::int32_t k, double v, double pv) const { sinkEntry(h, p, s, k, 0, v, pv); }
    void sortHeap(std::int32_t k) const { sortEntryHeap(h, p, s, k); }

    static bool denseBefore(double x, double bound) { return x < bound || (bound != bound && x == x); }
    static bool candidate(double, double) { return true; }
    static std::int32_t next(const scan::Scanners& sc, const double* x, std::int32_t i, std::int32_t L, double bound) {
        return sc.strictlyBelow(x, i, L, bound);
    }
    static std::int32_t nextEach(const scan::Scanners& sc, const double* x, const double* bound, std::int32_t t,
                                 std::int32_t t1) {
        return sc.strictlyBelowEach(x, bound, t, t1);
    }
};

// Rows ranked together: enough that each column's slice is a long run in memory,
// few enough that their heaps (k values, and k positions, per row) stay in cache.
std::int32_t rowBlock(std::int32_t M, std::int32_t k, bool positions) {
    const std::int64_t budget = 256 * 1024;  // bytes of heaps per block
    std::int64_t rows = budget / (static_cast<std::int64_t>(k) * (positions ? 16 : 8));
    rows = std::max<std::int64_t>(64, rows - rows % 8);
    return static_cast<std::int32_t>(std::min<std::int64_t>(rows, M));
}

// Each column's k first entries, kept in its column of Y (and P).
template <class Keep>
void lowestByColumn(const double* X, double* Y, double* P, std::int32_t k, std::int32_t M, std::int32_t N) {
    const scan::Scanners& s = scan::scanners();
    const bool sorted = k <= kSortedUpTo;
    PollEvery poll;
    for (std::int32_t t = 0; t < N; ++t) {
        poll.add(sz(M));  // a column
        const double* x = X + sz(t) * sz(M);
        const Keep line(Y + sz(t) * sz(k), Keep::positions ? P + sz(t) * sz(k) : nullptr, 1);
        if constexpr (Keep::positions) {
            for (std::int32_t j = 0; j < k; ++j) {
                line.h[j] = x[j];
                line.p[j] = static_cast<double>(j + 1);
            }
        } else {
            std::memcpy(line.h, x, sz(k) * sizeof(double));
        }
        if (sorted) {
            line.sortByInsertion(k);
            const double& last = line.h[k - 1];
            const std::int32_t dense = denseUpTo(k, M);
            for (std::int32_t i = k; i < dense; ++i)
                if (Keep::denseBefore(x[i], last)) line.insert(k, x[i], static_cast<double>(i + 1));
            for (std::int32_t i = Keep::next(s, x, dense, M, last); i < M; i = Keep::next(s, x, i + 1, M, last))
                if (Keep::candidate(x[i], last)) line.insert(k, x[i], static_cast<double>(i + 1));
        } else {
            line.makeHeap(k);
            const double& top = line.h[0];
            for (std::int32_t i = Keep::next(s, x, k, M, top); i < M; i = Keep::next(s, x, i + 1, M, top))
                if (Keep::candidate(x[i], top)) line.sink(k, x[i], static_cast<double>(i + 1));
            line.sortHeap(k);
        }
    }
}

// Each row's k first entries, kept in its row of Y (and P), a block of rows at a
// time: each column of X is read in memory order against the rows' bounds.
template <class Keep>
void lowestByRow(const double* X, double* Y, double* P, std::int32_t k, std::int32_t M, std::int32_t N) {
    if (M <= 0) return;
    const scan::Scanners& s = scan::scanners();
    const bool sorted = k <= kSortedUpTo;
    const std::size_t m = sz(M);
    std::memcpy(Y, X, m * sz(k) * sizeof(double));  // X's first k columns: Y's layout exactly
    if constexpr (Keep::positions)
        for (std::int32_t j = 0; j < k; ++j) std::fill(P + sz(j) * m, P + sz(j + 1) * m, static_cast<double>(j + 1));
    const auto line = [&](std::int32_t t) { return Keep(Y + t, Keep::positions ? P + t : nullptr, m); };
    // The rows' bounds: the last kept slots (a column of Y), or the heap tops (the first).
    const double* bound = sorted ? Y + sz(k - 1) * m : Y;
    const std::int32_t block = rowBlock(M, k, Keep::positions);
    PollEvery poll;
    for (std::int32_t t0 = 0; t0 < M; t0 += block) {
        const std::int32_t t1 = std::min(M, t0 + block);
        for (std::int32_t t = t0; t < t1; ++t) {
            if (sorted) line(t).sortByInsertion(k);
            else line(t).makeHeap(k);
        }
        const std::int32_t dense = sorted ? denseUpTo(k, N) : k;
        for (std::int32_t j = k; j < dense; ++j) {
            const double* x = X + sz(j) * m;
            const double pj = static_cast<double>(j + 1);
            for (std::int32_t t = t0; t < t1; ++t)
                if (Keep::denseBefore(x[t], bound[t])) line(t).insert(k, x[t], pj);
        }
        for (std::int32_t j = dense; j < N; ++j) {
            poll.add(sz(t1 - t0));  // a column of the block of rows
            const double* x = X + sz(j) * m;
            const double pj = static_cast<double>(j + 1);
            for (std::int32_t t = Keep::nextEach(s, x, bound, t0, t1); t < t1;
                 t = Keep::nextEach(s, x, bound, t + 1, t1)) {
                if (!Keep::candidate(x[t], bound[t])) continue;
                if (sorted) line(t).insert(k, x[t], pj);
                else line(t).sink(k, x[t], pj);
            }
        }
        if (!sorted)
            for (std::int32_t t = t0; t < t1; ++t) line(t).sortHeap(k);
    }
}

}  // namespace

void selectLowestByColumn(const double* X, double* Y, std::int32_t k, std::int32_t M, std::int32_t N) {
    lowestByColumn<Values>(X, Y, nullptr, k, M, N);
}

void selectLowestByColumnWithPositions(const double* X, double* Y, double* P, std::int32_t k,
                                       std::int32_t M, std::int32_t N) {
    lowestByColumn<Entries>(X, Y, P, k, M, N);
}

void selectLowestByRow(const double* X, double* Y, std::int32_t k, std::int32_t M, std::int32_t N) {
    lowestByRow<Values>(X, Y, nullptr, k, M, N);
}

void selectLowestByRowWithPositions(const double* X, double* Y, double* P, std::int32_t k,
                                    std::int32_t M, std::int32_t N) {
    lowestByRow<Entries>(X, Y, P, k, M, N);
}

void selectLowest(const double* X, double* Y, double* P, std::int32_t k, std::int32_t M, std::int32_t N,
                  bool byRows) {
    if (byRows) {
        if (P) lowestByRow<Entries>(X, Y, P, k, M, N);
        else lowestByRow<Values>(X, Y, nullptr, k, M, N);
    } else {
        if (P) lowestByColumn<Entries>(X, Y, P, k, M, N);
        else lowestByColumn<Values>(X, Y, nullptr, k, M, N);
    }
}

}  // namespace linkseg
