// summax.cpp -- the sum-of-maxima products: the baseline variant (SSE2 on x86,
// plain doubles elsewhere) and the dispatch that picks the widest variant the
// processor runs, at run time, so one binary runs on any x86-64 machine.
#include "elementwise/summax.h"
#include "elementwise/summax_tiles.h"
#include "elementwise/summax_variants.h"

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
using BaseOps = Sse2Ops;
#else
using BaseOps = ScalarOps;
#endif

constexpr Blocking kBaseBlocking{128, 256};

}  // namespace

namespace summax {

void productBaseline(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<BaseOps, 2, 6, false>(A, B, C, n, kBaseBlocking);
}
void productUpperBaseline(const double* A, const double* B, double* C, std::int32_t n) {
    sumMaxTiled<BaseOps, 2, 4, true>(A, B, C, n, kBaseBlocking);
}

bool available(Isa isa) {
#if defined(LINKSEG_SUMMAX_AVX) || defined(LINKSEG_SUMMAX_AVX512)
    __builtin_cpu_init();  // idempotent; safe even if called before constructors ran
#endif
    switch (isa) {
    case Isa::Baseline: return true;
#if defined(LINKSEG_SUMMAX_AVX)
    case Isa::Avx: return __builtin_cpu_supports("avx");
#endif
#if defined(LINKSEG_SUMMAX_AVX512)
    case Isa::Avx512: return __builtin_cpu_supports("avx512f");
#endif
    default: return false;
    }
}

const char* name(Isa isa) {
    switch (isa) {
    case Isa::Avx: return "avx";
    case Isa::Avx512: return "avx512f";
    default: return "baseline";
    }
}

void product(Isa isa, const double* A, const double* B, double* C, std::int32_t n) {
    switch (isa) {
#if defined(LINKSEG_SUMMAX_AVX)
    case Isa::Avx: productAvx(A, B, C, n); return;
#endif
#if defined(LINKSEG_SUMMAX_AVX512)
    case Isa::Avx512: productAvx512(A, B, C, n); return;
#endif
    default: productBaseline(A, B, C, n); return;
    }
}

void productUpper(Isa isa, const double* A, const double* B, double* C, std::int32_t n) {
    switch (isa) {
#if defined(LINKSEG_SUMMAX_AVX)
    case Isa::Avx: productUpperAvx(A, B, C, n); return;
#endif
#if defined(LINKSEG_SUMMAX_AVX512)
    case Isa::Avx512: productUpperAvx512(A, B, C, n); return;
#endif
    default: productUpperBaseline(A, B, C, n); return;
    }
}

}  // namespace summax

namespace {
summax::Isa widest() {
    if (summax::available(summax::Isa::Avx512)) return summax::Isa::Avx512;
    if (summax::available(summax::Isa::Avx)) return summax::Isa::Avx;
    return summax::Isa::Baseline;
}
}  // namespace

void sumMaxProduct(const double* A, const double* B, double* C, std::int32_t n) {
    summax::product(widest(), A, B, C, n);
}

void sumMaxProductUpper(const double* A, const double* B, double* C, std::int32_t n) {
    summax::productUpper(widest(), A, B, C, n);
}

}  // namespace linkseg
