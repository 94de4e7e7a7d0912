// summax_avx.cpp -- the AVX variant of the sum-of-maxima products, four doubles a
// vector. Compiled with -mavx (no FMA: nothing here multiplies, and contraction
// is off project-wide); called only after the processor is found to support AVX.
#include "elementwise/summax_tiles.h"
#include "elementwise/summax_variants.h"

#include <immintrin.h>

namespace linkseg {

namespace {
struct AvxOps {
    using V = __m256d;
    static constexpr int W = 4;
    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    static V set1(double x) { return _mm256_set1_pd(x); }
    static V zero() { return _mm256_setzero_pd(); }
    static V add(V s, V t) { return _mm256_add_pd(s, t); }
    // a > b ? a : b; see the baseline variant for why a tie of zeros cannot matter.
    static V peak(V a, V b) { return _mm256_max_pd(a, b); }
    // a when a - b >= eps (false for a NaN difference), else b. Written with bit
    // masks: GCC 12 turns a blendv of a comparison into per-lane branches.
    static V margin(V a, V b, V eps) {
        const V take = _mm256_cmp_pd(_mm256_sub_pd(a, b), eps, _CMP_GE_OQ);
        return _mm256_or_pd(_mm256_and_pd(take, a), _mm256_andnot_pd(take, b));
    }
};
constexpr Blocking kAvxBlocking{128, 256};
}  // namespace

namespace summax {
void productAvx(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<AvxOps, 2, 6, false>(A, B, C, n, kAvxBlocking);
}
void productUpperAvx(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<AvxOps, 2, 4, true>(A, B, C, n, kAvxBlocking);
}
}  // namespace summax

}  // namespace linkseg
