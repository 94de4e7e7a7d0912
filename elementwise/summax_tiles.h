// SPDX-License-Identifier: BSD-3-Clause
// summax_tiles.h -- the sum-of-maxima products, register-blocked and generic over a
// vector type. Included once by the source file of each instruction-set variant,
// which first defines LINKSEG_TILES_TARGET as its target attribute (empty for the
// plain variant): every function here carries it, so the tiles are compiled for
// the variant's set and inline its vector operations. Everything here has internal
// linkage, so code built for a wider set never stands in for a caller built for a
// narrower one.
//
// A tile of the result, RV vectors of rows by Q columns, lives in registers while k
// runs over a block of the sum: each k loads the tile's rows of column k of A and
// broadcasts B(k, j) for each column j. Vector lanes are different elements (i, j),
// never different k, so every element still receives its terms one at a time in
// increasing k, starting from +0; blocking k only parks a partial sum in C and
// picks it up again. The arithmetic of each element is the literal loop's.
#ifndef LINKSEG_SUMMAX_TILES_H
#define LINKSEG_SUMMAX_TILES_H

#include <cstddef>
#include <cstdint>

#ifndef LINKSEG_TILES_TARGET
#error "define LINKSEG_TILES_TARGET (the variant's target attribute) before including summax_tiles.h"
#endif

namespace linkseg {
namespace {

// One double at a time: the rows left over after the last full vector.
struct ScalarOps {
    using V = double;
    static constexpr int W = 1;
    static V load(const double* p) { return *p; }
    static void store(double* p, V v) { *p = v; }
    static V set1(double x) { return x; }
    static V zero() { return 0.0; }
    static V add(V s, V t) { return s + t; }
    static V peak(V a, V b) { return (a >= b) ? a : b; }
    static V margin(V a, V b, V eps) { return (a - b >= eps) ? a : b; }
};

// The margin of the upper-triangle product.
constexpr double kMargin = 1e-8;

// Sums over k0 <= k < k1 for the tile of rows i0 ... i0 + RV*W - 1 and columns
// j0 ... j0 + Q - 1. With k0 == 0 the sums start at +0, else from C. Upper: only
// elements with i < j are stored (the others are computed and dropped).
template <class T, int RV, int Q, bool Upper>
LINKSEG_TILES_TARGET inline void sumTile(const double* A, const double* B, double* C, std::ptrdiff_t n,
                                         std::ptrdiff_t i0, std::ptrdiff_t j0, std::ptrdiff_t k0, std::ptrdiff_t k1) {
    using V = typename T::V;
    constexpr int W = T::W;
    V acc[RV][Q];
    double* c0 = C + i0 + j0 * n;
#pragma GCC unroll 16
    for (int q = 0; q < Q; ++q)
#pragma GCC unroll 16
        for (int r = 0; r < RV; ++r) acc[r][q] = (k0 == 0) ? T::zero() : T::load(c0 + r * W + q * n);

    const V eps = T::set1(kMargin);
    const double* a = A + i0 + k0 * n;
    const double* b = B + k0 + j0 * n;
    for (std::ptrdiff_t k = k0; k < k1; ++k, a += n, ++b) {
        V av[RV];
#pragma GCC unroll 16
        for (int r = 0; r < RV; ++r) av[r] = T::load(a + r * W);
#pragma GCC unroll 16
        for (int q = 0; q < Q; ++q) {
            const V bv = T::set1(b[q * n]);
#pragma GCC unroll 16
            for (int r = 0; r < RV; ++r)
                acc[r][q] = T::add(acc[r][q], Upper ? T::margin(av[r], bv, eps) : T::peak(av[r], bv));
        }
    }
    (void)eps;

    if (!Upper || i0 + RV * W <= j0) {
#pragma GCC unroll 16
        for (int q = 0; q < Q; ++q)
#pragma GCC unroll 16
            for (int r = 0; r < RV; ++r) T::store(c0 + r * W + q * n, acc[r][q]);
        return;
    }
    // A tile on the diagonal: keep only i < j.
    for (int q = 0; q < Q; ++q) {
        double col[RV * W];
        for (int r = 0; r < RV; ++r) T::store(col + r * W, acc[r][q]);
        for (std::ptrdiff_t e = 0; e < RV * W && i0 + e < j0 + q; ++e) c0[e + q * n] = col[e];
    }
}

// The tile for the qn (1 ... Q) columns left at j0.
template <class T, int RV, int Q, bool Upper>
LINKSEG_TILES_TARGET inline void sumTileCols(int qn, const double* A, const double* B, double* C,
                                             std::ptrdiff_t n, std::ptrdiff_t i0, std::ptrdiff_t j0,
                                             std::ptrdiff_t k0, std::ptrdiff_t k1) {
    if constexpr (Q > 0) {
        if (qn == Q) sumTile<T, RV, Q, Upper>(A, B, C, n, i0, j0, k0, k1);
        else sumTileCols<T, RV, Q - 1, Upper>(qn, A, B, C, n, i0, j0, k0, k1);
    }
}

// Block sizes: KC terms of each sum per pass, over MC rows of the result, so that
// the rows of A in use stay in the core's cache while the columns of B stream by.
struct Blocking {
    std::ptrdiff_t kc, mc;
};

// The whole product (Upper false) or its strict upper triangle (Upper true, the
// rest set to 0), with tiles of RV vectors of T by Q columns.
template <class T, int RV, int Q, bool Upper>
LINKSEG_TILES_TARGET void sumMaxTiled(const double* A, const double* B, double* C, std::int32_t n32, Blocking blk) {
    const std::ptrdiff_t n = n32;
    constexpr std::ptrdiff_t W = T::W, R = RV * W;
    if (Upper)
        for (std::ptrdiff_t e = 0; e < n * n; ++e) C[e] = 0.0;
    const std::ptrdiff_t mc = (blk.mc / R > 0 ? blk.mc / R : 1) * R;
    for (std::ptrdiff_t k0 = 0; k0 < n; k0 += blk.kc) {
        const std::ptrdiff_t k1 = (n - k0 < blk.kc) ? n : k0 + blk.kc;
        for (std::ptrdiff_t ib = 0; ib < n; ib += mc) {
            const std::ptrdiff_t ie = (n - ib < mc) ? n : ib + mc;
            for (std::ptrdiff_t j0 = 0; j0 < n; j0 += Q) {
                const int qn = static_cast<int>((n - j0 < Q) ? n - j0 : Q);
                // Upper: rows from j0 + qn - 1 on have no element left of the diagonal.
                const std::ptrdiff_t iend = (Upper && j0 + qn - 1 < ie) ? j0 + qn - 1 : ie;
                std::ptrdiff_t i0 = ib;
                for (; i0 < iend && i0 + R <= ie; i0 += R) sumTileCols<T, RV, Q, Upper>(qn, A, B, C, n, i0, j0, k0, k1);
                for (; i0 < iend && i0 + W <= ie; i0 += W) sumTileCols<T, 1, Q, Upper>(qn, A, B, C, n, i0, j0, k0, k1);
                for (; i0 < iend; ++i0) sumTileCols<ScalarOps, 1, Q, Upper>(qn, A, B, C, n, i0, j0, k0, k1);
            }
        }
    }
}

}  // namespace
}  // namespace linkseg

#endif
