// SPDX-License-Identifier: BSD-3-Clause
// counts.h -- the products of counts the linkage kernels form, each in a width in
// which it cannot wrap.
#ifndef LINKSEG_COUNTS_H
#define LINKSEG_COUNTS_H

#include <cstddef>
#include <cstdint>

namespace linkseg {

// The normalising products nA*nA and nA*nB as doubles; exact in 64 bits for any
// 32-bit counts.
inline double productOf(std::int32_t a, std::int32_t b) {
    return static_cast<double>(static_cast<std::int64_t>(a) * b);
}

// Offset of entry (r, c) of a column-major table with nC rows, in pointer width.
inline std::size_t cell(std::int32_t r, std::int32_t c, std::int32_t nC) {
    return static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * static_cast<std::size_t>(nC);
}

}  // namespace linkseg

#endif
