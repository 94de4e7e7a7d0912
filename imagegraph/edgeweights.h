// SPDX-License-Identifier: BSD-3-Clause
// edgeweights.h -- weights of pixel pairs from the edges between them.
//
// Images are nr-by-nc doubles, column-major; pixel p lies in row p % nr, column
// p / nr. A walk from pixel j to pixel i steps one row (or one column, whichever
// distance is larger; ties go by rows) at a time and enters the pixel nearest the
// segment, halves going to the higher column (row). At a step whose phase changes
// (or where either phase is NaN) the crossing strength is the magnitude of the
// pixel left plus that of the pixel entered; B is the largest such strength above
// 0, else 0. A pair's weight is exp(-(h*h)*g) with h = B*0.5 and g = 0.5/(sigma*sigma);
// a pixel paired with itself weighs exactly 1, and so does a pair whose walk crosses
// no edge (B = 0): the formula's limit there for every finite sigma, and the sound
// value where it is 0/0 (sigma 0 or so small that sigma*sigma is 0: g is Inf, and
// 0 * Inf is NaN) or undefined (sigma NaN).
//
// Kernels never allocate (weighPairsByEdges keeps fixed tables of about 85 KB on
// the stack of every thread it runs on); the caller has checked that every pixel index is below nr*nc, that
// the run starts never decrease and that each run strictly ascends.
#ifndef LINKSEG_EDGEWEIGHTS_H
#define LINKSEG_EDGEWEIGHTS_H

#include "core/views.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace linkseg {

// The weight of a pair whose strongest crossing is B (0 or above, never NaN).
inline double weightOfStrength(double B, double g) {
    if (B == 0.0) return 1.0;  // no edge crossed
    const double h = B * 0.5;
    return std::exp(-(h * h) * g);
}

// B for the walk from pixel j to pixel i.
//   mag, phase  in  nr-by-? images (only pixels on the walk are read)
//   j, i        in  two distinct pixels
double findStrongestCrossing(const double* mag, const double* phase, std::int32_t nr, std::int32_t j,
                             std::int32_t i);

// The weighted sparse matrix of the listed pairs: column j holds the run of pixel j.
//   mag, phase  in   nr-by-nc images
//   pairs       in   the runs of the nr*nc pixels
//   sigma       in   the scale
//   out         out  pr, ir: one value and row index per listed pair, in run order;
//                    jc: nr*nc + 1 column starts (pi is not written)
//   threads     in   bands of columns are shared among at most this many threads
//                    (core/threads.h; 0: threads::threadCount()); every value is
//                    computed by one thread as on one, so the bits never change
void weighPairsByEdges(const double* mag, const double* phase, std::int32_t nr, std::int32_t nc,
                       const IndexPair& pairs, double sigma, const SparseOutput& out, int threads = 0);

}  // namespace linkseg

#endif
