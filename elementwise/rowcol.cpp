// SPDX-License-Identifier: BSD-3-Clause
// rowcol.cpp -- the row and column operators. One streaming pass: the column's
// row entry is read once, X and Y are walked in memory order two doubles at a
// time with SSE2 (the baseline of x86-64, and what the 32-bit build is compiled
// for), so both builds run the same double operations and agree bit for bit.
#include "elementwise/rowcol.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkseg {

namespace {

struct Add {
    static double apply(double a, double b) { return a + b; }
#if defined(__SSE2__)
    static __m128d apply(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
#endif
};

struct Multiply {
    static double apply(double a, double b) { return a * b; }
#if defined(__SSE2__)
    static __m128d apply(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
#endif
};

// Y(j, i) = Op(Op(vrow[i], X(j, i)), vcol[j]), column after column. (Plain stores:
// non-temporal ones measured slower than a cached copy on large results.)
template <class Op>
void applyRowCol(const double* X, const double* vrow, const double* vcol, double* Y, std::int32_t m32,
                 std::int32_t n32) {
    const std::ptrdiff_t m = m32, n = n32;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double r = vrow[i];
        const double* x = X + i * m;
        double* y = Y + i * m;
        std::ptrdiff_t j = 0;
#if defined(__SSE2__)
        const __m128d rv = _mm_set1_pd(r);
        for (; j + 2 <= m; j += 2)
            _mm_storeu_pd(y + j, Op::apply(Op::apply(rv, _mm_loadu_pd(x + j)), _mm_loadu_pd(vcol + j)));
#endif
        for (; j < m; ++j) y[j] = Op::apply(Op::apply(r, x[j]), vcol[j]);
    }
}

}  // namespace

void addRowCol(const double* X, const double* vrow, const double* vcol, double* Y, std::int32_t m,
               std::int32_t n) {
    applyRowCol<Add>(X, vrow, vcol, Y, m, n);
}

void multiplyRowCol(const double* X, const double* vrow, const double* vcol, double* Y, std::int32_t m,
                    std::int32_t n) {
    applyRowCol<Multiply>(X, vrow, vcol, Y, m, n);
}

}  // namespace linkseg
