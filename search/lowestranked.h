// SPDX-License-Identifier: BSD-3-Clause
// lowestranked.h -- the k lowest entries of every column or every row of a
// matrix, in ascending order, optionally with their one-based positions.
//
// X is M-by-N, column-major (X(i, j) at i + j*M). A line is a column (the
// ByColumn kernels: L = M entries, output k-by-N, entry j of line t at j + t*k)
// or a row (the ByRow kernels: L = N entries, output M-by-k, entry j of line t
// at t + j*M). The caller guarantees 1 <= k <= L and that k times the number of
// lines fits a 32-bit signed count. X is never written.
//
// Order of a line's entries (the first k in this order are returned):
//   with positions  ascending value, equal values (-0 and +0 are equal) by
//                   ascending position; NaN after every number, NaNs by position
//   values only     ascending value, -0 before +0; NaN after every number
// Both are strict weak orders even with NaN, so the selection is well defined;
// with positions it is total, and the values are those of the values-only form
// up to the order of -0 and +0.
#ifndef LINKSEG_LOWESTRANKED_H
#define LINKSEG_LOWESTRANKED_H

#include <cstdint>

namespace linkseg {

// Each kernel:
//   X     in   M-by-N input
//   Y     out  the lowest entries, k-by-N (ByColumn) or M-by-k (ByRow), all written
//   P     out  (WithPositions) the positions of those entries as doubles, same shape
//   k     in   entries kept per line
// and takes no scratch memory: each line's entries are selected in its own place
// in the output.
void selectLowestByColumn(const double* X, double* Y, std::int32_t k, std::int32_t M, std::int32_t N);
void selectLowestByRow(const double* X, double* Y, std::int32_t k, std::int32_t M, std::int32_t N);
void selectLowestByColumnWithPositions(const double* X, double* Y, double* P, std::int32_t k,
                                       std::int32_t M, std::int32_t N);
void selectLowestByRowWithPositions(const double* X, double* Y, double* P, std::int32_t k,
                                    std::int32_t M, std::int32_t N);

// The one of the four for a line kind and an optional P: rows when byRows, else
// columns; with positions when P is not null.
void selectLowest(const double* X, double* Y, double* P, std::int32_t k, std::int32_t M, std::int32_t N,
                  bool byRows);

}  // namespace linkseg

#endif
