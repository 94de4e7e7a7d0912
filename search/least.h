// SPDX-License-Identifier: BSD-3-Clause
// least.h -- least entry of a square table's leading live block: over its strict
// upper triangle, over the whole block, or over the rows that a near-cluster
// table lists for each column.
//
// T is an M-by-M table, column-major (T(i, j) at i + j*M; the stride is M also
// when only the leading n-by-n block is live). Every search starts from the bound
// 1e10 and keeps an entry only when it is strictly below the current best, so an
// entry of 1e10 or more, and NaN, is never reported, and among equal minima the
// first one in scan order wins. Nothing is allocated and no input is written.
#ifndef LINKSEG_SEARCH_LEAST_H
#define LINKSEG_SEARCH_LEAST_H

#include <cstdint>

namespace linkseg {

// What a search finds: the least value, 1e10 when nothing qualified, and its
// zero-based row and column (both 0 when nothing qualified).
struct LeastEntry {
    double value;
    std::int32_t row;
    std::int32_t col;
};

// Upper triangle: T(i, j) for j = 0 ... n-1 and i = 0 ... j-1 (column after
// column, top down); row < col whenever an entry was found.
//   T  in  M-by-M table
//   M  in  rows (and columns) of T, M >= n
//   n  in  live size; n <= 1 scans nothing
LeastEntry findLeastUpper(const double* T, std::int32_t M, std::int32_t n);

// Full block: T(i, j) for j = 0 ... n-1 and i = 0 ... n-1 (column after column,
// top down, diagonal and both triangles); row and column as found.
//   T  in  M-by-M table, M >= n
//   n  in  live size; n <= 0 scans nothing
LeastEntry findLeastInBlock(const double* T, std::int32_t M, std::int32_t n);

// Near clusters: for each column i = 0 ... n-1 and each candidate k = 0 ... K-1
// in stored order, the one-based row L(k, i) (at k + i*K) becomes r = L(k, i) - 0.5
// truncated toward zero; candidates with r outside 0 ... n-1 (NaN included) are
// skipped, the others compare T(r, i). The row found is the converted candidate.
//   T  in  M-by-M table, M >= n
//   n  in  live size; n <= 0 scans nothing
//   L  in  K-by-(at least n) near-cluster table; columns beyond n-1 are not read
//   K  in  candidates per column
LeastEntry findLeastAmongNear(const double* T, std::int32_t M, std::int32_t n, const double* L, std::int32_t K);

}  // namespace linkseg

#endif
