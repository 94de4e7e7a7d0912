// leastnear.cpp -- the full-block and near-cluster least-entry scans.
#include "search/leastnear.h"

#include "host/convert.h"
#include "host/views.h"

#include <cstddef>

namespace linkseg {

void findLeastInBlock(const double* T, std::int32_t M, std::int32_t n, double* best,
                      std::int32_t* bestRow, std::int32_t* bestCol) {
    double b = -kUnscored;
    std::int32_t br = 0, bc = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        const double* col = T + static_cast<std::size_t>(j) * static_cast<std::size_t>(M);
        for (std::int32_t i = 0; i < n; ++i) {
            if (b > col[i]) {
                b = col[i];
                br = i;
                bc = j;
            }
        }
    }
    *best = b;
    *bestRow = br;
    *bestCol = bc;
}

void findLeastAmongNear(const double* T, std::int32_t M, std::int32_t n, const double* L,
                        std::int32_t K, double* best, std::int32_t* bestRow, std::int32_t* bestCol) {
    double b = -kUnscored;
    std::int32_t br = 0, bc = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double* col = T + static_cast<std::size_t>(i) * static_cast<std::size_t>(M);
        const double* cand = L + static_cast<std::size_t>(i) * static_cast<std::size_t>(K);
        for (std::int32_t k = 0; k < K; ++k) {
            const std::int64_t r = indexFromOneBasedWide(cand[k]);
            if (r < 0 || r >= n) continue;
            if (b > col[r]) {
                b = col[r];
                br = static_cast<std::int32_t>(r);
                bc = i;
            }
        }
    }
    *best = b;
    *bestRow = br;
    *bestCol = bc;
}

}  // namespace linkseg
