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
// a pixel paired with itself weighs exactly 1.
//
// Kernels never allocate (weighPairsByEdges keeps fixed tables of about 85 KB on
// the stack); the caller has checked that every pixel index is below nr*nc, that
// the run starts never decrease and that each run strictly ascends.
#ifndef LINKSEG_EDGEWEIGHTS_H
#define LINKSEG_EDGEWEIGHTS_H

#include "host/views.h"

#include <cstddef>
#include <cstdint>

namespace linkseg {

// B for the walk from pixel j to pixel i.
//   mag, phase  in  nr-by-? images (only pixels on the walk are read)
//   j, i        in  two distinct pixels
double findStrongestCrossing(const double* mag, const double* phase, std::int32_t nr, std::int32_t j,
                             std::int32_t i);

// The weighted sparse matrix of the listed pairs: column j holds the run of pixel j.
//   mag, phase  in   nr-by-nc images
//   pairs       in   the runs of the nr*nc pixels
//   sigma       in   the scale
//   pr, ir      out  one value and row index per listed pair, in run order
//   jc          out  nr*nc + 1 column starts
void weighPairsByEdges(const double* mag, const double* phase, std::int32_t nr, std::int32_t nc,
                       const IndexPair& pairs, double sigma, double* pr, std::size_t* ir, std::size_t* jc);

}  // namespace linkseg

#endif
