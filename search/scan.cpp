// SPDX-License-Identifier: BSD-3-Clause
// scan.cpp -- the inner searches of the search kernels: a plain version and an
// AVX2 version that tests blocks of entries at once and hands the first block
// holding a match to the plain loop, so both return the same index. The AVX2
// version is compiled for that target alone (LINKSEG_TARGET_AVX2, a function
// attribute, no global flag) and chosen at run time.
#include "search/scan.h"

#if LINKSEG_CPU_VARIANTS
#include <immintrin.h>
#endif

namespace linkseg {
namespace scan {

namespace {

// ---- the plain versions; their loops define every result ----

std::int32_t belowPlain(const double* x, std::int32_t from, std::int32_t to, double bound) {
    for (std::int32_t i = from; i < to; ++i)
        if (x[i] < bound) return i;
    return to;
}

// The one-based candidate e names row trunc(e - 0.5), kept only within 0 ... n-1:
// trunc(t) >= 0 exactly when t > -1, trunc(t) < n exactly when t < n, and NaN
// fails both, so no out-of-range value is ever converted.
inline bool nearRow(double e, double n, std::int32_t* r) {
    const double t = e - 0.5;
    if (!(t > -1.0 && t < n)) return false;
    *r = static_cast<std::int32_t>(t);
    return true;
}

std::int32_t nearBelowPlain(const double* cand, std::int32_t from, std::int32_t to, const double* col,
                            std::int32_t n, double bound) {
    const double nd = static_cast<double>(n);
    for (std::int32_t k = from; k < to; ++k) {
        std::int32_t r;
        if (nearRow(cand[k], nd, &r) && col[r] < bound) return k;
    }
    return to;
}

std::int32_t atOrBelowPlain(const double* x, std::int32_t from, std::int32_t to, double bound) {
    if (bound != bound) {
        for (std::int32_t i = from; i < to; ++i)
            if (x[i] == x[i]) return i;
        return to;
    }
    for (std::int32_t i = from; i < to; ++i)
        if (x[i] <= bound) return i;
    return to;
}

std::int32_t strictlyBelowPlain(const double* x, std::int32_t from, std::int32_t to, double bound) {
    if (bound != bound) return atOrBelowPlain(x, from, to, bound);
    for (std::int32_t i = from; i < to; ++i)
        if (x[i] < bound) return i;
    return to;
}

std::int32_t atOrBelowEachPlain(const double* x, const double* bound, std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i < to; ++i)
        if (x[i] <= bound[i] || (bound[i] != bound[i] && x[i] == x[i])) return i;
    return to;
}

std::int32_t strictlyBelowEachPlain(const double* x, const double* bound, std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i < to; ++i)
        if (x[i] < bound[i] || (bound[i] != bound[i] && x[i] == x[i])) return i;
    return to;
}

const Scanners kPlain = {belowPlain,         nearBelowPlain,     atOrBelowPlain,
                         strictlyBelowPlain, atOrBelowEachPlain, strictlyBelowEachPlain};

#if LINKSEG_CPU_VARIANTS

// A test of four entries at once: mask(i) has all bits set in lane l when entry
// i + l may match; any set lane sends the block to the plain loop.
struct Below {
    __m256d b;
    const double* x;
    LINKSEG_TARGET_AVX2 __m256d mask(std::int32_t i) const {
        return _mm256_cmp_pd(_mm256_loadu_pd(x + i), b, _CMP_LT_OQ);
    }
};
struct AtOrBelow {
    __m256d b;
    const double* x;
    LINKSEG_TARGET_AVX2 __m256d mask(std::int32_t i) const {
        return _mm256_cmp_pd(_mm256_loadu_pd(x + i), b, _CMP_LE_OQ);
    }
};
struct NotNaN {
    const double* x;
    LINKSEG_TARGET_AVX2 __m256d mask(std::int32_t i) const {
        const __m256d v = _mm256_loadu_pd(x + i);
        return _mm256_cmp_pd(v, v, _CMP_ORD_Q);
    }
};
template <int Predicate>
struct Each {
    const double* x;
    const double* bound;
    LINKSEG_TARGET_AVX2 __m256d mask(std::int32_t i) const {
        const __m256d v = _mm256_loadu_pd(x + i), b = _mm256_loadu_pd(bound + i);
        const __m256d nanBound = _mm256_and_pd(_mm256_cmp_pd(b, b, _CMP_UNORD_Q), _mm256_cmp_pd(v, v, _CMP_ORD_Q));
        return _mm256_or_pd(_mm256_cmp_pd(v, b, Predicate), nanBound);
    }
};

// Skips whole blocks of 16, then of 4, that hold no possible match; returns the
// index where the plain loop is to resume.
template <class Test>
LINKSEG_TARGET_AVX2 std::int32_t skipBlocks(const Test& t, std::int32_t i, std::int32_t to) {
    for (; i + 16 <= to; i += 16) {
        const __m256d m = _mm256_or_pd(_mm256_or_pd(t.mask(i), t.mask(i + 4)),
                                       _mm256_or_pd(t.mask(i + 8), t.mask(i + 12)));
        if (_mm256_movemask_pd(m)) return i;
    }
    for (; i + 4 <= to; i += 4)
        if (_mm256_movemask_pd(t.mask(i))) return i;
    return i;
}

LINKSEG_TARGET_AVX2 std::int32_t belowAvx2(const double* x, std::int32_t from, std::int32_t to, double bound) {
    return belowPlain(x, skipBlocks(Below{_mm256_set1_pd(bound), x}, from, to), to, bound);
}

LINKSEG_TARGET_AVX2 std::int32_t atOrBelowAvx2(const double* x, std::int32_t from, std::int32_t to, double bound) {
    const std::int32_t i = bound != bound ? skipBlocks(NotNaN{x}, from, to)
                                          : skipBlocks(AtOrBelow{_mm256_set1_pd(bound), x}, from, to);
    return atOrBelowPlain(x, i, to, bound);
}

LINKSEG_TARGET_AVX2 std::int32_t strictlyBelowAvx2(const double* x, std::int32_t from, std::int32_t to,
                                                   double bound) {
    const std::int32_t i = bound != bound ? skipBlocks(NotNaN{x}, from, to)
                                          : skipBlocks(Below{_mm256_set1_pd(bound), x}, from, to);
    return strictlyBelowPlain(x, i, to, bound);
}

LINKSEG_TARGET_AVX2 std::int32_t atOrBelowEachAvx2(const double* x, const double* bound, std::int32_t from,
                                                   std::int32_t to) {
    return atOrBelowEachPlain(x, bound, skipBlocks(Each<_CMP_LE_OQ>{x, bound}, from, to), to);
}

LINKSEG_TARGET_AVX2 std::int32_t strictlyBelowEachAvx2(const double* x, const double* bound,
                                                       std::int32_t from, std::int32_t to) {
    return strictlyBelowEachPlain(x, bound, skipBlocks(Each<_CMP_LT_OQ>{x, bound}, from, to), to);
}

// Four candidates at a time: converted and range-checked together; the table
// entries of those in range read one by one (a gather is slower here) and
// compared with the bound together.
LINKSEG_TARGET_AVX2 std::int32_t nearBelowAvx2(const double* cand, std::int32_t from, std::int32_t to,
                                               const double* col, std::int32_t n, double bound) {
    const __m256d half = _mm256_set1_pd(0.5), low = _mm256_set1_pd(-1.0);
    const __m256d high = _mm256_set1_pd(static_cast<double>(n)), b = _mm256_set1_pd(bound);
    alignas(16) std::int32_t r[4];
    std::int32_t k = from;
    for (; k + 4 <= to; k += 4) {
        const __m256d t = _mm256_sub_pd(_mm256_loadu_pd(cand + k), half);
        const __m256d valid = _mm256_and_pd(_mm256_cmp_pd(t, low, _CMP_GT_OQ), _mm256_cmp_pd(t, high, _CMP_LT_OQ));
        // Lanes out of range convert 0 and read col[0] (n >= 1 whenever a column
        // is scanned); the mask drops them.
        _mm_store_si128(reinterpret_cast<__m128i*>(r), _mm256_cvttpd_epi32(_mm256_and_pd(t, valid)));
        const __m256d v = _mm256_set_pd(col[r[3]], col[r[2]], col[r[1]], col[r[0]]);
        if (_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(v, b, _CMP_LT_OQ), valid))) break;
    }
    return nearBelowPlain(cand, k, to, col, n, bound);
}

const Scanners kAvx2 = {belowAvx2,         nearBelowAvx2,     atOrBelowAvx2,
                        strictlyBelowAvx2, atOrBelowEachAvx2, strictlyBelowEachAvx2};

#endif

}  // namespace

const Scanners& scanners(cpu::Level level) {
#if LINKSEG_CPU_VARIANTS
    if (level >= cpu::Level::Avx2) return kAvx2;
#endif
    (void)level;
    return kPlain;
}

}  // namespace scan
}  // namespace linkseg
