// leastupper.cpp -- the upper-triangle least-entry scan.
#include "search/leastupper.h"

#include "host/views.h"

#include <cstddef>

namespace linkseg {

void findLeastUpper(const double* T, std::int32_t M, std::int32_t n, double* best,
                    std::int32_t* bestRow, std::int32_t* bestCol) {
    double b = -kUnscored;
    std::int32_t br = 0, bc = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        const double* col = T + static_cast<std::size_t>(j) * static_cast<std::size_t>(M);
        for (std::int32_t i = 0; i < j; ++i) {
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

}  // namespace linkseg
