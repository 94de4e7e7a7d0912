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
// (exact weights; links of equal weight are decided together, each by the
// regions as they were before the first of them, so that no tie falls to the scan
// direction). A link joins its two regions when its weight is at most
// min(inner(A) + scale/|A|, inner(B) + scale/|B|), inner being the largest link
// weight a region has taken so far; a second sweep in the same order then joins
// every region of fewer than minSize pixels to the neighbour across its lightest
// link. Regions are numbered 0 ... R-1 in the order their first pixel appears.
// When that gives fewer than k regions the pass runs again with minSize lowered
// to max(1, min(minSize-1, floor(N/(4k)))), then with minSize 1, and when that
// too gives fewer (a near-flat image), once more with no link crossing the edge
// of a T-by-T tile, T the largest size whose tiles number at least k, so there
// are always at least k regions (the tiles alone depend on the orientation).
//
// Second pass (the merge order): every region holds its pixel count, the sums of
// its pixels' values and texture features (the mean over the channels of the
// absolute differences across the pixel along the rows, the columns and both
// diagonals, one and three pixels out), the sum and number of the grid links
// inside it, and with each neighbour the sum and number of the links between
// them; sums are kept in fixed point, so they are exact in any order. Joining A
// and B costs
//   h^size * (V * gate(e) + texture * T) + boundary * h^boundarySize * e^2
// with h = |A||B| / (|A| + |B|) (Ward's factor: a small region joins sooner, two
// large distinct parts last), V and T the squared distances between the two
// regions' mean values and mean texture features, each over the image's spread
// of them (the mean absolute deviation of the pixels; the texture's at least
// textureFloor times the values'), e the excess of their
// shared boundary's mean link over the mean link inside the two regions (plus a
// floor of a share of the image's mean link): max(0, B / (I + floor) - 1), and
// gate(e) = e^2 / (e^2 + gate^2), so that values that differ count fully only
// across an edge (shading does not part a background; a texture's own contrast
// does not part it either). With an areaWeight w above 0 that cost is multiplied
// by 1 + w * log(1 + 1024 * min(|A|, |B|) / (nr*nc)). The cheapest pair is
// joined (ties: the pair scored first), the joined region's sums are the sums of
// the two, every boundary of the joined region is scored again, and so on until
// one region is left. Merge m (from 0) makes tree node R + m from two tree nodes
// (the R regions are nodes 0 ... R-1). Every step depends on the image alone,
// not on its orientation: a flipped or transposed image gives the flipped or
// transposed regions and merges (up to exact ties between different pairs).
//
// Kernels never call the host. Their working memory (about 80 bytes per pixel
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

// The constants of the merge cost (see the merge order above); the defaults
// were chosen on make quality-segment.
struct MergeCost {
    double size = 1.0;          // the exponent of h for the content distance
    double texture = 0.3;       // the texture distance's weight beside the values'
    double boundary = 10.0;     // the weight of the boundary's squared excess
    double boundarySize = 0.75; // the exponent of h for the boundary term
    double floor = 0.5;         // the share of the image's mean link added to the inside
    double gate = 0.5;          // the excess at which the values' distance counts half (0: always fully)
    double textureFloor = 0.7;  // the least texture spread, as a share of the values' spread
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
                 std::int32_t minSize, double areaWeight, const MergeCost& mergeCost, RegionTree* tree);

// The k segments left after the first R-k merges, numbered 1 ... k (as doubles)
// in the order their first pixel appears.
//   k         in   1 ... R
//   segments  out  nr*nc values
void cutRegionTree(const RegionTree& tree, std::int32_t k, double* segments);

}  // namespace linkseg

#endif
