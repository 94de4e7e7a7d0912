// SPDX-License-Identifier: BSD-3-Clause
// views.h -- the plain views gateways hand to kernels. Host-neutral: no host
// types, just data pointers and 32-bit signed counts.
#ifndef LINKSEG_VIEWS_H
#define LINKSEG_VIEWS_H

#include <cstddef>
#include <cstdint>

namespace linkseg {

// The double that marks table entries holding no score; searches start from its negation.
constexpr double kUnscored = -1e10;

// m-by-n doubles, column-major: (i, j) at i + j*m. pi is null for real data.
struct FullMatrix {
    const double* pr;
    const double* pi;
    std::int32_t m;
    std::int32_t n;
};

// Compressed-column m-by-n matrix. Column starts and row indices are the host's
// index words (64-bit on 64-bit hosts); the gateway has checked that every value
// a kernel reads fits a 32-bit signed count.
struct SparseMatrix {
    const double* pr;
    const double* pi;
    const std::size_t* ir;
    const std::size_t* jc;
    std::int32_t m;
    std::int32_t n;
    std::int32_t nzmax;
};

// Neighbour lists of an image of npix pixels: pairStart[p] ... pairStart[p+1]-1
// index the zero-based partners of pixel p in pairIdx.
struct IndexPair {
    const std::uint32_t* pairIdx;
    const std::uint32_t* pairStart;
    std::int32_t npix;
};

}  // namespace linkseg

#endif
