// knn.cpp -- exact k nearest neighbours: a kd-tree for few coordinates, blocked
// brute force for many (see knn.h for the distance and the order).
// SPDX-License-Identifier: BSD-3-Clause
//
// Both methods compute distances in blocks: for a query q and a run of points
// whose coordinate t lies at base[t*stride + j], j = 0 ... count-1, the sums of
// all points are formed side by side, coordinate by coordinate, so every point's
// sum still adds its terms in coordinate order and the blocks vectorise across
// points (across pairs, never across coordinates). The AVX2 and AVX-512 variants
// do the same four or eight points a vector, with separate subtract, multiply and
// add instructions: the same bits as the plain loop. The brute force takes four
// queries per load of a block's coordinates.
//
// Threads (core/threads.h): the tree is built level by level and its queries are
// answered in runs of consecutive queries, each run by one thread; the brute
// force shares its pairs of blocks out in rounds in which no block is in two
// pairs. Every list of neighbours is written by one thread at a time, and the k
// best under (distance, index) do not depend on the order candidates came in, so
// the result is the same bits for every thread count.
#include "search/knn.h"

#include "core/dispatch.h"
#include "core/interrupt.h"
#include "core/progress.h"
#include "core/threads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if LINKSEG_CPU_VARIANTS
#include <immintrin.h>
#endif

namespace linkseg {

namespace {

constexpr std::int32_t kLeafSize = 256;  // most points of a kd-tree leaf, in many coordinates
// The leaf size for d coordinates (measured: with few coordinates the boxes
// prune well and smaller leaves pay; with many, blocks of distances are cheaper
// than more boxes).
inline std::int32_t leafSizeFor(std::int32_t d) { return d <= 3 ? 64 : d <= 8 ? 128 : kLeafSize; }
constexpr std::int32_t kBruteBlock = 256;  // points of one brute-force block
constexpr std::size_t kAlign = 64;
// The trial of the tree: how many queries it answers first, the cost of a node
// visit counted in point distances, and the share of n point distances a query
// may take on the tree before comparing all pairs is expected to be faster.
constexpr std::int32_t kTrialQueries = 64;
constexpr double kNodeCost = 4.0;
constexpr double kTreeShare = 0.7;

inline std::size_t sz(std::int32_t v) { return static_cast<std::size_t>(v); }
inline std::size_t roundUp(std::size_t b) { return (b + kAlign - 1) / kAlign * kAlign; }

// ---- distances of a run of points to one query ----
//
// The points come in blocks of kLanes. acc[j] receives the distance of point j,
// or, once it is clear that the point cannot come within limit, a partial sum
// over its first coordinates that already exceeds limit. A partial sum is a
// prefix of the same rounded sum and every term is at least +0, so it never
// exceeds the full distance: a point given up on lies beyond limit, and one
// within limit gets its exact distance. within[b] receives the bit mask of the
// points of block b whose acc is at most limit (bit p for point b*kLanes + p).

constexpr std::int32_t kLanes = 16;

// The squared distance of point j of a block (coordinate t at base[t*stride + j])
// from q, summed in coordinate order; given up on once it exceeds limit, checked
// every second coordinate (as the vector variants check).
inline double partialSquaredDistance(const double* base, std::size_t stride, std::int32_t j, const double* q,
                                     std::int32_t d, double limit) {
    double s = 0.0;
    for (std::int32_t t = 0; t < d; ++t) {
        const double e = base[sz(t) * stride + sz(j)] - q[t];
        s = s + e * e;
        if ((t & 1) && s > limit) break;
    }
    return s;
}

void distancesPlain(const double* base, std::size_t stride, const double* q, std::int32_t d, std::int32_t count,
                    double limit, double* acc, std::uint32_t* within) {
    for (std::int32_t b = 0; b * kLanes < count; ++b) within[b] = 0;
    for (std::int32_t j = 0; j < count; ++j) {
        const double s = partialSquaredDistance(base, stride, j, q, d, limit);
        acc[j] = s;
        if (s <= limit) within[j / kLanes] |= 1u << (j % kLanes);
    }
}

#if LINKSEG_CPU_VARIANTS
// Sixteen points at a time, four vectors of four; a block is given up on when all
// sixteen partial sums exceed limit, checked every second coordinate.
LINKSEG_TARGET_AVX2 void distancesAvx2(const double* base, std::size_t stride, const double* q, std::int32_t d,
                                       std::int32_t count, double limit, double* acc, std::uint32_t* within) {
    const __m256d lim = _mm256_set1_pd(limit);
    std::int32_t j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
        std::uint32_t mask = 0xFFFF;
        for (std::int32_t t = 0; t < d; ++t) {
            const double* x = base + sz(t) * stride + sz(j);
            const __m256d c = _mm256_set1_pd(q[t]);
            const __m256d e0 = _mm256_sub_pd(_mm256_loadu_pd(x), c);
            const __m256d e1 = _mm256_sub_pd(_mm256_loadu_pd(x + 4), c);
            const __m256d e2 = _mm256_sub_pd(_mm256_loadu_pd(x + 8), c);
            const __m256d e3 = _mm256_sub_pd(_mm256_loadu_pd(x + 12), c);
            s0 = _mm256_add_pd(s0, _mm256_mul_pd(e0, e0));
            s1 = _mm256_add_pd(s1, _mm256_mul_pd(e1, e1));
            s2 = _mm256_add_pd(s2, _mm256_mul_pd(e2, e2));
            s3 = _mm256_add_pd(s3, _mm256_mul_pd(e3, e3));
            if (t & 1) {
                const __m256d near = _mm256_or_pd(
                    _mm256_or_pd(_mm256_cmp_pd(s0, lim, _CMP_LE_OQ), _mm256_cmp_pd(s1, lim, _CMP_LE_OQ)),
                    _mm256_or_pd(_mm256_cmp_pd(s2, lim, _CMP_LE_OQ), _mm256_cmp_pd(s3, lim, _CMP_LE_OQ)));
                if (_mm256_movemask_pd(near) == 0) {
                    mask = 0;
                    break;
                }
            }
        }
        if (mask) {
            mask = static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(s0, lim, _CMP_LE_OQ))) |
                   static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(s1, lim, _CMP_LE_OQ))) << 4 |
                   static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(s2, lim, _CMP_LE_OQ))) << 8 |
                   static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(s3, lim, _CMP_LE_OQ))) << 12;
            _mm256_storeu_pd(acc + j, s0);
            _mm256_storeu_pd(acc + j + 4, s1);
            _mm256_storeu_pd(acc + j + 8, s2);
            _mm256_storeu_pd(acc + j + 12, s3);
        }
        within[j / kLanes] = mask;
    }
    if (j < count) distancesPlain(base + j, stride, q, d, count - j, limit, acc + j, within + j / kLanes);
}
#endif

using Distances = void (*)(const double*, std::size_t, const double*, std::int32_t, std::int32_t, double, double*,
                           std::uint32_t*);
constexpr Distances kPlainDistances = distancesPlain;

// The family's table is its one entry point (core/dispatch.h).
Distances distanceKernel() {
#if LINKSEG_CPU_VARIANTS
    static constexpr Distances kAvx2 = distancesAvx2;
    static constexpr cpu::Variants<Distances> kVariants{&kPlainDistances, &kAvx2, nullptr};
#else
    static constexpr cpu::Variants<Distances> kVariants{&kPlainDistances, nullptr, nullptr};
#endif
    return cpu::widest(kVariants, cpu::level());
}

// ---- distances of a run of points to a group of queries (the brute force) ----
//
// kQueries queries at once, coordinate t of query g at qs[g*d + t], against count
// (at most kBruteBlock) points laid out as above: every point's coordinates are
// loaded once for the whole group, so a vector of points meets four queries per
// load. The limit of the pair (query g, point j) is the larger of limits[g] and
// pointLimits[j] (-Inf where the point's own list does not take the pair: then
// it is the query's limit alone). acc[g*kBruteBlock + j] receives the pair's
// distance, or, when the pair is given up on, a partial sum that exceeds its
// limit; bit p of within[g*kBlockMasks + b] is set when the distance of point
// b*kLanes + p is at most the pair's limit. The vector variants give up on a
// block of kLanes points only when all of its pairs with the group exceed their
// limits; each (query, point) sum still adds its terms in coordinate order, each
// step rounded on its own.

constexpr std::int32_t kQueries = 4;
constexpr std::int32_t kBlockMasks = kBruteBlock / kLanes;

void tilePlain(const double* base, std::size_t stride, const double* qs, std::int32_t d, std::int32_t count,
               const double* limits, const double* pointLimits, double* acc, std::uint32_t* within) {
    for (std::int32_t g = 0; g < kQueries; ++g) {
        const double* q = qs + sz(g) * sz(d);
        double* a = acc + sz(g) * kBruteBlock;
        std::uint32_t* w = within + sz(g) * kBlockMasks;
        for (std::int32_t b = 0; b * kLanes < count; ++b) w[b] = 0;
        for (std::int32_t j = 0; j < count; ++j) {
            const double limit = std::max(limits[g], pointLimits[j]);
            const double s = partialSquaredDistance(base, stride, j, q, d, limit);
            a[j] = s;
            if (s <= limit) w[j / kLanes] |= 1u << (j % kLanes);
        }
    }
}

#if LINKSEG_CPU_VARIANTS
// The points of a tile past the last full group of sixteen, one at a time (as
// the plain tile does them), for the vector tiles.
void tileRest(const double* base, std::size_t stride, const double* qs, std::int32_t d, std::int32_t count,
              std::int32_t full, const double* limits, const double* pointLimits, double* acc, std::uint32_t* within) {
    double a[kQueries * kBruteBlock];
    std::uint32_t w[kQueries * kBlockMasks];
    tilePlain(base + full, stride, qs, d, count - full, limits, pointLimits + full, a, w);
    for (std::int32_t g = 0; g < kQueries; ++g) {
        for (std::int32_t j = 0; j < count - full; ++j) acc[sz(g) * kBruteBlock + sz(full + j)] = a[sz(g) * kBruteBlock + sz(j)];
        within[sz(g) * kBlockMasks + sz(full / kLanes)] = w[sz(g) * kBlockMasks];
    }
}

// Two queries a pass, sixteen points (four vectors) each: eight sums in registers.
LINKSEG_TARGET_AVX2 void tileAvx2(const double* base, std::size_t stride, const double* qs, std::int32_t d,
                                  std::int32_t count, const double* limits, const double* pointLimits, double* acc,
                                  std::uint32_t* within) {
    const std::int32_t full = count / kLanes * kLanes;
    for (std::int32_t g = 0; g < kQueries; g += 2) {
        const double* qa = qs + sz(g) * sz(d);
        const double* qb = qa + d;
        double* accA = acc + sz(g) * kBruteBlock;
        double* accB = accA + kBruteBlock;
        std::uint32_t* wA = within + sz(g) * kBlockMasks;
        std::uint32_t* wB = wA + kBlockMasks;
        const __m256d la = _mm256_set1_pd(limits[g]), lb = _mm256_set1_pd(limits[g + 1]);
        for (std::int32_t j = 0; j < full; j += kLanes) {
            alignas(32) double lim[2 * kLanes];  // the pairs' limits, query a then query b
            for (std::int32_t v = 0; v < kLanes; v += 4) {
                const __m256d lp = _mm256_loadu_pd(pointLimits + j + v);
                _mm256_store_pd(lim + v, _mm256_max_pd(la, lp));
                _mm256_store_pd(lim + kLanes + v, _mm256_max_pd(lb, lp));
            }
            __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
            bool gaveUp = false;
            for (std::int32_t t = 0; t < d; ++t) {
                const double* x = base + sz(t) * stride + sz(j);
                const __m256d x0 = _mm256_loadu_pd(x), x1 = _mm256_loadu_pd(x + 4), x2 = _mm256_loadu_pd(x + 8),
                              x3 = _mm256_loadu_pd(x + 12);
                const __m256d ca = _mm256_set1_pd(qa[t]), cb = _mm256_set1_pd(qb[t]);
                __m256d e;
                e = _mm256_sub_pd(x0, ca); a0 = _mm256_add_pd(a0, _mm256_mul_pd(e, e));
                e = _mm256_sub_pd(x1, ca); a1 = _mm256_add_pd(a1, _mm256_mul_pd(e, e));
                e = _mm256_sub_pd(x2, ca); a2 = _mm256_add_pd(a2, _mm256_mul_pd(e, e));
                e = _mm256_sub_pd(x3, ca); a3 = _mm256_add_pd(a3, _mm256_mul_pd(e, e));
                e = _mm256_sub_pd(x0, cb); b0 = _mm256_add_pd(b0, _mm256_mul_pd(e, e));
                e = _mm256_sub_pd(x1, cb); b1 = _mm256_add_pd(b1, _mm256_mul_pd(e, e));
                e = _mm256_sub_pd(x2, cb); b2 = _mm256_add_pd(b2, _mm256_mul_pd(e, e));
                e = _mm256_sub_pd(x3, cb); b3 = _mm256_add_pd(b3, _mm256_mul_pd(e, e));
                if ((t & 3) == 3) {
                    const __m256d nearA = _mm256_or_pd(
                        _mm256_or_pd(_mm256_cmp_pd(a0, _mm256_load_pd(lim), _CMP_LE_OQ),
                                     _mm256_cmp_pd(a1, _mm256_load_pd(lim + 4), _CMP_LE_OQ)),
                        _mm256_or_pd(_mm256_cmp_pd(a2, _mm256_load_pd(lim + 8), _CMP_LE_OQ),
                                     _mm256_cmp_pd(a3, _mm256_load_pd(lim + 12), _CMP_LE_OQ)));
                    const __m256d nearB = _mm256_or_pd(
                        _mm256_or_pd(_mm256_cmp_pd(b0, _mm256_load_pd(lim + 16), _CMP_LE_OQ),
                                     _mm256_cmp_pd(b1, _mm256_load_pd(lim + 20), _CMP_LE_OQ)),
                        _mm256_or_pd(_mm256_cmp_pd(b2, _mm256_load_pd(lim + 24), _CMP_LE_OQ),
                                     _mm256_cmp_pd(b3, _mm256_load_pd(lim + 28), _CMP_LE_OQ)));
                    if (_mm256_movemask_pd(_mm256_or_pd(nearA, nearB)) == 0) {
                        gaveUp = true;
                        break;
                    }
                }
            }
            if (gaveUp) {
                wA[j / kLanes] = wB[j / kLanes] = 0;
                continue;
            }
            const __m256d s[8] = {a0, a1, a2, a3, b0, b1, b2, b3};
            std::uint32_t mask[2] = {0, 0};
            for (int v = 0; v < 8; ++v) {
                mask[v / 4] |= static_cast<std::uint32_t>(
                                   _mm256_movemask_pd(_mm256_cmp_pd(s[v], _mm256_load_pd(lim + 4 * v), _CMP_LE_OQ)))
                               << (4 * (v % 4));
                _mm256_storeu_pd((v < 4 ? accA : accB) + j + 4 * (v % 4), s[v]);
            }
            wA[j / kLanes] = mask[0];
            wB[j / kLanes] = mask[1];
        }
    }
    if (full < count) tileRest(base, stride, qs, d, count, full, limits, pointLimits, acc, within);
}

// The larger of two limits (never NaN), lane by lane. (A blend: GCC 12 warns on
// its own max intrinsic.)
LINKSEG_TARGET_AVX512 inline __m512d larger512(__m512d a, __m512d b) {
    return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ), a, b);
}

// All four queries a pass, sixteen points (two vectors of eight) each: eight sums.
LINKSEG_TARGET_AVX512 void tileAvx512(const double* base, std::size_t stride, const double* qs, std::int32_t d,
                                      std::int32_t count, const double* limits, const double* pointLimits,
                                      double* acc, std::uint32_t* within) {
    const std::int32_t full = count / kLanes * kLanes;
    const double* q0 = qs;
    const double* q1 = q0 + d;
    const double* q2 = q1 + d;
    const double* q3 = q2 + d;
    const __m512d l0 = _mm512_set1_pd(limits[0]), l1 = _mm512_set1_pd(limits[1]), l2 = _mm512_set1_pd(limits[2]),
                  l3 = _mm512_set1_pd(limits[3]);
    for (std::int32_t j = 0; j < full; j += kLanes) {
        const __m512d p0 = _mm512_loadu_pd(pointLimits + j), p1 = _mm512_loadu_pd(pointLimits + j + 8);
        const __m512d m00 = larger512(l0, p0), m01 = larger512(l0, p1), m10 = larger512(l1, p0),
                      m11 = larger512(l1, p1), m20 = larger512(l2, p0), m21 = larger512(l2, p1),
                      m30 = larger512(l3, p0), m31 = larger512(l3, p1);
        __m512d a0 = _mm512_setzero_pd(), a1 = a0, b0 = a0, b1 = a0, c0 = a0, c1 = a0, e0 = a0, e1 = a0;
        bool gaveUp = false;
        for (std::int32_t t = 0; t < d; ++t) {
            const double* x = base + sz(t) * stride + sz(j);
            const __m512d x0 = _mm512_loadu_pd(x), x1 = _mm512_loadu_pd(x + 8);
            __m512d c, e;
            c = _mm512_set1_pd(q0[t]);
            e = _mm512_sub_pd(x0, c); a0 = _mm512_add_pd(a0, _mm512_mul_pd(e, e));
            e = _mm512_sub_pd(x1, c); a1 = _mm512_add_pd(a1, _mm512_mul_pd(e, e));
            c = _mm512_set1_pd(q1[t]);
            e = _mm512_sub_pd(x0, c); b0 = _mm512_add_pd(b0, _mm512_mul_pd(e, e));
            e = _mm512_sub_pd(x1, c); b1 = _mm512_add_pd(b1, _mm512_mul_pd(e, e));
            c = _mm512_set1_pd(q2[t]);
            e = _mm512_sub_pd(x0, c); c0 = _mm512_add_pd(c0, _mm512_mul_pd(e, e));
            e = _mm512_sub_pd(x1, c); c1 = _mm512_add_pd(c1, _mm512_mul_pd(e, e));
            c = _mm512_set1_pd(q3[t]);
            e = _mm512_sub_pd(x0, c); e0 = _mm512_add_pd(e0, _mm512_mul_pd(e, e));
            e = _mm512_sub_pd(x1, c); e1 = _mm512_add_pd(e1, _mm512_mul_pd(e, e));
            if ((t & 3) == 3) {
                const __mmask8 near = static_cast<__mmask8>(
                    _mm512_cmp_pd_mask(a0, m00, _CMP_LE_OQ) |
                    _mm512_cmp_pd_mask(a1, m01, _CMP_LE_OQ) |
                    _mm512_cmp_pd_mask(b0, m10, _CMP_LE_OQ) |
                    _mm512_cmp_pd_mask(b1, m11, _CMP_LE_OQ) |
                    _mm512_cmp_pd_mask(c0, m20, _CMP_LE_OQ) |
                    _mm512_cmp_pd_mask(c1, m21, _CMP_LE_OQ) |
                    _mm512_cmp_pd_mask(e0, m30, _CMP_LE_OQ) |
                    _mm512_cmp_pd_mask(e1, m31, _CMP_LE_OQ));
                if (near == 0) {
                    gaveUp = true;
                    break;
                }
            }
        }
        const std::int32_t b = j / kLanes;
        if (gaveUp) {
            for (std::int32_t g = 0; g < kQueries; ++g) within[sz(g) * kBlockMasks + sz(b)] = 0;
            continue;
        }
        within[b] = static_cast<std::uint32_t>(_mm512_cmp_pd_mask(a0, m00, _CMP_LE_OQ)) |
                    static_cast<std::uint32_t>(_mm512_cmp_pd_mask(a1, m01, _CMP_LE_OQ)) << 8;
        within[kBlockMasks + b] =
            static_cast<std::uint32_t>(_mm512_cmp_pd_mask(b0, m10, _CMP_LE_OQ)) |
            static_cast<std::uint32_t>(_mm512_cmp_pd_mask(b1, m11, _CMP_LE_OQ)) << 8;
        within[2 * kBlockMasks + b] =
            static_cast<std::uint32_t>(_mm512_cmp_pd_mask(c0, m20, _CMP_LE_OQ)) |
            static_cast<std::uint32_t>(_mm512_cmp_pd_mask(c1, m21, _CMP_LE_OQ)) << 8;
        within[3 * kBlockMasks + b] =
            static_cast<std::uint32_t>(_mm512_cmp_pd_mask(e0, m30, _CMP_LE_OQ)) |
            static_cast<std::uint32_t>(_mm512_cmp_pd_mask(e1, m31, _CMP_LE_OQ)) << 8;
        _mm512_storeu_pd(acc + j, a0);
        _mm512_storeu_pd(acc + j + 8, a1);
        _mm512_storeu_pd(acc + kBruteBlock + j, b0);
        _mm512_storeu_pd(acc + kBruteBlock + j + 8, b1);
        _mm512_storeu_pd(acc + 2 * kBruteBlock + j, c0);
        _mm512_storeu_pd(acc + 2 * kBruteBlock + j + 8, c1);
        _mm512_storeu_pd(acc + 3 * kBruteBlock + j, e0);
        _mm512_storeu_pd(acc + 3 * kBruteBlock + j + 8, e1);
    }
    if (full < count) tileRest(base, stride, qs, d, count, full, limits, pointLimits, acc, within);
}
#endif

using Tile = void (*)(const double*, std::size_t, const double*, std::int32_t, std::int32_t, const double*,
                      const double*, double*, std::uint32_t*);
constexpr Tile kPlainTile = tilePlain;

Tile tileKernel() {
#if LINKSEG_CPU_VARIANTS
    static constexpr Tile kAvx2 = tileAvx2;
    static constexpr Tile kAvx512 = tileAvx512;
    static constexpr cpu::Variants<Tile> kVariants{&kPlainTile, &kAvx2, &kAvx512};
#else
    static constexpr cpu::Variants<Tile> kVariants{&kPlainTile, nullptr, nullptr};
#endif
    return cpu::widest(kVariants, cpu::level());
}

// ---- the k best so far of one query: a max-heap under (distance, index) ----

inline bool before(double da, std::int32_t ia, double db, std::int32_t ib) {
    return da < db || (da == db && ia < ib);
}

struct Best {
    double* dist;        // k
    std::int32_t* index;  // k
    std::int32_t k;
    std::int32_t count;

    bool full() const { return count == k; }
    // No point farther than this can enter (+Inf while not full).
    double limit() const { return count < k ? std::numeric_limits<double>::infinity() : dist[0]; }
    // Whether (v, j) comes before the last of the k best (always, while not full).
    bool admits(double v, std::int32_t j) const { return count < k || before(v, j, dist[0], index[0]); }
    void sink(std::int32_t i, std::int32_t size, double v, std::int32_t j) {
        for (;;) {
            std::int32_t c = 2 * i + 1;
            if (c >= size) break;
            if (c + 1 < size && before(dist[c], index[c], dist[c + 1], index[c + 1])) ++c;
            if (!before(v, j, dist[c], index[c])) break;
            dist[i] = dist[c];
            index[i] = index[c];
            i = c;
        }
        dist[i] = v;
        index[i] = j;
    }
    // Takes (v, j), which admits() accepted.
    void take(double v, std::int32_t j) {
        if (count < k) {
            std::int32_t i = count++;
            while (i > 0) {
                const std::int32_t p = (i - 1) / 2;
                if (!before(dist[p], index[p], v, j)) break;
                dist[i] = dist[p];
                index[i] = index[p];
                i = p;
            }
            dist[i] = v;
            index[i] = j;
        } else {
            sink(0, k, v, j);
        }
    }
    // Writes the k best in order into row i of the n-by-k outputs (D2 only when
    // given, as square roots with roots set); the heap is used up.
    void deliver(std::int32_t i, std::int32_t n, double* D2, double* IDX, bool roots) {
        for (std::int32_t end = count - 1; end > 0; --end) {
            const double v = dist[end];
            const std::int32_t j = index[end];
            dist[end] = dist[0];
            index[end] = index[0];
            sink(0, end, v, j);
        }
        for (std::int32_t r = 0; r < count; ++r) {
            if (D2) D2[sz(i) + sz(r) * sz(n)] = roots ? std::sqrt(dist[r]) : dist[r];
            IDX[sz(i) + sz(r) * sz(n)] = static_cast<double>(index[r]) + 1.0;
        }
    }
};

// ---- kd-tree ----

struct Node {
    std::int32_t begin, end;    // its points: positions begin ... end-1 of the tree order
    std::size_t slot;           // a leaf's coordinates: from points + slot (see Tree::build)
    std::int32_t left, right;   // children, -1 for a leaf
    std::int32_t lowestIndex;   // the lowest point index below it
};

// Every split leaves at least (leaf + 1) / 2 points a side.
std::size_t maxLeaves(std::int32_t n, std::int32_t leaf) { return sz(n) / sz((leaf + 1) / 2) + 1; }
std::size_t maxNodes(std::int32_t n, std::int32_t leaf) { return 2 * maxLeaves(n, leaf) + 1; }
// A leaf's points padded to whole blocks of kLanes.
inline std::int32_t padded(std::int32_t m) { return (m + kLanes - 1) / kLanes * kLanes; }

// Index of the lowest set bit of a non-zero mask.
inline std::int32_t lowestBit(std::uint32_t mask) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(mask);
#else
    std::int32_t b = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++b;
    }
    return b;
#endif
}

struct TreeLayout {
    std::size_t perm, points, nodes, boxes, bestDist, bestIndex, query, total;
};

TreeLayout treeLayout(std::int32_t n, std::int32_t d, std::int32_t k) {
    TreeLayout l;
    const std::int32_t leaf = leafSizeFor(d);
    const std::size_t nodes = maxNodes(n, leaf);
    l.perm = 0;
    l.points = l.perm + roundUp(sz(n) * sizeof(std::int32_t));
    l.nodes = l.points + roundUp((sz(n) + sz(kLanes - 1) * maxLeaves(n, leaf)) * sz(d) * sizeof(double));
    l.boxes = l.nodes + roundUp(nodes * sizeof(Node));
    l.bestDist = l.boxes + roundUp(nodes * 2 * sz(d) * sizeof(double));
    l.bestIndex = l.bestDist + roundUp(sz(k) * sizeof(double));
    l.query = l.bestIndex + roundUp(sz(k) * sizeof(std::int32_t));
    l.total = l.query + roundUp(std::max<std::size_t>(sz(d), 1) * sizeof(double));
    return l;
}

// What one thread needs to answer queries on the tree: its own k best and query
// coordinates, and counts of the work it did.
struct Searcher {
    Best best;
    double* q = nullptr;
    std::int32_t query = 0;
    Distances distances = nullptr;
    std::uint64_t visited = 0, scanned = 0;  // nodes visited, points whose distances were formed
};

class Tree {
public:
    // Builds the tree level by level, the nodes of a level shared among up to
    // `threads` threads (the nodes of one level cover disjoint ranges of the
    // order). A node's place in the node table and its leaves' place in the
    // coordinate table depend on the sizes alone (every split halves its range),
    // so the tree is the same for every thread count.
    Tree(const double* X, std::int32_t n, std::int32_t d, std::int32_t* perm, double* points, Node* nodes,
         double* boxes, int threads)
        : X_(X), n_(n), d_(d), leaf_(leafSizeFor(d)), perm_(perm), points_(points), nodes_(nodes), boxes_(boxes) {
        for (std::int32_t i = 0; i < n; ++i) perm_[i] = i;
        std::vector<Pending> level(1, Pending{0, n, 0, 0}), next;
        // Level by level while a level has fewer nodes than two per thread (each
        // node split on one thread), then every subtree left on one thread.
        while (!level.empty() && level.size() < 2 * sz(threads)) {
            next.assign(2 * level.size(), Pending{0, 0, -1, 0});
            threads::forEachPart(static_cast<std::int64_t>(level.size()), threads, [&](std::int64_t p, int) {
                buildNode(level[static_cast<std::size_t>(p)], &next[2 * static_cast<std::size_t>(p)]);
            });
            level.clear();
            for (const Pending& c : next)
                if (c.id >= 0) level.push_back(c);
        }
        threads::forEachPart(static_cast<std::int64_t>(level.size()), threads,
                             [&](std::int64_t p, int) { buildSubtree(level[static_cast<std::size_t>(p)]); });
    }

    // The k best of point s.query (whose coordinates s.q are given) into s.best.
    void search(Searcher& s) const { visit(0, s); }
    const std::int32_t* order() const { return perm_; }

private:
    // A node still to build: its range, its number, where its leaves' coordinates go.
    struct Pending {
        std::int32_t begin, end, id;
        std::size_t slot;
    };

    double coord(std::int32_t i, std::int32_t t) const { return X_[sz(i) + sz(t) * sz(n_)]; }
    const double* lo(std::int32_t node) const { return boxes_ + sz(node) * 2 * sz(d_); }
    const double* hi(std::int32_t node) const { return lo(node) + d_; }

    // Nodes of a subtree of m points, and coordinates its leaves hold.
    std::int32_t nodesOf(std::int32_t m) const { return m <= leaf_ ? 1 : 1 + nodesOf(m / 2) + nodesOf(m - m / 2); }
    std::size_t slotsOf(std::int32_t m) const {
        return m <= leaf_ ? sz(padded(m)) * sz(d_) : slotsOf(m / 2) + slotsOf(m - m / 2);
    }

    void buildSubtree(const Pending& q) const {
        Pending children[2] = {{0, 0, -1, 0}, {0, 0, -1, 0}};
        buildNode(q, children);
        for (const Pending& c : children)
            if (c.id >= 0) buildSubtree(c);
    }

    // One node: its box and lowest index, then its leaf's coordinates, or the
    // split of its range and its two children (into children[0] and [1]).
    void buildNode(const Pending& q, Pending* children) const {
        const std::int32_t begin = q.begin, end = q.end, id = q.id;
        Node& nd = nodes_[id];
        nd.begin = begin;
        nd.end = end;
        nd.left = nd.right = -1;
        nd.slot = 0;
        double* l = boxes_ + sz(id) * 2 * sz(d_);
        double* h = l + d_;
        std::int32_t lowest = perm_[begin];
        for (std::int32_t p = begin; p < end; ++p) lowest = std::min(lowest, perm_[p]);
        nd.lowestIndex = lowest;
        std::int32_t widest = 0;
        double spread = -1.0;
        for (std::int32_t t = 0; t < d_; ++t) {
            double a = coord(perm_[begin], t), b = a;
            for (std::int32_t p = begin + 1; p < end; ++p) {
                const double v = coord(perm_[p], t);
                a = std::min(a, v);
                b = std::max(b, v);
            }
            l[t] = a;
            h[t] = b;
            if (b - a > spread) {
                spread = b - a;
                widest = t;
            }
        }
        const std::int32_t m = end - begin;
        if (m <= leaf_) {
            // The leaf's coordinates, coordinate by coordinate and padded to whole
            // blocks: coordinate t of its point p at points_[slot + t*padded(m) + p];
            // the padding is never listed.
            const std::int32_t mp = padded(m);
            nd.slot = q.slot;
            double* out = points_ + q.slot;
            for (std::int32_t t = 0; t < d_; ++t) {
                for (std::int32_t p = 0; p < m; ++p) out[sz(t) * sz(mp) + sz(p)] = coord(perm_[begin + p], t);
                for (std::int32_t p = m; p < mp; ++p) out[sz(t) * sz(mp) + sz(p)] = 0.0;
            }
            return;
        }
        // Median of the widest coordinate, equal coordinates by index: points that
        // coincide split by index, so lower indices sit in the left child.
        // Without coordinates every point coincides: the range is in index order already.
        const std::int32_t mid = begin + m / 2;
        if (d_ > 0) {
            const double* x = X_ + sz(widest) * sz(n_);
            std::nth_element(perm_ + begin, perm_ + mid, perm_ + end, [x](std::int32_t a, std::int32_t b) {
                return x[a] < x[b] || (x[a] == x[b] && a < b);
            });
        }
        // The left subtree follows its parent in the node table, the right one
        // follows the left subtree; the same for their leaves' coordinates.
        nd.left = id + 1;
        nd.right = id + 1 + nodesOf(mid - begin);
        children[0] = Pending{begin, mid, nd.left, q.slot};
        children[1] = Pending{mid, end, nd.right, q.slot + slotsOf(mid - begin)};
    }

    // The distance of the query to a node's box, rounded and summed like a point
    // distance: at most the computed distance of any point in the box.
    double bound(std::int32_t node, const double* q) const {
        const double* l = lo(node);
        const double* h = hi(node);
        double s = 0.0;
        for (std::int32_t t = 0; t < d_; ++t) {
            const double c = q[t];
            double e = 0.0;
            if (c < l[t]) e = l[t] - c;
            else if (c > h[t]) e = c - h[t];
            s = s + e * e;
        }
        return s;
    }

    // Whether no point of a node with this bound and lowest index can enter the k best.
    static bool skip(const Best& best, double b, std::int32_t lowest) {
        if (!best.full()) return false;
        return b > best.dist[0] || (b == best.dist[0] && lowest > best.index[0]);
    }

    void visit(std::int32_t id, Searcher& s) const {
        ++s.visited;
        const Node& nd = nodes_[id];
        if (nd.left < 0) {
            scanLeaf(nd, s);
            return;
        }
        std::int32_t a = nd.left, b = nd.right;
        double ba = bound(a, s.q), bb = bound(b, s.q);
        if (before(bb, nodes_[b].lowestIndex, ba, nodes_[a].lowestIndex)) {
            std::swap(a, b);
            std::swap(ba, bb);
        }
        if (!skip(s.best, ba, nodes_[a].lowestIndex)) visit(a, s);
        if (!skip(s.best, bb, nodes_[b].lowestIndex)) visit(b, s);
    }

    void scanLeaf(const Node& nd, Searcher& s) const {
        const std::int32_t m = nd.end - nd.begin, mp = padded(m);
        double acc[kLeafSize + kLanes];
        std::uint32_t within[kLeafSize / kLanes + 1];
        Best& best = s.best;
        s.distances(points_ + nd.slot, sz(mp), s.q, d_, mp, best.limit(), acc, within);
        s.scanned += sz(mp);
        for (std::int32_t b = 0; b * kLanes < m; ++b) {
            std::uint32_t mask = within[b];
            const std::int32_t left = m - b * kLanes;
            if (left < kLanes) mask &= (1u << left) - 1u;
            while (mask) {
                const std::int32_t p = b * kLanes + lowestBit(mask);
                mask &= mask - 1u;
                const std::int32_t j = perm_[nd.begin + p];
                if (j != s.query && best.admits(acc[p], j)) best.take(acc[p], j);
            }
        }
    }

    const double* X_;
    std::int32_t n_, d_, leaf_;
    std::int32_t* perm_;
    double* points_;
    Node* nodes_;
    double* boxes_;
};

// Each thread's own k best and query coordinates (small: k and d elements), kept
// apart from the call's scratch, whose size does not depend on the thread count.
struct ThreadBuffers {
    std::vector<double> dist, query;
    std::vector<std::int32_t> index;
    ThreadBuffers(std::int32_t k, std::int32_t d, std::int32_t queries)
        : dist(sz(k) * sz(queries)), query(std::max<std::size_t>(sz(d), 1) * sz(queries)), index(sz(k) * sz(queries)) {}
};

// Queries of one part of the tree's work (consecutive in tree order).
constexpr std::int32_t kTreePart = 512;
// The share of a tree search's time its build takes before the first query (the
// build is about n*d*log(n), the queries many times that), for its progress line.
constexpr double kTreeBuilt = 0.02;
// The work (point distances formed, times coordinates) below which one more thread
// does not pay for its start: about 0.1 ms of work. Measured on six cores: 200
// points in 3, 10 or 64 coordinates run faster on one thread, 500 faster on several.
constexpr double kWorkPerThread = 1.5e5;

// Whether the tree answered; with trial set it first answers a sample of queries
// and gives up (writing nothing) when their work shows that comparing all pairs
// is cheaper.
bool nearestByTree(const double* X, std::int32_t n, std::int32_t d, std::int32_t k, double* D2, double* IDX,
                   void* scratch, bool trial, int threadsGiven, bool roots) {
    const TreeLayout l = treeLayout(n, d, k);
    unsigned char* base = static_cast<unsigned char*>(scratch);
    // The build: about n*d work a level.
    const int buildThreads = threads::worthStarting(static_cast<double>(n) * std::max(d, 1) * 8, kWorkPerThread,
                                                    threadsGiven);
    const Tree tree(X, n, d, reinterpret_cast<std::int32_t*>(base + l.perm), reinterpret_cast<double*>(base + l.points),
                    reinterpret_cast<Node*>(base + l.nodes), reinterpret_cast<double*>(base + l.boxes), buildThreads);
    const Distances distances = distanceKernel();
    auto answer = [&](Searcher& s, std::int32_t p, bool deliver) {
        const std::int32_t i = tree.order()[p];
        for (std::int32_t t = 0; t < d; ++t) s.q[t] = X[sz(i) + sz(t) * sz(n)];
        s.query = i;
        s.best.count = 0;
        tree.search(s);
        if (deliver) s.best.deliver(i, n, D2, IDX, roots);
    };
    Searcher first{Best{reinterpret_cast<double*>(base + l.bestDist), reinterpret_cast<std::int32_t*>(base + l.bestIndex),
                        k, 0},
                   reinterpret_cast<double*>(base + l.query), 0, distances};
    // The work of a query, from a sample answered first (the same sample with or
    // without the trial, so the thread count depends on the data alone).
    const std::int32_t samples = std::min<std::int32_t>(n, kTrialQueries);
    for (std::int32_t s = 0; s < samples; ++s)
        answer(first, static_cast<std::int32_t>(static_cast<std::int64_t>(s) * n / samples), false);
    const double work = (static_cast<double>(first.scanned) + kNodeCost * static_cast<double>(first.visited)) / samples;
    if (trial && work > kTreeShare * n) return false;
    const int threads = threads::worthStarting(work * std::max(d, 1) * n, kWorkPerThread, threadsGiven);
    // The queries in tree order: consecutive queries lie close, so their searches
    // visit the same nodes while those are still in cache.
    std::vector<ThreadBuffers> buffers;
    for (int w = 1; w < threads; ++w) buffers.emplace_back(k, d, 1);
    // Parts small enough that every thread gets several, so that they end together.
    const std::int32_t size = std::min(kTreePart, std::max<std::int32_t>(16, n / (8 * threads)));
    const std::int64_t parts = (static_cast<std::int64_t>(n) + size - 1) / size;
    progress::span(kTreeBuilt, 1.0, static_cast<std::uint64_t>(n));  // the queries, after the build
    threads::forEachPart(parts, threads, [&](std::int64_t part, int worker) {
        Searcher own{};
        Searcher* s = &first;
        if (worker > 0) {
            ThreadBuffers& b = buffers[sz(worker - 1)];
            own = Searcher{Best{b.dist.data(), b.index.data(), k, 0}, b.query.data(), 0, distances};
            s = &own;
        }
        PollEvery poll;  // a query costs about its scanned points
        const std::int32_t p0 = static_cast<std::int32_t>(part * size);
        const std::int32_t p1 = std::min<std::int32_t>(n, p0 + size);
        for (std::int32_t p = p0; p < p1; ++p) {
            poll.add(sz(kLeafSize) * sz(d) + 1);
            answer(*s, p, true);
        }
        progress::add(static_cast<std::uint64_t>(p1 - p0));
    });
    return true;
}

// ---- brute force ----

struct BruteLayout {
    std::size_t dist, index, count, total;
};

BruteLayout bruteLayout(std::int32_t n, std::int32_t d, std::int32_t k) {
    (void)d;
    BruteLayout l;
    l.dist = 0;
    l.index = l.dist + roundUp(sz(n) * sz(k) * sizeof(double));
    l.count = l.index + roundUp(sz(n) * sz(k) * sizeof(std::int32_t));
    l.total = l.count + roundUp(sz(n) * sizeof(std::int32_t));
    return l;
}

// The brute force compares every pair of points once: the pair's distance is the
// same both ways (e only changes sign), so it is offered to the lists of both
// points. The points fall into blocks of kBruteBlock; each block is compared with
// itself (its rows as queries against its rows as points, offered to the query's
// list alone), and every two blocks once, the first block's rows four at a time
// as queries against the second's as points. So that no two threads ever write
// the same list, the pairs of blocks run in the rounds of a round-robin
// tournament: within a round no block is in two pairs. A list takes its
// candidates in another order than a query-by-query scan would, but the k best
// under (distance, index) do not depend on the order they were met in.
void nearestByBrute(const double* X, std::int32_t n, std::int32_t d, std::int32_t k, double* D2, double* IDX,
                    void* scratch, int threadsGiven, bool roots) {
    const BruteLayout l = bruteLayout(n, d, k);
    unsigned char* base = static_cast<unsigned char*>(scratch);
    double* dist = reinterpret_cast<double*>(base + l.dist);
    std::int32_t* index = reinterpret_cast<std::int32_t*>(base + l.index);
    std::int32_t* count = reinterpret_cast<std::int32_t*>(base + l.count);
    std::fill(count, count + n, 0);
    const Tile tile = tileKernel();
    const int threads =
        threads::worthStarting(0.5 * static_cast<double>(n) * n * std::max(d, 1), kWorkPerThread, threadsGiven);
    auto limitOf = [&](std::int32_t i) { return Best{dist + sz(i) * sz(k), index + sz(i) * sz(k), k, count[i]}.limit(); };
    auto offer = [&](std::int32_t i, double v, std::int32_t j) {
        Best best{dist + sz(i) * sz(k), index + sz(i) * sz(k), k, count[i]};
        if (best.admits(v, j)) {
            best.take(v, j);
            count[i] = best.count;
        }
    };
    // Each thread's query coordinates and the limits of the points of a block.
    std::vector<ThreadBuffers> buffers;
    for (int w = 0; w < threads; ++w) buffers.emplace_back(kBruteBlock, d, kQueries);
    const double none = -std::numeric_limits<double>::infinity();
    // Block I's rows as queries against block J's as points; with both set the
    // distances go to the points' lists as well.
    auto compare = [&](std::int32_t I, std::int32_t J, bool both, int worker) {
        double* qs = buffers[sz(worker)].query.data();
        double* pointLimits = buffers[sz(worker)].dist.data();
        alignas(kAlign) double acc[kQueries * kBruteBlock];
        std::uint32_t within[kQueries * kBlockMasks];
        double limits[kQueries];
        const std::int32_t i0 = I * kBruteBlock, i1 = std::min(n, i0 + kBruteBlock);
        const std::int32_t j0 = J * kBruteBlock, m = std::min(kBruteBlock, n - j0);
        for (std::int32_t p = 0; p < m; ++p) pointLimits[p] = both ? limitOf(j0 + p) : none;
        PollEvery poll;  // a group of queries against a block of points
        for (std::int32_t g0 = i0; g0 < i1; g0 += kQueries) {
            poll.add(sz(m) * sz(d) * kQueries + 1);
            const std::int32_t g1 = std::min(i1, g0 + kQueries);
            // A group short of kQueries repeats its last query (its results unused).
            for (std::int32_t g = 0; g < kQueries; ++g) {
                const std::int32_t i = std::min(g0 + g, g1 - 1);
                for (std::int32_t t = 0; t < d; ++t) qs[sz(g) * sz(d) + sz(t)] = X[sz(i) + sz(t) * sz(n)];
                limits[g] = g0 + g < g1 ? limitOf(i) : none;
            }
            tile(X + j0, sz(n), qs, d, m, limits, pointLimits, acc, within);
            for (std::int32_t i = g0; i < g1; ++i) {
                const std::int32_t g = i - g0;
                const double* a = acc + sz(g) * kBruteBlock;
                const std::uint32_t* w = within + sz(g) * kBlockMasks;
                for (std::int32_t b = 0; b * kLanes < m; ++b) {
                    for (std::uint32_t mask = w[b]; mask; mask &= mask - 1u) {
                        const std::int32_t p = b * kLanes + lowestBit(mask);
                        const std::int32_t j = j0 + p;
                        if (j == i) continue;
                        offer(i, a[p], j);
                        if (both) offer(j, a[p], i);
                    }
                }
            }
        }
    };
    const std::int32_t blocks = (n + kBruteBlock - 1) / kBruteBlock;
    const std::int32_t players = blocks + (blocks & 1);  // a round-robin needs an even count: one block may be a bye
    const std::int32_t pairsPerRound = players / 2;
    std::vector<std::int64_t> ends(1, blocks);
    for (std::int32_t r = 1; r < players; ++r) ends.push_back(ends.back() + pairsPerRound);
    // Progress in blocks compared: a block with itself counts 1, two blocks 2.
    progress::span(0.0, 1.0, static_cast<std::uint64_t>(blocks) * static_cast<std::uint64_t>(blocks));
    threads::forEachPartInRounds(ends, threads, [&](std::int64_t part, int worker) {
        if (part < blocks) {
            compare(static_cast<std::int32_t>(part), static_cast<std::int32_t>(part), false, worker);
            progress::add(1);
            return;
        }
        // Round r of the tournament (circle method): block players-1 stays put,
        // the others turn; pair q of round r.
        const std::int64_t at = part - blocks;
        const std::int32_t r = static_cast<std::int32_t>(at / pairsPerRound);
        const std::int32_t q = static_cast<std::int32_t>(at % pairsPerRound);
        const std::int32_t turn = players - 1;
        std::int32_t a = (r + q) % turn;
        std::int32_t b = q == 0 ? turn : (r - q + turn) % turn;
        if (a > b) std::swap(a, b);
        if (b >= blocks) return;  // the bye
        compare(a, b, true, worker);
        progress::add(2);
    });
    threads::forEachPart(blocks, threads, [&](std::int64_t block, int) {
        const std::int32_t i0 = static_cast<std::int32_t>(block) * kBruteBlock, i1 = std::min(n, i0 + kBruteBlock);
        for (std::int32_t i = i0; i < i1; ++i) {
            Best best{dist + sz(i) * sz(k), index + sz(i) * sz(k), k, count[i]};
            best.deliver(i, n, D2, IDX, roots);
        }
    });
}

}  // namespace

std::size_t knnScratchBytes(std::int32_t n, std::int32_t d, std::int32_t k, KnnMethod method) {
    const std::size_t tree = treeLayout(n, d, k).total, brute = bruteLayout(n, d, k).total;
    switch (method) {
    case KnnMethod::Tree: return tree;
    case KnnMethod::Brute: return brute;
    default: return std::max(tree, brute);  // used one after the other
    }
}

void findNearestNeighbours(const double* X, std::int32_t n, std::int32_t d, std::int32_t k, KnnMethod method,
                           double* D2, double* IDX, void* scratch, int threads, KnnDistances distances) {
    if (threads < 1) threads = threads::threadCount();
    const bool roots = distances == KnnDistances::Euclidean;
    if (method != KnnMethod::Brute &&
        nearestByTree(X, n, d, k, D2, IDX, scratch, method == KnnMethod::Auto, threads, roots))
        return;
    nearestByBrute(X, n, d, k, D2, IDX, scratch, threads, roots);
}

std::int32_t firstZeroRow(const double* X, std::int32_t n, std::int32_t d) {
    // Rows still all zero, coordinate by coordinate (column-major reads).
    std::vector<unsigned char> zero(sz(n), 1);
    for (std::int32_t t = 0; t < d; ++t) {
        const double* x = X + sz(t) * sz(n);
        for (std::int32_t i = 0; i < n; ++i)
            if (x[i] != 0.0) zero[sz(i)] = 0;
    }
    for (std::int32_t i = 0; i < n; ++i)
        if (zero[sz(i)]) return i;
    return -1;
}

void scaleRowsToUnitLength(const double* X, std::int32_t n, std::int32_t d, double* U) {
    PollEvery poll;
    for (std::int32_t i = 0; i < n; ++i) {
        poll.add(3 * sz(d) + 1);
        double m = 0.0;
        for (std::int32_t t = 0; t < d; ++t) m = std::max(m, std::fabs(X[sz(i) + sz(t) * sz(n)]));
        double s = 0.0;
        for (std::int32_t t = 0; t < d; ++t) {
            const double y = X[sz(i) + sz(t) * sz(n)] / m;
            U[sz(i) + sz(t) * sz(n)] = y;
            s = s + y * y;
        }
        const double length = std::sqrt(s);
        for (std::int32_t t = 0; t < d; ++t) U[sz(i) + sz(t) * sz(n)] = U[sz(i) + sz(t) * sz(n)] / length;
    }
}

}  // namespace linkseg
