// SPDX-License-Identifier: BSD-3-Clause
// summax_avx512.cpp -- the AVX-512 variant of the sum-of-maxima products, eight
// doubles a vector (AVX-512F). No FMA is used: nothing here multiplies, and
// contraction is off project-wide. Called only when the processor and operating
// system run AVX-512F.
#include "cpu/dispatch.h"

#if LINKSEG_CPU_VARIANTS

#include <immintrin.h>

#define LINKSEG_TILES_TARGET LINKSEG_TARGET_AVX512
#include "elementwise/summax_tiles.h"
#include "elementwise/summax_variants.h"

namespace linkseg {

namespace {
struct Avx512Ops {
    using V = __m512d;
    static constexpr int W = 8;
    LINKSEG_TARGET_AVX512 static V load(const double* p) { return _mm512_loadu_pd(p); }
    LINKSEG_TARGET_AVX512 static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
    LINKSEG_TARGET_AVX512 static V set1(double x) { return _mm512_set1_pd(x); }
    LINKSEG_TARGET_AVX512 static V zero() { return _mm512_setzero_pd(); }
    LINKSEG_TARGET_AVX512 static V add(V s, V t) { return _mm512_add_pd(s, t); }
    // a > b ? a : b; see the plain variant for why a tie of zeros cannot matter.
    // (The zero-masking form with every lane selected is the plain maximum; it
    // avoids the unmasked intrinsic's undefined pass-through operand.)
    LINKSEG_TARGET_AVX512 static V peak(V a, V b) { return _mm512_maskz_max_pd(static_cast<__mmask8>(0xFF), a, b); }
    LINKSEG_TARGET_AVX512 static V margin(V a, V b, V eps) {
        return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(_mm512_sub_pd(a, b), eps, _CMP_GE_OQ), b, a);
    }
};
constexpr Blocking kAvx512Blocking{128, 256};
}  // namespace

namespace summax {
LINKSEG_TARGET_AVX512 void productAvx512(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<Avx512Ops, 3, 8, false>(A, B, C, n, kAvx512Blocking);
}
LINKSEG_TARGET_AVX512 void productUpperAvx512(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<Avx512Ops, 3, 6, true>(A, B, C, n, kAvx512Blocking);
}
}  // namespace summax

}  // namespace linkseg

#endif
