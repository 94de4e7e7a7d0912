// SPDX-License-Identifier: BSD-3-Clause
// least.cpp -- the least-entry searches. Each column is searched for the next
// entry (or listed candidate) strictly below the best so far; that is exactly
// where the plain top-down loop would take its next update, so the result is the
// literal loop's, while the entries that cannot improve it are passed over in
// whole vectors (the scanners of scan.h).
#include "search/least.h"

#include "core/interrupt.h"
#include "core/views.h"
#include "search/scan.h"

#include <cstddef>

namespace linkseg {

namespace {
// The upper-triangle and full-block searches differ only in how far down each
// column goes: rows 0 ... j-1 of column j (upperOnly), or rows 0 ... n-1.
LeastEntry findLeastInColumns(const double* T, std::int32_t M, std::int32_t n, bool upperOnly) {
    const scan::Scanners& s = scan::scanners();
    LeastEntry least{-kUnscored, 0, 0};
    PollEvery poll;
    for (std::int32_t j = 0; j < n; ++j) {
        const double* col = T + static_cast<std::size_t>(j) * static_cast<std::size_t>(M);
        const std::int32_t end = upperOnly ? j : n;
        poll.add(static_cast<std::size_t>(end) + 1);
        for (std::int32_t i = s.below(col, 0, end, least.value); i < end; i = s.below(col, i + 1, end, least.value))
            least = LeastEntry{col[i], i, j};
    }
    return least;
}
}  // namespace

LeastEntry findLeastUpper(const double* T, std::int32_t M, std::int32_t n) {
    return findLeastInColumns(T, M, n, /*upperOnly=*/true);
}

LeastEntry findLeastInBlock(const double* T, std::int32_t M, std::int32_t n) {
    return findLeastInColumns(T, M, n, /*upperOnly=*/false);
}

LeastEntry findLeastAmongNear(const double* T, std::int32_t M, std::int32_t n, const double* L, std::int32_t K) {
    const scan::Scanners& s = scan::scanners();
    const std::size_t m = static_cast<std::size_t>(M), kk = static_cast<std::size_t>(K);
    LeastEntry least{-kUnscored, 0, 0};
    PollEvery poll;
    for (std::int32_t i = 0; i < n; ++i) {
        poll.add(kk + 1);
        const double* col = T + static_cast<std::size_t>(i) * m;
        const double* cand = L + static_cast<std::size_t>(i) * kk;
        for (std::int32_t k = s.nearBelow(cand, 0, K, col, n, least.value); k < K;
             k = s.nearBelow(cand, k + 1, K, col, n, least.value)) {
            // The scanner checked the row: trunc(cand[k] - 0.5) lies in 0 ... n-1.
            const std::int32_t r = static_cast<std::int32_t>(cand[k] - 0.5);
            least = LeastEntry{col[r], r, i};
        }
    }
    return least;
}

}  // namespace linkseg
