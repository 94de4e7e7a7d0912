// SPDX-License-Identifier: BSD-3-Clause
// leastnear.cpp -- the full-block and near-cluster least-entry scans. Each
// column is searched for the next entry (or listed candidate) strictly below the
// best so far; that is exactly where the plain loop would take its next update,
// so the result is the same, while entries that cannot improve it are passed
// over in whole vectors. The full-block scan is the shared column scan
// (leastcolumns.h), each column down to the live size.
#include "search/leastnear.h"

#include "host/views.h"
#include "search/leastcolumns.h"
#include "search/scan.h"

#include <cstddef>

namespace linkseg {

void findLeastInBlock(const double* T, std::int32_t M, std::int32_t n, double* best,
                      std::int32_t* bestRow, std::int32_t* bestCol) {
    findLeastInColumns(T, M, n, /*upperOnly=*/false, best, bestRow, bestCol);
}

void findLeastAmongNear(const double* T, std::int32_t M, std::int32_t n, const double* L,
                        std::int32_t K, double* best, std::int32_t* bestRow, std::int32_t* bestCol) {
    const scan::Scanners& s = scan::scanners();
    const std::size_t m = static_cast<std::size_t>(M), kk = static_cast<std::size_t>(K);
    double b = -kUnscored;
    std::int32_t br = 0, bc = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double* col = T + static_cast<std::size_t>(i) * m;
        const double* cand = L + static_cast<std::size_t>(i) * kk;
        for (std::int32_t k = s.nearBelow(cand, 0, K, col, n, b); k < K; k = s.nearBelow(cand, k + 1, K, col, n, b)) {
            // The scanner checked the row: trunc(cand[k] - 0.5) lies in 0 ... n-1.
            const std::int32_t r = static_cast<std::int32_t>(cand[k] - 0.5);
            b = col[r];
            br = r;
            bc = i;
        }
    }
    *best = b;
    *bestRow = br;
    *bestCol = bc;
}

}  // namespace linkseg
