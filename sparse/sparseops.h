// SPDX-License-Identifier: BSD-3-Clause
// sparseops.h -- kernels of the sparse matrix utilities: threshold conversion to
// sparse (dropsmall), row and column scaling of a sparse matrix (sidescale), and
// the product of a symmetric matrix stored by its lower triangle with a vector
// (mirrormatvec).
//
// Sparse matrices are compressed-column (views.h). Column starts and row indices
// are the host's index words; the caller guarantees a well-formed structure
// (jc[0] = 0, non-decreasing starts, jc[n] <= nzmax, rows below m) whose counts and
// positions are all below 2^31, and that every output has the capacity the
// kernel writes. Nothing is allocated.
#ifndef LINKSEG_SPARSEOPS_H
#define LINKSEG_SPARSEOPS_H

#include "host/views.h"

#include <cstddef>
#include <cstdint>

namespace linkseg {

// The arrays of a sparse result the host created: capacity as agreed with the
// kernel, jc with n+1 words. pi is null for a real result.
struct SparseOutput {
    double* pr;
    double* pi;
    std::size_t* ir;
    std::size_t* jc;
};

// ---- threshold conversion ----
// An entry is kept when its magnitude is strictly greater than thres: |x| for real
// data, sqrt(re*re + im*im) (unscaled, correctly rounded) for complex data. A NaN
// in the entry or in thres never keeps.

// Entries of a full matrix that pass the rule.
//   a      in   m-by-n matrix, pi null when real; m*n below 2^31
//   thres  in   threshold
// returns the count.
std::int32_t countKept(const FullMatrix& a, double thres);

// Value slots of a sparse matrix that pass the rule: all nzmax slots, used or
// not, so the count can exceed the number of stored entries that pass.
//   a      in   pr (and pi) with nzmax slots; ir and jc are not read
// returns the count.
std::int32_t countKept(const SparseMatrix& a, double thres);

// Copies the kept entries of a full matrix into a sparse result, column by
// column, rows ascending.
//   a      in   as for countKept
//   out    out  jc[0 ... n]; pr, ir (and pi when a is complex) with at least
//               countKept(a, thres) slots
void fillKept(const FullMatrix& a, double thres, const SparseOutput& out);

// Copies the kept stored entries of a sparse matrix into a sparse result, in
// stored order; row indices are copied word for word.
//   a      in   m-by-n sparse matrix, pi null when real
//   out    out  jc[0 ... n]; pr, ir (and pi) with at least countKept(a, thres) slots
void fillKept(const SparseMatrix& a, double thres, const SparseOutput& out);

// ---- side scaling ----
// diag(rowFactors) * s * diag(colFactors) on the stored entries of s: each value
// becomes (v * rowFactors[r]) * colFactors[c], one product where a side is
// absent, a copy when both are. Imaginary parts are scaled alike.
//   s           in   m-by-n sparse matrix, pi null when real
//   rowFactors  in   m factors, or null for no row scaling
//   colFactors  in   n factors, or null for no column scaling
//   out         out  jc[0 ... n] = s.jc; ir, pr (and pi when s is complex) at the
//                    used positions 0 ... jc[n]-1; later slots are not written
void scaleRowsAndColumns(const SparseMatrix& s, const double* rowFactors, const double* colFactors,
                         const SparseOutput& out);

// ---- symmetric product from the lower triangle ----
// y = W*x for the symmetric W whose diagonal and lower triangle are stored; stored
// entries above the diagonal are skipped. Columns in ascending order, entries in
// stored order; a diagonal entry a at column c updates y[c] = x[c]*a + y[c]; an entry
// a at row r > c updates first y[r] = x[c]*a + y[r], then y[c] = x[r]*a + y[c]; every
// update is a product followed by a separate addition.
//   n       in   order of W
//   pr, ir, jc   in   values, row indices and n+1 column starts of W
//   x       in   n values
//   y       out  n values, overwritten
void multiplySymmetricLower(std::int32_t n, const double* pr, const std::size_t* ir, const std::size_t* jc,
                            const double* x, double* y);

}  // namespace linkseg

#endif
