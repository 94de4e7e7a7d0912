// SPDX-License-Identifier: BSD-3-Clause
// summax.cpp -- the sum-of-maxima products: the plain variant (SSE2 on x86,
// plain doubles elsewhere) and the dispatch that picks the widest variant the
// processor runs, at run time, so one binary runs on any x86-64 machine.
#include "elementwise/summax.h"
#include "elementwise/summax_variants.h"

#define LINKSEG_TILES_TARGET
#include "elementwise/summax_tiles.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkseg {

namespace {

#if defined(__SSE2__)
struct Sse2Ops {
    using V = __m128d;
    static constexpr int W = 2;
    static V load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, V v) { _mm_storeu_pd(p, v); }
    static V set1(double x) { return _mm_set1_pd(x); }
    static V zero() { return _mm_setzero_pd(); }
    static V add(V s, V t) { return _mm_add_pd(s, t); }
    // MAXPD(a, b) is a > b ? a : b (b when either is NaN). It differs from
    // a >= b ? a : b only on a tie of zeros of opposite signs, and in round-to-
    // nearest (the hosts' mode) a sum that starts at +0 is never -0, so adding
    // either zero leaves the same bits.
    static V peak(V a, V b) { return _mm_max_pd(a, b); }
    // a when a - b >= eps (false for a NaN difference), else b.
    static V margin(V a, V b, V eps) {
        const V take = _mm_cmpge_pd(_mm_sub_pd(a, b), eps);
        return _mm_or_pd(_mm_and_pd(take, a), _mm_andnot_pd(take, b));
    }
};
using PlainOps = Sse2Ops;
#else
using PlainOps = ScalarOps;
#endif

constexpr Blocking kPlainBlocking{128, 256};

}  // namespace

namespace summax {

void productPlain(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<PlainOps, 2, 6, false>(A, B, C, n, kPlainBlocking);
}
void productUpperPlain(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<PlainOps, 2, 4, true>(A, B, C, n, kPlainBlocking);
}

void product(cpu::Level level, const double* A, const double* B, double* C, std::int32_t n) {
#if LINKSEG_CPU_VARIANTS
    if (level >= cpu::Level::Avx512) return productAvx512(A, B, C, n);
    if (level >= cpu::Level::Avx2) return productAvx2(A, B, C, n);
#endif
    (void)level;
    productPlain(A, B, C, n);
}

void productUpper(cpu::Level level, const double* A, const double* B, double* C, std::int32_t n) {
#if LINKSEG_CPU_VARIANTS
    if (level >= cpu::Level::Avx512) return productUpperAvx512(A, B, C, n);
    if (level >= cpu::Level::Avx2) return productUpperAvx2(A, B, C, n);
#endif
    (void)level;
    productUpperPlain(A, B, C, n);
}

}  // namespace summax

void sumMaxProduct(const double* A, const double* B, double* C, std::int32_t n) {
    summax::product(cpu::level(), A, B, C, n);
}

void sumMaxProductUpper(const double* A, const double* B, double* C, std::int32_t n) {
    summax::productUpper(cpu::level(), A, B, C, n);
}

}  // namespace linkseg
