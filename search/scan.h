// SPDX-License-Identifier: BSD-3-Clause
// scan.h -- the inner searches of the search kernels, each finding the next
// index in a range whose entry may change a running result, in a plain version
// and an AVX2 one (picked per kernel call from cpu::level(), cpu/dispatch.h).
// Every version returns the same index: the vector version only skips, in whole
// blocks, entries that cannot qualify. Internal to search_kernels.
#ifndef LINKSEG_SEARCH_SCAN_H
#define LINKSEG_SEARCH_SCAN_H

#include "cpu/dispatch.h"

#include <cstdint>

namespace linkseg {
namespace scan {

struct Scanners {
    // First i in [from, to) with x[i] < bound (NaN never qualifies); to if none.
    std::int32_t (*below)(const double* x, std::int32_t from, std::int32_t to, double bound);
    // First k in [from, to) whose candidate row r = trunc(cand[k] - 0.5) lies in
    // 0 ... n-1 and has col[r] < bound; to if none.
    std::int32_t (*nearBelow)(const double* cand, std::int32_t from, std::int32_t to, const double* col,
                              std::int32_t n, double bound);
    // First i in [from, to) with x[i] <= bound, or x[i] not NaN when bound is
    // NaN; to if none. (Every value ordered before bound passes, and some equal
    // to it.)
    std::int32_t (*atOrBelow)(const double* x, std::int32_t from, std::int32_t to, double bound);
    // The same with x[i] < bound, or x[i] not NaN when bound is NaN: exactly the
    // entries that come before an entry of value bound at an earlier position.
    std::int32_t (*strictlyBelow)(const double* x, std::int32_t from, std::int32_t to, double bound);
    // atOrBelow and strictlyBelow against a bound per index, bound[i].
    std::int32_t (*atOrBelowEach)(const double* x, const double* bound, std::int32_t from, std::int32_t to);
    std::int32_t (*strictlyBelowEach)(const double* x, const double* bound, std::int32_t from, std::int32_t to);
};

// The scanners of the widest version at or below the given level.
const Scanners& scanners(cpu::Level level);

// The scanners the kernels run: those of cpu::level().
inline const Scanners& scanners() { return scanners(cpu::level()); }

}  // namespace scan
}  // namespace linkseg

#endif
