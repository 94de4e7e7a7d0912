// scan.h -- the inner searches of the search kernels, each finding the next
// index in a range whose entry may change a running result, in versions for the
// instruction sets the machine offers (picked once, at run time; the baseline
// version runs everywhere). Every version returns the same index: the vector
// versions only skip, in whole blocks, entries that cannot qualify. Internal to
// search_kernels.
#ifndef LINKSEG_SEARCH_SCAN_H
#define LINKSEG_SEARCH_SCAN_H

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

enum class Level { Baseline, Avx2 };

// The scanners of the widest level this machine runs (or of the level forced).
const Scanners& scanners();

// The best level this machine runs.
Level bestLevel();

// Tests: run the kernels at a level this machine supports (returns false, and
// changes nothing, for one it does not).
bool forceLevel(Level level);

}  // namespace scan
}  // namespace linkseg

#endif
