// SPDX-License-Identifier: BSD-3-Clause
// leastupper.h -- least entry of the strict upper triangle of a square table's
// leading live block.
//
// T is an M-by-M table, column-major (T(i, j) at i + j*M; the stride is M also
// when only the leading n-by-n block is live). The search starts from the bound
// 1e10 and keeps an entry only when it is strictly below the current best, so an
// entry of 1e10 or more, and NaN, is never reported, and among equal minima the
// first one in scan order wins: the lowest column, within it the lowest row.
// Nothing is allocated and the table is never written.
#ifndef LINKSEG_LEASTUPPER_H
#define LINKSEG_LEASTUPPER_H

#include <cstdint>

namespace linkseg {

// Scans T(i, j) for j = 0 ... n-1 and i = 0 ... j-1 (column after column, top down).
//   T        in   M-by-M table
//   M        in   rows (and columns) of T, M >= n
//   n        in   live size; n <= 1 scans nothing
//   best     out  least value found, 1e10 when nothing qualified
//   bestRow  out  its zero-based row (0 when nothing qualified)
//   bestCol  out  its zero-based column (0 when nothing qualified); bestRow < bestCol
//                 whenever an entry was found
void findLeastUpper(const double* T, std::int32_t M, std::int32_t n, double* best,
                    std::int32_t* bestRow, std::int32_t* bestCol);

}  // namespace linkseg

#endif
