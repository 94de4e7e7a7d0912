// SPDX-License-Identifier: BSD-3-Clause
// leastnear.h -- least entry of a square table's leading live block, over the
// whole block or over the rows that a near-cluster table lists for each column.
//
// T is an M-by-M table, column-major (T(i, j) at i + j*M, stride M). Both scans
// start from the bound 1e10 and keep an entry only when it is strictly below the
// current best: entries of 1e10 or more and NaN are never reported, and among
// equal minima the first one in scan order wins. Nothing is allocated and no
// input is written.
#ifndef LINKSEG_LEASTNEAR_H
#define LINKSEG_LEASTNEAR_H

#include <cstdint>

namespace linkseg {

// Full scan: T(i, j) for j = 0 ... n-1 and i = 0 ... n-1 (column after column,
// top down, diagonal and both triangles).
//   T        in   M-by-M table, M >= n
//   n        in   live size; n <= 0 scans nothing
//   best     out  least value found, 1e10 when nothing qualified
//   bestRow  out  its zero-based row, as found (0 when nothing qualified)
//   bestCol  out  its zero-based column, as found (0 when nothing qualified)
void findLeastInBlock(const double* T, std::int32_t M, std::int32_t n, double* best,
                      std::int32_t* bestRow, std::int32_t* bestCol);

// Near scan: for each column i = 0 ... n-1 and each candidate k = 0 ... K-1 in
// stored order, the one-based row L(k, i) (at k + i*K) becomes r = L(k, i) - 0.5
// truncated toward zero; candidates with r outside 0 ... n-1 (NaN included) are
// skipped, the others compare T(r, i).
//   T        in   M-by-M table, M >= n
//   n        in   live size; n <= 0 scans nothing
//   L        in   K-by-(at least n) near-cluster table; columns beyond n-1 are not read
//   K        in   candidates per column
//   best     out  least value found, 1e10 when nothing qualified
//   bestRow  out  zero-based row of it (the converted candidate), 0 when nothing qualified
//   bestCol  out  zero-based column of it, 0 when nothing qualified
void findLeastAmongNear(const double* T, std::int32_t M, std::int32_t n, const double* L,
                        std::int32_t K, double* best, std::int32_t* bestRow, std::int32_t* bestCol);

}  // namespace linkseg

#endif
