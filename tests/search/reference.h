// SPDX-License-Identifier: BSD-3-Clause
// reference.h -- the search kernels as plain, literal loops: the oracle the
// production kernels are checked against, bit for bit, and the baseline of the
// benchmarks. Header-only.
#ifndef LINKSEG_TESTS_SEARCH_REFERENCE_H
#define LINKSEG_TESTS_SEARCH_REFERENCE_H

#include "host/convert.h"
#include "search/lowestranked.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace reference {

using linkseg::RankedEntry;

// Strict upper triangle of the live block, column after column, top down.
inline void findLeastUpper(const double* T, std::int32_t M, std::int32_t n, double* best,
                           std::int32_t* bestRow, std::int32_t* bestCol) {
    *best = 10000000000.0;
    *bestRow = 0;
    *bestCol = 0;
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t i = 0; i < j; ++i)
            if (*best > T[i + static_cast<std::size_t>(j) * M]) {
                *best = T[i + static_cast<std::size_t>(j) * M];
                *bestRow = i;
                *bestCol = j;
            }
}

// The whole live block, column after column, top down.
inline void findLeastInBlock(const double* T, std::int32_t M, std::int32_t n, double* best,
                             std::int32_t* bestRow, std::int32_t* bestCol) {
    *best = 10000000000.0;
    *bestRow = 0;
    *bestCol = 0;
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t i = 0; i < n; ++i)
            if (*best > T[i + static_cast<std::size_t>(j) * M]) {
                *best = T[i + static_cast<std::size_t>(j) * M];
                *bestRow = i;
                *bestCol = j;
            }
}

// The listed candidates of each live column, in stored order.
inline void findLeastAmongNear(const double* T, std::int32_t M, std::int32_t n, const double* L,
                               std::int32_t K, double* best, std::int32_t* bestRow, std::int32_t* bestCol) {
    *best = 10000000000.0;
    *bestRow = 0;
    *bestCol = 0;
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t k = 0; k < K; ++k) {
            const std::int32_t r = linkseg::indexFromOneBased(L[k + static_cast<std::size_t>(i) * K]);
            if (r < 0 || r >= n) continue;
            if (*best > T[r + static_cast<std::size_t>(i) * M]) {
                *best = T[r + static_cast<std::size_t>(i) * M];
                *bestRow = r;
                *bestCol = i;
            }
        }
}

// The entry order: ascending value, equal values by ascending position, NaN after
// every number.
inline bool entryBefore(const RankedEntry& a, const RankedEntry& b) {
    if (a.value < b.value) return true;
    if (a.value > b.value) return false;
    if (std::isnan(a.value) != std::isnan(b.value)) return std::isnan(b.value);
    return a.position < b.position;
}

// Less-than on values, made a strict weak order: NaN after every number, -0 before +0.
inline bool valueBefore(double a, double b) {
    if (a < b) return true;
    if (a > b) return false;
    if (std::isnan(a) != std::isnan(b)) return std::isnan(b);
    return !std::isnan(a) && std::signbit(a) && !std::signbit(b);
}

// Each column: copy into the scratch line, partial sort, copy the first k out.
inline void selectLowestByColumnWithPositions(const double* X, double* Y, double* P, std::int32_t k,
                                              std::int32_t M, std::int32_t N) {
    std::vector<RankedEntry> scratch(static_cast<std::size_t>(M));
    for (std::int32_t t = 0; t < N; ++t) {
        for (std::int32_t j = 0; j < M; ++j) scratch[j] = RankedEntry{X[j + static_cast<std::size_t>(t) * M], j + 1};
        std::partial_sort(scratch.begin(), scratch.begin() + k, scratch.end(), entryBefore);
        for (std::int32_t j = 0; j < k; ++j) {
            Y[j + static_cast<std::size_t>(t) * k] = scratch[j].value;
            P[j + static_cast<std::size_t>(t) * k] = static_cast<double>(scratch[j].position);
        }
    }
}

// Each row, gathered with stride M.
inline void selectLowestByRowWithPositions(const double* X, double* Y, double* P, std::int32_t k,
                                           std::int32_t M, std::int32_t N) {
    std::vector<RankedEntry> scratch(static_cast<std::size_t>(N));
    for (std::int32_t t = 0; t < M; ++t) {
        for (std::int32_t j = 0; j < N; ++j) scratch[j] = RankedEntry{X[t + static_cast<std::size_t>(j) * M], j + 1};
        std::partial_sort(scratch.begin(), scratch.begin() + k, scratch.end(), entryBefore);
        for (std::int32_t j = 0; j < k; ++j) {
            Y[t + static_cast<std::size_t>(j) * M] = scratch[j].value;
            P[t + static_cast<std::size_t>(j) * M] = static_cast<double>(scratch[j].position);
        }
    }
}

inline void selectLowestByColumn(const double* X, double* Y, std::int32_t k, std::int32_t M, std::int32_t N) {
    std::vector<double> scratch(static_cast<std::size_t>(M));
    for (std::int32_t t = 0; t < N; ++t) {
        for (std::int32_t j = 0; j < M; ++j) scratch[j] = X[j + static_cast<std::size_t>(t) * M];
        std::partial_sort(scratch.begin(), scratch.begin() + k, scratch.end(), valueBefore);
        for (std::int32_t j = 0; j < k; ++j) Y[j + static_cast<std::size_t>(t) * k] = scratch[j];
    }
}

inline void selectLowestByRow(const double* X, double* Y, std::int32_t k, std::int32_t M, std::int32_t N) {
    std::vector<double> scratch(static_cast<std::size_t>(N));
    for (std::int32_t t = 0; t < M; ++t) {
        for (std::int32_t j = 0; j < N; ++j) scratch[j] = X[t + static_cast<std::size_t>(j) * M];
        std::partial_sort(scratch.begin(), scratch.begin() + k, scratch.end(), valueBefore);
        for (std::int32_t j = 0; j < k; ++j) Y[t + static_cast<std::size_t>(j) * M] = scratch[j];
    }
}

}  // namespace reference

#endif
