// SPDX-License-Identifier: BSD-3-Clause
// summax.h -- sum-of-maxima products of two square matrices.
//
// A, B and C are n-by-n, column-major (element (i, j) at i + j*n). Element (i, j)
// of the product is a sum over k = 0 ... n-1 of one term, the larger of A(i, k)
// and B(k, j) by the kernel's rule. Each element starts at +0 and its terms are
// added one at a time in increasing k. Nothing is allocated; only C is written
// (C must not overlap the inputs).
#ifndef LINKSEG_SUMMAX_H
#define LINKSEG_SUMMAX_H

#include <cstdint>

namespace linkseg {

// Every element of C: term A(i, k) when A(i, k) >= B(k, j), else B(k, j). Ties go
// to A; a NaN on either side fails the comparison, so a NaN in A is passed over and
// a NaN in B is added.
//   A, B  in   n-by-n operands
//   C     out  n-by-n product, every element written
void sumMaxProduct(const double* A, const double* B, double* C, std::int32_t n);

// The strict upper triangle of C (i < j): term A(i, k) when A(i, k) - B(k, j) >= 1e-8,
// else B(k, j), so near-ties and a NaN difference go to B. The diagonal and the
// lower triangle are set to 0.
//   A, B  in   n-by-n operands
//   C     out  n-by-n result, every element written
void sumMaxProductUpper(const double* A, const double* B, double* C, std::int32_t n);

}  // namespace linkseg

#endif
