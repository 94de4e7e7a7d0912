// bits.h -- a double's bits, for comparisons bit for bit (support.h) and for the
// writer of the valid-call table, which has no GoogleTest.
// SPDX-License-Identifier: BSD-3-Clause
#ifndef LINKSEG_TESTS_BITS_H
#define LINKSEG_TESTS_BITS_H

#include <cstdint>
#include <cstring>

namespace support {

inline std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace support

#endif
