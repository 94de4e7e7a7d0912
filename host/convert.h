// SPDX-License-Identifier: BSD-3-Clause
// convert.h -- the toolkit's two conversion rules for numbers that arrive in
// doubles, made total. Host-neutral: kernels and gateways both use it.
//
//   one-based index:  x - 0.5, truncated toward zero   (1 -> 0, 2.4 -> 1, 2.5 -> 2)
//   count/size/rank:  x + 0.5, truncated toward zero   (2.4 -> 2, 2.5 -> 3)
//   plain truncation: x, truncated toward zero          (image sizes, codes)
//
// A float-to-int conversion of NaN, +-Inf or an out-of-range value is undefined in
// C++, so none reaches one: the wide forms return a 64-bit value that is exact for
// every double whose result lies within +-2^62, saturate beyond, and give kNaNWide
// for NaN. A gateway compares the wide value with its range and refuses what does
// not fit; in range it equals the 32-bit truncation the rules describe.
#ifndef LINKSEG_CONVERT_H
#define LINKSEG_CONVERT_H

#include <cstdint>
#include <limits>

namespace linkseg {

constexpr std::int64_t kNaNWide = std::numeric_limits<std::int64_t>::min();
constexpr double kWideLimit = 4611686018427387904.0;  // 2^62

// Truncate toward zero into 64 bits: NaN -> kNaNWide, beyond +-2^62 saturated.
inline std::int64_t truncateWide(double x) {
    if (!(x == x)) return kNaNWide;
    if (x >= kWideLimit) return static_cast<std::int64_t>(kWideLimit);
    if (x <= -kWideLimit) return -static_cast<std::int64_t>(kWideLimit);
    return static_cast<std::int64_t>(x);
}

// Zero-based index of a one-based number x.
inline std::int64_t indexFromOneBasedWide(double x) { return truncateWide(x - 0.5); }

// Count, size or rank held in x, rounded half up for positive values.
inline std::int64_t countFromDoubleWide(double x) { return truncateWide(x + 0.5); }

inline bool fitsInt32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// 32-bit forms for kernels, whose inputs the gateway has already checked: NaN and
// values below the range give INT32_MIN, values above give INT32_MAX, so even an
// unchecked value converts without undefined behaviour.
inline std::int32_t saturate32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}
inline std::int32_t indexFromOneBased(double x) { return saturate32(indexFromOneBasedWide(x)); }
inline std::int32_t countFromDouble(double x) { return saturate32(countFromDoubleWide(x)); }

}  // namespace linkseg

#endif
