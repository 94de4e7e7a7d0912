// SPDX-License-Identifier: BSD-3-Clause
// regionoutputs.h -- a region tree written out as regiontree's three results.
#ifndef LINKSEG_REGIONOUTPUTS_H
#define LINKSEG_REGIONOUTPUTS_H

#include "imagegraph/regionmerge.h"

#include <cstdint>

namespace linkseg {

// The results of a grown tree, each into its own block; a null block is skipped.
//   k         in   1 ... R: the segments wanted
//   segments  out  nr*nc values, the k segments (see cutRegionTree)
//   regions   out  nr*nc values, the first-pass region of each pixel, 1 ... R
//   merges    out  (R-1)*3 values, column-major [a b cost] with one-based nodes
void writeRegionTree(const RegionTree& tree, std::int32_t k, double* segments, double* regions, double* merges);

}  // namespace linkseg

#endif
