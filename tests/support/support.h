// SPDX-License-Identifier: BSD-3-Clause
// support.h -- what the GoogleTest programs share: special values, bit-for-bit
// comparison with a named NaN policy, the promises every call through the
// standalone host keeps, and the runner of a module's table of refused calls.
#ifndef LINKSEG_TESTS_SUPPORT_H
#define LINKSEG_TESTS_SUPPORT_H

#include "mxhost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace support {

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

// How two NaNs compare. Kernels promise NaN where the literal loops give NaN, but
// not which NaN (the payload and sign depend on the instructions used), unless the
// test says otherwise.
enum class NaNs {
    AnyMatches,  // a NaN equals any NaN, whatever its sign and payload; a NaN never equals a number
    Strict,      // every value bit for bit, NaNs included
};

inline std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline bool sameBits(double a, double b, NaNs nans) {
    if (nans == NaNs::AnyMatches && (std::isnan(a) || std::isnan(b))) return std::isnan(a) && std::isnan(b);
    return bitsOf(a) == bitsOf(b);
}

// Index of the first element that differs (under the policy), or -1; a length
// that differs counts as a difference at 0.
inline long firstDifference(const std::vector<double>& got, const std::vector<double>& want, NaNs nans) {
    if (got.size() != want.size()) return 0;
    for (std::size_t k = 0; k < got.size(); ++k)
        if (!sameBits(got[k], want[k], nans)) return static_cast<long>(k);
    return -1;
}

inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b, NaNs nans) {
    return firstDifference(a, b, nans) < 0;
}

// The same, for EXPECT_TRUE: says which value differs.
::testing::AssertionResult sameValues(const std::vector<double>& got, const std::vector<double>& want,
                                      NaNs nans);

// A call's common promises: no C++ exception left the module, no slot beyond the
// provided ones was written, the inputs stay as they were, nothing is left behind.
inline void expectCleanCall(const mxhost::CallResult& r) {
    EXPECT_FALSE(r.escapedException);
    EXPECT_FALSE(r.wroteBeyondSlots);
    EXPECT_FALSE(r.modifiedInputs);
    EXPECT_EQ(r.arraysLeftOver, 0u);
}

// The module's name as its identifiers carry it: the file name without its
// directory and extension when the module was loaded from a path.
std::string moduleName(const mxhost::Module& m);

// The mxCalloc blocks a linkage gateway may hold when it refuses a call during or
// after its member check: it writes the checked members, zero-based, into two
// blocks (the cluster views and the vertices) as it checks them, and checks the
// columns of a sparse graph that those members address after that.
inline constexpr long kCheckedMemberBlocks = 2;

// One refused call: its output count and inputs, the reason its identifier
// linkseg:<module>:<reason> ends with, and the exact message; scratchAllowed is
// how many mxCalloc blocks the call may have taken (none, unless the refusal
// comes during or after a check that writes what it checks: kCheckedMemberBlocks).
struct Refusal {
    int nlhs;
    std::vector<const mxArray*> inputs;
    std::string reason;
    std::string message;
    long scratchAllowed = 0;
};

// Runs each refused call against the module: it must end with the exact
// identifier and message, let no C++ exception escape, create nothing, take no
// scratch beyond its scratchAllowed, print nothing and call no host function
// (every check comes before all of these), leave nothing behind, write no slot
// past the provided ones and leave its inputs untouched. Before and after the table the module's valid
// calls (tests/support/valid_calls.h) run and must give the same outputs: a
// refused call leaves the module serving.
void expectRefusals(const mxhost::Module& m, const std::vector<Refusal>& table);

}  // namespace support

#endif
