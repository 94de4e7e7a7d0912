// regionmerge.h -- regions of a pixel grid that follow its edges, and the order in
// which neighbouring regions join.
// SPDX-License-Identifier: BSD-3-Clause
//
// An image of nr-by-nc pixels, column-major (pixel p lies in row p % nr, column
// p / nr), holds d values per pixel (d channels of nr*nc doubles, one after the
// other). The grid's links join each pixel to the pixel below it and to the pixel
// on its right. A pixel's edge magnitude is the root mean square over the
// channels of the gradient's length (central differences; at the border the
// pixel stands in for its missing neighbour), and a link weighs the mean
// magnitude of its two pixels.
//
// First pass (growRegions' regions): the links are taken in ascending weight
// (weights ranked on 65536 even levels up to the largest, ties by link number:
// pixel p's downward link is 2p, its rightward link 2p+1). A link joins its two
// regions when its weight is at most min(inner(A) + scale/|A|, inner(B) +
// scale/|B|), inner being the largest link weight a region has taken so far; a
// second sweep in the same order then joins every region of fewer than minSize
// pixels to the neighbour across its lightest link. Regions are numbered 0 ... R-1
// in the order their first pixel appears. When that gives fewer than k regions
// the pass runs again with minSize lowered to max(1, min(minSize-1,
// floor(N/(4k)))), and when that too gives fewer, once more with no link crossing
// the edge of a T-by-T tile, T the largest size whose tiles number at least k, so
// there are always at least k regions.
//
// Second pass (the merge order): two neighbouring regions cost the mean weight of
// the grid links between them (their shared boundary: across an object's outline
// its contrast, across a seam in a flat region little more than the noise), or,
// when that is less, 0.3 times the Euclidean distance between their mean values
// (pieces of one thin object look alike although the boundary between them runs
// across its edges). With an areaWeight w above 0 that cost is multiplied by
// 1 + w * log(1 + 1024 * min(|A|, |B|) / (nr*nc)), so that a small region goes
// before two large ones whose boundary is not much weaker than its own. The
// cheapest pair is joined (ties: the pair scored first), the joined region's
// boundaries with its neighbours are the sums of the two, and so on until one
// region is left. A merge rescores the boundaries it changes; a
// queued cost that has since risen (a mean moved) is requeued when it comes up. Merge m (from 0)
// makes tree node R + m from two tree nodes (the R regions are nodes 0 ... R-1).
//
// Kernels never call the host. Their working memory (about 60 bytes per pixel
// and a few hundred per region) comes from the C++ heap in standard containers;
// a failed allocation throws std::bad_alloc, which the gateway's frame turns into
// its message.
#ifndef LINKSEG_REGIONMERGE_H
#define LINKSEG_REGIONMERGE_H

#include <cstdint>
#include <vector>

namespace linkseg {

struct RegionMerge {
    std::int32_t a, b;  // the tree nodes joined, a < b
    double cost;        // the cost they were joined at (see the merge order above)
};

struct RegionTree {
    std::int32_t nr = 0, nc = 0;
    std::int32_t count = 0;               // R, the first-pass regions
    std::vector<std::int32_t> region;     // per pixel, 0 ... R-1
    std::vector<RegionMerge> merges;      // R-1 merges, in order
};

// Both passes.
//   values   in   d*nr*nc values, channel after channel, of magnitude at most
//                 1e150 (so that no square of a difference overflows)
//   d        in   1 or more
//   k        in   1 ... nr*nc: the first pass leaves at least k regions
//   scale    in   0 or more, finite
//   minSize     in   1 or more
//   areaWeight  in   0 or more, finite (0: the boundary cost alone)
//   tree        out  filled
void growRegions(const double* values, std::int32_t d, std::int32_t nr, std::int32_t nc, std::int32_t k, double scale,
                 std::int32_t minSize, double areaWeight, RegionTree* tree);

// The k segments left after the first R-k merges, numbered 1 ... k (as doubles)
// in the order their first pixel appears.
//   k         in   1 ... R
//   segments  out  nr*nc values
void cutRegionTree(const RegionTree& tree, std::int32_t k, double* segments);

}  // namespace linkseg

#endif
