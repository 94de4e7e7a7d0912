// SPDX-License-Identifier: BSD-3-Clause
// summax_avx2.cpp -- the AVX2 variant of the sum-of-maxima products, four doubles
// a vector (AVX instructions; the level is AVX2, the project's one step above the
// plain code). No FMA: nothing here multiplies, and contraction is off
// project-wide. Called only when the processor runs AVX2.
#include "cpu/dispatch.h"

#if LINKSEG_CPU_VARIANTS

#include <immintrin.h>

#define LINKSEG_TILES_TARGET LINKSEG_TARGET_AVX2
#include "elementwise/summax_tiles.h"
#include "elementwise/summax_variants.h"

namespace linkseg {

namespace {
struct Avx2Ops {
    using V = __m256d;
    static constexpr int W = 4;
    LINKSEG_TARGET_AVX2 static V load(const double* p) { return _mm256_loadu_pd(p); }
    LINKSEG_TARGET_AVX2 static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    LINKSEG_TARGET_AVX2 static V set1(double x) { return _mm256_set1_pd(x); }
    LINKSEG_TARGET_AVX2 static V zero() { return _mm256_setzero_pd(); }
    LINKSEG_TARGET_AVX2 static V add(V s, V t) { return _mm256_add_pd(s, t); }
    // a > b ? a : b; see the plain variant for why a tie of zeros cannot matter.
    LINKSEG_TARGET_AVX2 static V peak(V a, V b) { return _mm256_max_pd(a, b); }
    // a when a - b >= eps (false for a NaN difference), else b. Written with bit
    // masks: GCC 12 turns a blendv of a comparison into per-lane branches.
    LINKSEG_TARGET_AVX2 static V margin(V a, V b, V eps) {
        const V take = _mm256_cmp_pd(_mm256_sub_pd(a, b), eps, _CMP_GE_OQ);
        return _mm256_or_pd(_mm256_and_pd(take, a), _mm256_andnot_pd(take, b));
    }
};
constexpr Blocking kAvx2Blocking{128, 256};
}  // namespace

namespace summax {
LINKSEG_TARGET_AVX2 void productAvx2(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<Avx2Ops, 2, 6, false>(A, B, C, n, kAvx2Blocking);
}
LINKSEG_TARGET_AVX2 void productUpperAvx2(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<Avx2Ops, 2, 4, true>(A, B, C, n, kAvx2Blocking);
}
}  // namespace summax

}  // namespace linkseg

#endif
