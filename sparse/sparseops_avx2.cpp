// SPDX-License-Identifier: BSD-3-Clause
// sparseops_avx2.cpp -- AVX2 variants of the sparse kernels, four values at a time.
//
// Only these functions carry the AVX2 target (LINKSEG_TARGET_AVX2); the library
// itself is compiled for the plain level, and the kernels call in here only when
// they run at level Avx2. Every value goes through the same operations as in the
// plain variant
// (|x| by clearing the sign bit, re*re + im*im as a product, a product and a sum,
// a correctly rounded square root, an ordered comparison, single products), so
// the results are the same bits; no fused multiply-add is used.
//
// Kept entries are compacted four at a time: the keep mask selects a lane
// permutation that moves the kept lanes to the front, and a masked store writes
// exactly those lanes, so nothing is written past the last kept entry.
#include "core/interrupt.h"
#include "sparse/sparseops_variants.h"

#if LINKSEG_SPARSE_AVX2

#include <immintrin.h>

#define LINKSEG_COLUMNS_TARGET LINKSEG_TARGET_AVX2
#include "sparse/sparseops_columns.h"

#include <cmath>
#include <cstring>

namespace linkseg {
namespace sparsevariants {

namespace {
static_assert(sizeof(std::size_t) == 8, "the AVX2 variants handle 64-bit index words");

// For a 4-bit keep mask, the 32-bit lane indices that bring the kept 64-bit lanes
// to the front in order; and, by the number kept, the store mask of the front lanes.
struct Tables {
    alignas(32) std::int32_t compress[16][8];
    alignas(32) std::int64_t front[5][4];
};
constexpr Tables makeTables() {
    Tables t{};
    for (int mask = 0; mask < 16; ++mask) {
        int out = 0;
        for (int lane = 0; lane < 4; ++lane)
            if (mask & (1 << lane)) {
                t.compress[mask][2 * out] = 2 * lane;
                t.compress[mask][2 * out + 1] = 2 * lane + 1;
                ++out;
            }
        for (; out < 4; ++out) {
            t.compress[mask][2 * out] = 0;
            t.compress[mask][2 * out + 1] = 1;
        }
    }
    for (int kept = 0; kept <= 4; ++kept)
        for (int lane = 0; lane < 4; ++lane) t.front[kept][lane] = lane < kept ? -1 : 0;
    return t;
}
constexpr Tables kTables = makeTables();

inline std::int32_t position(std::size_t word) { return static_cast<std::int32_t>(word); }

LINKSEG_TARGET_AVX2 inline __m256d magnitudeReal(__m256d re) {
    const __m256d noSign = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    return _mm256_and_pd(re, noSign);
}
LINKSEG_TARGET_AVX2 inline __m256d magnitudeComplex(__m256d re, __m256d im) {
    const __m256d rr = _mm256_mul_pd(re, re);
    const __m256d ii = _mm256_mul_pd(im, im);
    return _mm256_sqrt_pd(_mm256_add_pd(rr, ii));
}
// Lanes whose magnitude is above thres; false for NaN on either side.
LINKSEG_TARGET_AVX2 inline __m256d above(__m256d magnitude, __m256d thres) {
    return _mm256_cmp_pd(magnitude, thres, _CMP_GT_OQ);
}

LINKSEG_TARGET_AVX2 inline __m256d compressDoubles(__m256d v, __m256i perm) {
    return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), perm));
}

// Appends the kept lanes of one group of four: values (and imaginary parts) and
// their row words; returns the new output position.
LINKSEG_TARGET_AVX2 inline std::size_t appendKept(int mask, __m256d re, const __m256d* im, __m256i rows,
                                                  const SparseOutput& out, std::size_t k) {
    const __m256i perm = _mm256_load_si256(reinterpret_cast<const __m256i*>(kTables.compress[mask]));
    const int kept = __builtin_popcount(static_cast<unsigned>(mask));
    const __m256i front = _mm256_load_si256(reinterpret_cast<const __m256i*>(kTables.front[kept]));
    _mm256_maskstore_pd(out.pr + k, front, compressDoubles(re, perm));
    if (im) _mm256_maskstore_pd(out.pi + k, front, compressDoubles(*im, perm));
    _mm256_maskstore_epi64(reinterpret_cast<long long*>(out.ir + k), front,
                           _mm256_permutevar8x32_epi32(rows, perm));
    return k + static_cast<std::size_t>(kept);
}

inline bool keepOne(const double* pr, const double* pi, std::size_t p, double thres) {
    if (pi) {
        const double sq = pr[p] * pr[p] + pi[p] * pi[p];
        return std::sqrt(sq) > thres;
    }
    return std::fabs(pr[p]) > thres;
}

// Kept entries among positions [from, to): rows are from + offset ... when rowWords
// is null (a full column), else rowWords[p].
LINKSEG_TARGET_AVX2 std::size_t keepRange(const double* pr, const double* pi, std::size_t from, std::size_t to,
                                          const std::size_t* rowWords, std::size_t firstRow, double thres,
                                          const SparseOutput& out, std::size_t k) {
    const __m256d t = _mm256_set1_pd(thres);
    const __m256i step = _mm256_set1_epi64x(4);
    __m256i rows = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(firstRow)), _mm256_setr_epi64x(0, 1, 2, 3));
    std::size_t p = from;
    for (; p + 4 <= to; p += 4) {
        const __m256d re = _mm256_loadu_pd(pr + p);
        int mask;
        __m256d im = _mm256_setzero_pd();
        if (pi) {
            im = _mm256_loadu_pd(pi + p);
            mask = _mm256_movemask_pd(above(magnitudeComplex(re, im), t));
        } else {
            mask = _mm256_movemask_pd(above(magnitudeReal(re), t));
        }
        // No branch on the mask: a group without kept lanes stores nothing, and a
        // mispredicted branch per group would cost more than the store.
        const __m256i r = rowWords ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowWords + p)) : rows;
        k = appendKept(mask, re, pi ? &im : nullptr, r, out, k);
        rows = _mm256_add_epi64(rows, step);
    }
    for (; p < to; ++p)
        if (keepOne(pr, pi, p, thres)) {
            out.pr[k] = pr[p];
            if (pi) out.pi[k] = pi[p];
            out.ir[k] = rowWords ? rowWords[p] : firstRow + (p - from);
            ++k;
        }
    return k;
}
}  // namespace

LINKSEG_TARGET_AVX2 std::int32_t countValuesAvx2(const double* pr, const double* pi, std::int32_t count, double thres) {
    const __m256d t = _mm256_set1_pd(thres);
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Kept lanes are all ones (-1): subtracting them counts per lane.
    __m256i c0 = _mm256_setzero_si256(), c1 = _mm256_setzero_si256();
    std::size_t k = 0;
    if (pi) {
        for (; k + 8 <= n; k += 8) {
            const __m256d a = above(magnitudeComplex(_mm256_loadu_pd(pr + k), _mm256_loadu_pd(pi + k)), t);
            const __m256d b = above(magnitudeComplex(_mm256_loadu_pd(pr + k + 4), _mm256_loadu_pd(pi + k + 4)), t);
            c0 = _mm256_sub_epi64(c0, _mm256_castpd_si256(a));
            c1 = _mm256_sub_epi64(c1, _mm256_castpd_si256(b));
        }
    } else {
        for (; k + 8 <= n; k += 8) {
            const __m256d a = above(magnitudeReal(_mm256_loadu_pd(pr + k)), t);
            const __m256d b = above(magnitudeReal(_mm256_loadu_pd(pr + k + 4)), t);
            c0 = _mm256_sub_epi64(c0, _mm256_castpd_si256(a));
            c1 = _mm256_sub_epi64(c1, _mm256_castpd_si256(b));
        }
    }
    alignas(32) std::int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(c0, c1));
    std::int64_t kept = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; k < n; ++k) kept += keepOne(pr, pi, k, thres);
    return static_cast<std::int32_t>(kept);
}

namespace {
// The AVX2 variant's keep for the column walk of sparseops_columns.h.
struct Avx2Keep {
    const double* pr;
    const double* pi;
    double thres;
    const SparseOutput& out;
    LINKSEG_TARGET_AVX2 std::size_t full(std::size_t from, std::size_t to, std::size_t k) const {
        return keepRange(pr, pi, from, to, nullptr, 0, thres, out, k);
    }
    LINKSEG_TARGET_AVX2 std::size_t listed(std::size_t from, std::size_t to, const std::size_t* ir,
                                           std::size_t k) const {
        return keepRange(pr, pi, from, to, ir, 0, thres, out, k);
    }
};
}  // namespace

LINKSEG_TARGET_AVX2 void fillFullAvx2(const FullMatrix& a, double thres, const SparseOutput& out) {
    fillFullColumns(a, out, Avx2Keep{a.pr, a.pi, thres, out});
}

LINKSEG_TARGET_AVX2 void fillSparseAvx2(const SparseMatrix& a, double thres, const SparseOutput& out) {
    fillSparseColumns(a, out, Avx2Keep{a.pr, a.pi, thres, out});
}

// Scales positions [from, to): row words copied, values (and imaginary parts)
// multiplied by the gathered row factors (when given) and then by f (when scaled).
template <bool kRows, bool kColumn, bool kComplex>
LINKSEG_TARGET_AVX2 inline void scaleRange(const SparseMatrix& s, const double* rowFactors, double f, std::size_t from,
                                           std::size_t to, const SparseOutput& out) {
    const __m256d fv = _mm256_set1_pd(f);
    std::size_t k = from;
    for (; k + 4 <= to; k += 4) {
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.ir + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.ir + k), r);
        __m256d g = fv;
        if (kRows) g = _mm256_i64gather_pd(rowFactors, r, 8);
        __m256d re = _mm256_loadu_pd(s.pr + k);
        if (kRows) re = _mm256_mul_pd(re, g);
        if (kColumn) re = _mm256_mul_pd(re, fv);
        _mm256_storeu_pd(out.pr + k, re);
        if (kComplex) {
            __m256d im = _mm256_loadu_pd(s.pi + k);
            if (kRows) im = _mm256_mul_pd(im, g);
            if (kColumn) im = _mm256_mul_pd(im, fv);
            _mm256_storeu_pd(out.pi + k, im);
        }
    }
    for (; k < to; ++k) {
        const std::size_t r = s.ir[k];
        out.ir[k] = r;
        double re = s.pr[k];
        if (kRows) re = re * rowFactors[position(r)];
        if (kColumn) re = re * f;
        out.pr[k] = re;
        if (kComplex) {
            double im = s.pi[k];
            if (kRows) im = im * rowFactors[position(r)];
            if (kColumn) im = im * f;
            out.pi[k] = im;
        }
    }
}

template <bool kRows, bool kColumns, bool kComplex>
LINKSEG_TARGET_AVX2 void scaleAll(const SparseMatrix& s, const double* rowFactors, const double* colFactors,
                                  const SparseOutput& out) {
    if (!kColumns) {  // no column structure needed: runs over the used positions
        const std::size_t used = s.jc[s.n], step = std::size_t{1} << 18;
        for (std::size_t from = 0; from < used; from += step) {
            pollInterrupt();
            scaleRange<kRows, false, kComplex>(s, rowFactors, 1.0, from, used - from < step ? used : from + step, out);
        }
        return;
    }
    PollEvery poll;
    for (std::int32_t c = 0; c < s.n; ++c) {
        poll.add(s.jc[c + 1] - s.jc[c] + 1);
        scaleRange<kRows, true, kComplex>(s, rowFactors, colFactors[c], s.jc[c], s.jc[c + 1], out);
    }
}

LINKSEG_TARGET_AVX2 void scaleEntriesAvx2(const SparseMatrix& s, const double* rowFactors, const double* colFactors,
                                          const SparseOutput& out) {
    if (s.pi) {
        if (rowFactors && colFactors) scaleAll<true, true, true>(s, rowFactors, colFactors, out);
        else if (rowFactors) scaleAll<true, false, true>(s, rowFactors, colFactors, out);
        else scaleAll<false, true, true>(s, rowFactors, colFactors, out);
    } else {
        if (rowFactors && colFactors) scaleAll<true, true, false>(s, rowFactors, colFactors, out);
        else if (rowFactors) scaleAll<true, false, false>(s, rowFactors, colFactors, out);
        else scaleAll<false, true, false>(s, rowFactors, colFactors, out);
    }
}

}  // namespace sparsevariants
}  // namespace linkseg

#endif
