// SPDX-License-Identifier: BSD-3-Clause
// leastcolumns.h -- the column scan that the upper-triangle and the full-block
// least-entry searches share; they differ only in how far down each column goes.
// Internal to search_kernels.
#ifndef LINKSEG_SEARCH_LEASTCOLUMNS_H
#define LINKSEG_SEARCH_LEASTCOLUMNS_H

#include "host/views.h"
#include "search/scan.h"

#include <cstddef>
#include <cstdint>

namespace linkseg {

// Least entry of T over columns j = 0 ... n-1, rows 0 ... j-1 of each (upperOnly)
// or rows 0 ... n-1, starting from the bound 1e10 (-unscored). Each column is
// searched for the next entry strictly below the best so far; that entry is
// exactly where the plain top-down loop would take its next update, so the
// result is the literal loop's, while the blocks that hold no such entry are
// passed over in whole vectors.
inline void findLeastInColumns(const double* T, std::int32_t M, std::int32_t n, bool upperOnly, double* best,
                               std::int32_t* bestRow, std::int32_t* bestCol) {
    const scan::Scanners& s = scan::scanners();
    double b = -kUnscored;
    std::int32_t br = 0, bc = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        const double* col = T + static_cast<std::size_t>(j) * static_cast<std::size_t>(M);
        const std::int32_t end = upperOnly ? j : n;
        for (std::int32_t i = s.below(col, 0, end, b); i < end; i = s.below(col, i + 1, end, b)) {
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

#endif
