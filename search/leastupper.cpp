// leastupper.cpp -- the upper-triangle least-entry scan. Each column is searched
// for the next entry strictly below the best so far; that entry is exactly where
// the plain top-down loop would take its next update, so the result is the same,
// while the blocks that hold no such entry are passed over in whole vectors.
#include "search/leastupper.h"

#include "host/views.h"
#include "search/scan.h"

#include <cstddef>

namespace linkseg {

void findLeastUpper(const double* T, std::int32_t M, std::int32_t n, double* best,
                    std::int32_t* bestRow, std::int32_t* bestCol) {
    const scan::Scanners& s = scan::scanners();
    double b = -kUnscored;
    std::int32_t br = 0, bc = 0;
    for (std::int32_t j = 1; j < n; ++j) {
        const double* col = T + static_cast<std::size_t>(j) * static_cast<std::size_t>(M);
        for (std::int32_t i = s.below(col, 0, j, b); i < j; i = s.below(col, i + 1, j, b)) {
            b = col[i];
            br = i;
            bc = j;
        }
    }
    *best = b;
    *bestRow = br;
    *bestCol = bc;
}

}  // namespace linkseg
