// SPDX-License-Identifier: BSD-3-Clause
// counts.h -- the products of counts the linkage kernels form, each in a width in
// which it cannot wrap, and the NaN they store.
#ifndef LINKSEG_COUNTS_H
#define LINKSEG_COUNTS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace linkseg {

// The normalising products nA*nA and nA*nB as doubles; exact in 64 bits for any
// 32-bit counts.
inline double productOf(std::int32_t a, std::int32_t b) {
    return static_cast<double>(static_cast<std::int64_t>(a) * b);
}

// Offset of entry (r, c) of a column-major table with nC rows (a score table, or W
// with n rows), in pointer width so that no product wraps.
inline std::size_t cell(std::int32_t r, std::int32_t c, std::int32_t nC) {
    return static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * static_cast<std::size_t>(nC);
}

// Every entry of an nC-by-nC table set to v.
inline void fillAll(double* t, std::int32_t nC, double v) {
    const std::size_t count = static_cast<std::size_t>(nC) * static_cast<std::size_t>(nC);
    std::fill(t, t + count, v);
}

// The one NaN every score a linkage kernel stores is when it is NaN: the quiet
// NaN with the sign bit clear. Which NaN a sum or product of NaNs gives depends
// on the order of its operands (the first one's on x86), and where the order is
// not fixed by the documented loops (the compiler may swap the operands of an
// addition or a product; a vectorised kernel combines its lanes its own way) the
// full and the sparse kernels could give NaNs that differ in sign. Settling every
// NaN at its store makes them give the same bits.
inline double settledNaN(double x) { return x == x ? x : std::numeric_limits<double>::quiet_NaN(); }

}  // namespace linkseg

#endif
