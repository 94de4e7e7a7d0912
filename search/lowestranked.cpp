// lowestranked.cpp -- per-line lowest-k selection: each line is copied into one
// scratch line and partially sorted there (a heap of the first k, every later
// entry passed through it, then a heap sort), and its first k entries copied out.
#include "search/lowestranked.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

namespace linkseg {

namespace {

// Ascending value; equal values by position; NaN after every number.
bool entryBefore(const RankedEntry& a, const RankedEntry& b) {
    if (a.value < b.value) return true;
    if (a.value > b.value) return false;
    const bool an = std::isnan(a.value), bn = std::isnan(b.value);
    if (an != bn) return bn;
    return a.position < b.position;
}

// Ascending value, -0 before +0; NaN after every number.
bool valueBefore(double a, double b) {
    if (a < b) return true;
    if (a > b) return false;
    const bool an = std::isnan(a), bn = std::isnan(b);
    if (an != bn) return bn;
    return !an && std::signbit(a) && !std::signbit(b);
}

inline std::size_t sz(std::int32_t v) { return static_cast<std::size_t>(v); }

// Line t of X: column t (stride 1, length M) or row t (stride M, length N).
struct Lines {
    std::size_t lineStep, entryStep;  // in X
    std::size_t outLineStep, outEntryStep;  // in Y and P
    std::int32_t count, length;
};

Lines byColumn(std::int32_t k, std::int32_t M, std::int32_t N) { return {sz(M), 1, sz(k), 1, N, M}; }
Lines byRow(std::int32_t M, std::int32_t N) { return {1, sz(M), 1, sz(M), M, N}; }

void selectValues(const double* X, double* Y, std::int32_t k, const Lines& g) {
    if (g.count <= 0) return;
    std::unique_ptr<double[]> s(new double[sz(g.length)]);
    for (std::int32_t t = 0; t < g.count; ++t) {
        const double* x = X + sz(t) * g.lineStep;
        for (std::int32_t j = 0; j < g.length; ++j) s[sz(j)] = x[sz(j) * g.entryStep];
        std::partial_sort(s.get(), s.get() + k, s.get() + g.length, valueBefore);
        double* y = Y + sz(t) * g.outLineStep;
        for (std::int32_t j = 0; j < k; ++j) y[sz(j) * g.outEntryStep] = s[sz(j)];
    }
}

void selectEntries(const double* X, double* Y, double* P, std::int32_t k, const Lines& g) {
    if (g.count <= 0) return;
    std::unique_ptr<RankedEntry[]> s(new RankedEntry[sz(g.length)]);
    for (std::int32_t t = 0; t < g.count; ++t) {
        const double* x = X + sz(t) * g.lineStep;
        for (std::int32_t j = 0; j < g.length; ++j) s[sz(j)] = RankedEntry{x[sz(j) * g.entryStep], j + 1};
        std::partial_sort(s.get(), s.get() + k, s.get() + g.length, entryBefore);
        double* y = Y + sz(t) * g.outLineStep;
        double* p = P + sz(t) * g.outLineStep;
        for (std::int32_t j = 0; j < k; ++j) {
            y[sz(j) * g.outEntryStep] = s[sz(j)].value;
            p[sz(j) * g.outEntryStep] = static_cast<double>(s[sz(j)].position);
        }
    }
}

}  // namespace

void selectLowestByColumn(const double* X, double* Y, std::int32_t k, std::int32_t M, std::int32_t N) {
    selectValues(X, Y, k, byColumn(k, M, N));
}

void selectLowestByRow(const double* X, double* Y, std::int32_t k, std::int32_t M, std::int32_t N) {
    selectValues(X, Y, k, byRow(M, N));
}

void selectLowestByColumnWithPositions(const double* X, double* Y, double* P, std::int32_t k,
                                       std::int32_t M, std::int32_t N) {
    selectEntries(X, Y, P, k, byColumn(k, M, N));
}

void selectLowestByRowWithPositions(const double* X, double* Y, double* P, std::int32_t k,
                                    std::int32_t M, std::int32_t N) {
    selectEntries(X, Y, P, k, byRow(M, N));
}

}  // namespace linkseg
