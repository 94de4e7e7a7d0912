// SPDX-License-Identifier: BSD-3-Clause
// search_gateway.h -- what the least-entry gateways share: reading the live size,
// the table check and the slots of their three scalar results.
#ifndef LINKSEG_SEARCH_GATEWAY_H
#define LINKSEG_SEARCH_GATEWAY_H

#include "host/gateway.h"

#include <cstdint>

namespace linkseg {

// The live size: the first element of a full double array, plus 0.5, truncated
// toward zero. Empty arrays, other classes, NaN and values whose rounded result
// does not fit a 32-bit signed integer are refused.
inline std::int32_t liveSize(const Gateway& g, const mxArray* a) {
    const double value = g.firstDouble(a, "live size");
    const std::int64_t n = countFromDoubleWide(value);
    if (n == kNaNWide || !fitsInt32(n))
        g.fail("badLiveSize", "live size must be a number whose rounded value fits a 32-bit integer");
    return static_cast<std::int32_t>(n);
}

// affinityTab: two dimensions, square, at least n rows (compared as signed counts).
inline void requireTable(const Gateway& g, const mxArray* tab, std::int32_t n) {
    if (mxGetNumberOfDimensions(tab) != 2 || mxGetN(tab) != mxGetM(tab) ||
        mxGetM(tab) < static_cast<std::size_t>(n < 0 ? 0 : n))
        g.fail("invalidTable", "affinityTab is not valid!");
}

// The outputs of both least-entry modules: [value, first, second], the two
// indices one-based (putScalars creates only the slots the host provides).
enum LeastOutput { OUT_VALUE = 0, OUT_FIRST, OUT_SECOND, OUT_END };

}  // namespace linkseg

#endif
