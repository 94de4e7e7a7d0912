// SPDX-License-Identifier: BSD-3-Clause
#include "imagegraph/regionoutputs.h"

#include <cstddef>

namespace linkseg {

void writeRegionTree(const RegionTree& tree, std::int32_t k, double* segments, double* regions, double* merges) {
    if (segments) cutRegionTree(tree, k, segments);
    if (regions)
        for (std::size_t p = 0; p < tree.region.size(); ++p) regions[p] = tree.region[p] + 1.0;
    if (merges) {
        const std::size_t rows = tree.merges.size();
        for (std::size_t i = 0; i < rows; ++i) {
            merges[i] = tree.merges[i].a + 1.0;
            merges[rows + i] = tree.merges[i].b + 1.0;
            merges[2 * rows + i] = tree.merges[i].cost;
        }
    }
}

}  // namespace linkseg
