// SPDX-License-Identifier: BSD-3-Clause
// linewise_cases.h -- deterministic inputs for linewise_apply and a checksum of
// result bits, shared by the 64-bit gateway test and the 32-bit test: both builds
// must produce the same checksum, and the 64-bit test also checks each result
// against the literal kernels.
#ifndef LINKSEG_TESTS_ELEMENTWISE_LINEWISE_CASES_H
#define LINKSEG_TESTS_ELEMENTWISE_LINEWISE_CASES_H

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace linewisecases {

// splitmix64: the same stream on every platform.
inline std::uint64_t next(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A double built from bits: mostly moderate magnitudes with full mantissas (last-bit
// rounding), some near the ends of the range (intermediates that overflow or
// underflow), and the special values.
inline double value(std::uint64_t& s) {
    const std::uint64_t r = next(s);
    switch (r % 16) {
    case 0: return 0.0;
    case 1: return -0.0;
    case 2: return std::numeric_limits<double>::quiet_NaN();
    case 3: return (r & 16) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    default: break;
    }
    const std::uint64_t sign = (r >> 63) << 63;
    const std::uint64_t mant = next(s) & ((1ull << 52) - 1);
    std::uint64_t exp;
    if (r % 16 < 6) exp = (r >> 8) % 2047;          // anywhere, subnormals included
    else exp = 1023 - 40 + (r >> 8) % 81;           // 2^-40 ... 2^40
    const std::uint64_t bits = sign | (exp << 52) | mant;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Case {
    std::int32_t m, n;
    std::vector<double> X, vrow, vcol;
};

inline std::vector<Case> cases() {
    const std::int32_t shapes[][2] = {{1, 1}, {3, 5}, {7, 2}, {17, 4}, {64, 33}, {5, 0}, {0, 6}, {0, 0}};
    std::uint64_t s = 20240607;
    std::vector<Case> out;
    for (const auto& sh : shapes) {
        Case c;
        c.m = sh[0];
        c.n = sh[1];
        for (std::int32_t e = 0; e < c.m * c.n; ++e) c.X.push_back(value(s));
        for (std::int32_t e = 0; e < c.n; ++e) c.vrow.push_back(value(s));
        for (std::int32_t e = 0; e < c.m; ++e) c.vcol.push_back(value(s));
        out.push_back(c);
    }
    return out;
}

// FNV-1a over the bits of each value; every NaN counts as the same value.
inline std::uint64_t fold(std::uint64_t h, double v) {
    std::uint64_t bits;
    if (v != v) bits = 0x7FF8000000000000ull;
    else std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 8; ++b) {
        h ^= (bits >> (8 * b)) & 0xFF;
        h *= 0x100000001B3ull;
    }
    return h;
}
constexpr std::uint64_t kFoldStart = 0xCBF29CE484222325ull;

}  // namespace linewisecases

#endif
