// binomialblur.h -- the 5-tap binomial blur of a matrix, the same bits in any
// orientation.
// SPDX-License-Identifier: BSD-3-Clause
//
// A is nr-by-nc, column-major. The border pixels are repeated outwards (index
// i reads A at min(max(i, 0), nr-1), columns likewise). One pass along an axis
// gives, from the five values x(-2) ... x(2) around a pixel,
//   y = ((x(-2) + x(2)) * (1/16) + (x(-1) + x(1)) * (4/16)) + x(0) * (6/16)
// (each mirrored pair added first), and
//   B = (rows(columns(A)) + columns(rows(A))) * 0.5,
// the mean of the two orders of the passes, so that the blur of a flipped or
// transposed matrix is the flipped or transposed blur, bit for bit. Every
// element is computed in that order whatever the thread count.
//
// Kernels never call the host. The working memory (two nr-by-nc scratch
// matrices) comes from the C++ heap; a failed allocation throws std::bad_alloc.
#ifndef LINKSEG_BINOMIALBLUR_H
#define LINKSEG_BINOMIALBLUR_H

#include <cstdint>

namespace linkseg {

//   a        in   nr*nc values
//   nr, nc   in   1 or more
//   b        out  nr*nc values (not a)
//   threads  in   the most threads to use (core/threads.h; 0: threads::threadCount());
//                 the same bits for every count
void binomialBlur(const double* a, std::int32_t nr, std::int32_t nc, double* b, int threads = 0);

}  // namespace linkseg

#endif
