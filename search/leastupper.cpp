// SPDX-License-Identifier: BSD-3-Clause
// leastupper.cpp -- the upper-triangle least-entry scan: the shared column scan,
// each column down to the diagonal.
#include "search/leastupper.h"

#include "search/leastcolumns.h"

namespace linkseg {

void findLeastUpper(const double* T, std::int32_t M, std::int32_t n, double* best,
                    std::int32_t* bestRow, std::int32_t* bestCol) {
    findLeastInColumns(T, M, n, /*upperOnly=*/true, best, bestRow, bestCol);
}

}  // namespace linkseg
