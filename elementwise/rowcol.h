// SPDX-License-Identifier: BSD-3-Clause
// rowcol.h -- a matrix combined with a row vector and a column vector.
//
// X and Y are m-by-n, column-major (element (j, i) at j + i*m); vrow has one
// entry per column, vcol one per row. Each kernel fills the whole of Y, visiting
// it in column-major order, and forms every element with two double operations in
// a fixed order: first the row entry with the matrix element, then that
// intermediate with the column entry. Elements do not depend on one another.
// Nothing is allocated; only Y is written (Y must not overlap the inputs).
#ifndef LINKSEG_ROWCOL_H
#define LINKSEG_ROWCOL_H

#include <cstdint>

namespace linkseg {

// Y(j, i) = (vrow[i] + X(j, i)) + vcol[j]
//   X     in   m-by-n matrix
//   vrow  in   n entries
//   vcol  in   m entries
//   Y     out  m-by-n result
void addRowCol(const double* X, const double* vrow, const double* vcol, double* Y, std::int32_t m,
               std::int32_t n);

// Y(j, i) = (vrow[i] * X(j, i)) * vcol[j]; arguments as for addRowCol.
void multiplyRowCol(const double* X, const double* vrow, const double* vcol, double* Y, std::int32_t m,
                    std::int32_t n);

}  // namespace linkseg

#endif
