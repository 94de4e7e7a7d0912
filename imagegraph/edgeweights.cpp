// SPDX-License-Identifier: BSD-3-Clause
// edgeweights.cpp -- the edge-crossing weight kernels.
#include "imagegraph/edgeweights.h"
#include "core/interrupt.h"
#include "core/threads.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkseg {

namespace {
// The walk along its major axis: major runs from m0 in steps of s for `steps`
// steps; the minor coordinate is ((major - m0) * slope + 0.5) + n0, truncated;
// pixel (major, minor) is at major * majorStride + minor * minorStride. Rows are
// the major axis when the segment is at least as tall as it is wide.
double walkStrongest(const double* mag, const double* phase, std::int32_t j, std::int32_t m0, std::int32_t n0,
                     std::int32_t s, std::int32_t steps, double slope, std::int32_t majorStride,
                     std::int32_t minorStride) {
    double B = 0.0;
    std::int32_t prev = j;
    double prevPhase = phase[j];
    for (std::int32_t t = 1; t <= steps; ++t) {
        const std::int32_t major = m0 + t * s;
        const std::int32_t minor = static_cast<std::int32_t>((static_cast<double>(major - m0) * slope + 0.5) + n0);
        const std::int32_t q = major * majorStride + minor * minorStride;
        const double ph = phase[q];
        if (!(ph == prevPhase)) {
            const double strength = mag[prev] + mag[q];
            if (strength > B) B = strength;
        }
        prev = q;
        prevPhase = ph;
    }
    return B;
}
}  // namespace

double findStrongestCrossing(const double* mag, const double* phase, std::int32_t nr, std::int32_t j,
                             std::int32_t i) {
    const std::int32_t rj = j % nr, cj = j / nr;
    const std::int32_t ri = i % nr, ci = i / nr;
    const double dRow = static_cast<double>(ri - rj);
    const double dCol = static_cast<double>(ci - cj);
    if (std::fabs(dRow) >= std::fabs(dCol))
        return walkStrongest(mag, phase, j, rj, cj, ri >= rj ? 1 : -1, ri >= rj ? ri - rj : rj - ri, dCol / dRow, 1,
                             nr);
    return walkStrongest(mag, phase, j, cj, rj, ci >= cj ? 1 : -1, ci >= cj ? ci - cj : cj - ci, dRow / dCol, nr,
                         1);
}

namespace {
// The walk by table.
//
// Every step of a walk goes to one of the 8 neighbours of the pixel left, and
// what it offers to B (the crossing strength when the phase changes, else
// nothing) depends on that edge alone: mag[a] + mag[b] is mag[b] + mag[a], and B,
// the largest offer above 0, does not depend on the order of the offers. So the
// image is taken in tiles; the offers of all edges within reach of a tile are
// formed once, and the walk from a pixel of the tile is the largest of the
// offers its steps name.
//
// Which edges those are depends on the offset (dr, dc) from j to i alone, but
// for one thing: the minor coordinate entered is the truncation of x + n0, where
// x is formed from the offset and n0 is j's row or column, and the addition can
// round x up across an integer when x lies within a rounding error below one.
// An offset none of whose steps has its fraction within 2^-20 of the next
// integer (an exact integer is fine) enters floor(x) + n0 for every n0 below
// 2^31, and is tabulated (within 8 rows and columns every offset is); the
// others, and offsets beyond kPathRadius, take the plain walk above. Every pixel
// of a walk lies in the rectangle spanned by j and i, so a tabulated walk never
// leaves the image. The tables and buffers of a call take about 85 KB of stack.
constexpr std::int32_t kPathRadius = 8;
constexpr std::int32_t kPathSide = 2 * kPathRadius + 1;
constexpr std::int32_t kPathOffsets = kPathSide * kPathSide;
constexpr std::int32_t kCentre = kPathRadius * kPathSide + kPathRadius;  // the offset (0, 0)

// A tile of kTileRows by kTileCols pixels with a border of kPathRadius pixels;
// the offers of 4 edges per pixel (down, up-right, right, down-right), each kind
// in a plane of its own, column-major.
constexpr std::int32_t kTileRows = 8;  // the unrolled walk below takes 8 rows at once
constexpr std::int32_t kTileCols = 16;
constexpr std::int32_t kPlaneRows = kTileRows + 2 * kPathRadius;
constexpr std::int32_t kPlaneCols = kTileCols + 2 * kPathRadius;
constexpr std::int32_t kPlane = kPlaneRows * kPlaneCols;
constexpr std::int32_t kEdgeKinds = 4;
static_assert(kEdgeKinds * kPlane < 32768, "offer cells must fit the 16-bit table");

struct WalkTable {
    // Step t of the walk of offset o reads the offer at the start pixel's place
    // in plane 0 plus cell[first[o] + t].
    std::int16_t cell[kPathOffsets * kPathRadius];  // |cell| < kEdgeKinds * kPlane
    std::int32_t first[kPathOffsets];
    std::int32_t steps[kPathOffsets];
    bool tabulated[kPathOffsets];
};

inline bool truncatesLikeFloor(double x) {
    const double whole = std::floor(x);
    const double fraction = x - whole;  // exact for these small x
    return fraction == 0.0 || fraction <= 1.0 - 0x1p-20;
}

// The offer cell of the edge from relative pixel (r, c) to its neighbour (r + er, c + ec).
inline std::int32_t edgeCell(std::int32_t r, std::int32_t c, std::int32_t er, std::int32_t ec) {
    if (ec < 0 || (ec == 0 && er < 0)) {  // name the edge from its other end
        r += er;
        c += ec;
        er = -er;
        ec = -ec;
    }
    const std::int32_t kind = ec == 0 ? 0 : er < 0 ? 1 : er == 0 ? 2 : 3;
    return kind * kPlane + c * kPlaneRows + r;
}

void buildWalkTable(WalkTable& table) {
    std::int32_t used = 0;
    for (std::int32_t dc = -kPathRadius; dc <= kPathRadius; ++dc)
        for (std::int32_t dr = -kPathRadius; dr <= kPathRadius; ++dr) {
            const std::int32_t o = (dc + kPathRadius) * kPathSide + (dr + kPathRadius);
            const double dRow = static_cast<double>(dr), dCol = static_cast<double>(dc);
            const bool byRows = std::fabs(dRow) >= std::fabs(dCol);
            const std::int32_t n = byRows ? (dr < 0 ? -dr : dr) : (dc < 0 ? -dc : dc);
            const std::int32_t s = byRows ? (dr >= 0 ? 1 : -1) : (dc >= 0 ? 1 : -1);
            const double slope = n == 0 ? 0.0 : (byRows ? dCol / dRow : dRow / dCol);
            bool exact = true;
            std::int32_t pr = 0, pc = 0;  // the pixel left, relative to j
            for (std::int32_t t = 1; t <= n; ++t) {
                const double x = static_cast<double>(t * s) * slope + 0.5;
                if (!truncatesLikeFloor(x)) exact = false;
                const std::int32_t across = static_cast<std::int32_t>(std::floor(x));
                const std::int32_t qr = byRows ? t * s : across, qc = byRows ? across : t * s;
                table.cell[used + t - 1] = static_cast<std::int16_t>(edgeCell(pr, pc, qr - pr, qc - pc));
                pr = qr;
                pc = qc;
            }
            table.first[o] = used;
            table.steps[o] = n;
            table.tabulated[o] = exact;
            used += n;
        }
}

// The offers of the edges of one tile and its border: rows r0 - kPathRadius ...
// and columns c0 - kPathRadius ... An edge with an end outside the image offers
// nothing (no walk takes it).
void fillOffers(double* planes, const double* mag, const double* phase, std::int32_t nr, std::int32_t nc,
                std::int32_t r0, std::int32_t c0) {
    static const std::int32_t er[kEdgeKinds] = {1, -1, 0, 1}, ec[kEdgeKinds] = {0, 1, 1, 1};
    for (std::int32_t k = 0; k < kEdgeKinds; ++k)
        for (std::int32_t lc = 0; lc < kPlaneCols; ++lc) {
            const std::int32_t c = c0 - kPathRadius + lc, qc = c + ec[k];
            double* column = planes + k * kPlane + lc * kPlaneRows;
            // The plane rows whose edge has both ends in the image: lo ... hi - 1.
            std::int32_t lo = 0, hi = 0;
            if (c >= 0 && qc < nc) {
                const std::int32_t first = (er[k] < 0 ? 1 : 0) - (r0 - kPathRadius);
                const std::int32_t last = nr - (er[k] > 0 ? 1 : 0) - (r0 - kPathRadius);
                lo = first > 0 ? first : 0;
                hi = last < kPlaneRows ? last : kPlaneRows;
                if (hi < lo) hi = lo;
            }
            for (std::int32_t lr = 0; lr < lo; ++lr) column[lr] = 0.0;
            for (std::int32_t lr = hi; lr < kPlaneRows; ++lr) column[lr] = 0.0;
            const std::ptrdiff_t p0 = static_cast<std::ptrdiff_t>(c) * nr + (r0 - kPathRadius);
            const std::ptrdiff_t q0 = static_cast<std::ptrdiff_t>(qc) * nr + (r0 - kPathRadius + er[k]);
            std::int32_t lr = lo;
#if defined(__SSE2__)
            // Lanes whose phases differ (or either is NaN) keep the sum, the others 0.
            for (; lr + 2 <= hi; lr += 2) {
                const __m128d changed = _mm_cmpneq_pd(_mm_loadu_pd(phase + (p0 + lr)), _mm_loadu_pd(phase + (q0 + lr)));
                _mm_storeu_pd(column + lr,
                              _mm_and_pd(changed, _mm_add_pd(_mm_loadu_pd(mag + (p0 + lr)), _mm_loadu_pd(mag + (q0 + lr)))));
            }
#endif
            for (; lr < hi; ++lr)
                column[lr] = !(phase[p0 + lr] == phase[q0 + lr]) ? mag[p0 + lr] + mag[q0 + lr] : 0.0;
        }
}

// exp is a pure function of B here, and B repeats (pairs within one region cross
// nothing, neighbouring pairs often cross the same edge, magnitudes repeat): the
// weights of recent values of B are kept, found by B's bits.
constexpr std::int32_t kMemoBits = 11;  // 32 KB; fewer slots lose many weights to collisions
struct WeightMemo {
    std::uint64_t key[1 << kMemoBits];
    double weight[1 << kMemoBits];
};

inline double weightOf(WeightMemo& memo, double B, double g) {
    std::uint64_t bits;
    std::memcpy(&bits, &B, sizeof bits);
    const std::uint32_t slot = static_cast<std::uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kMemoBits));
    if (memo.key[slot] == bits) return memo.weight[slot];
    const double w = weightOfStrength(B, g);
    memo.key[slot] = bits;
    memo.weight[slot] = w;
    return w;
}

// The offset of a pair as an index of the walk table, or kPathOffsets when the
// pair takes the plain walk. The partner lies dc = floor((rj + d) / nr) columns
// on, formed in doubles from rj + d + 0.5, whose quotient stays clear of the
// integers by 0.5 / nr, far more than its rounding errors for any image below
// 2^31 pixels (truncation is floor here once kPathRadius + 1 is added, for every
// dc the table holds); the decomposition is checked all the same.
inline std::int32_t tableOffset(const WalkTable& walks, std::int32_t d, std::int32_t rj, std::int32_t nr,
                                double perColumn) {
    const std::int64_t down = static_cast<std::int64_t>(rj) + d;
    const std::int64_t dc =
        static_cast<std::int64_t>((static_cast<double>(down) + 0.5) * perColumn + (kPathRadius + 1.0)) -
        (kPathRadius + 1);
    const std::int64_t dr = down - dc * nr - rj;
    if (static_cast<std::uint64_t>(dc + kPathRadius) > 2 * kPathRadius ||
        static_cast<std::uint64_t>(dr + kPathRadius) > 2 * kPathRadius ||
        static_cast<std::uint64_t>(rj + dr) >= static_cast<std::uint64_t>(nr))
        return kPathOffsets;
    const std::int32_t o = static_cast<std::int32_t>((dc + kPathRadius) * kPathSide + (dr + kPathRadius));
    return walks.tabulated[o] ? o : kPathOffsets;
}
// One column of a tile, rows r0 ... rEnd-1 (pixels j0 ... j0 + rEnd-1 - r0), is
// weighed in three phases over the same buffers:
//   listRunOffsets  the row indices of every run, and the table offset of every
//                   pair kept in its value slot; lists the tabulated offsets used
//   walkOffsets     the weight of each listed offset from every row of the column
//   writeWeights    the values, from those weights or the plain walk
struct TileColumn {
    std::int32_t j0, r0, rEnd;
};

// The first pass. A run that repeats an earlier run of the column shifted by as
// many pixels as it lies further on (as gridlinks lists them away from the
// borders) has the same offsets, as long as the lowest row they reach stays in
// the image; it reads them from that run (its root), whose start goes to
// root[rj - r0]. Returns the count of offsets written to offsets (each marked in
// listed).
std::int32_t listRunOffsets(const WalkTable& walks, const IndexPair& pairs, std::int32_t nr, double perColumn,
                            const TileColumn& tc, const SparseOutput& out, std::uint32_t* root, bool* listed,
                            std::int32_t* offsets) {
    const std::uint32_t* const idx = pairs.pairIdx;
    const std::uint32_t* const start = pairs.pairStart;
    const std::uint32_t base = start[0];
    const std::int32_t j0 = tc.j0, r0 = tc.r0, rEnd = tc.rEnd;
    std::int32_t count = 0;
    std::uint32_t rootBegin = 0, rootLength = 0;
    std::int32_t rootRow = 0, rootReach = 0;  // reach: the largest row offset of a tabulated pair
    for (std::int32_t rj = r0; rj < rEnd; ++rj) {
        const std::int32_t j = j0 + (rj - r0);
        out.jc[j] = start[j] - base;
        const std::uint32_t begin = start[j], end = start[j + 1];
        std::size_t* const row = out.ir + (begin - base);
        if (rj > r0 && end - begin == rootLength && rj + rootReach < nr) {
            const std::uint32_t shift = static_cast<std::uint32_t>(rj - rootRow);
            const std::uint32_t* a = idx + begin;
            const std::uint32_t* b = idx + rootBegin;
            std::uint32_t differs = 0, u = 0;
#if defined(__SSE2__) && SIZE_MAX == UINT64_MAX
            const __m128i want = _mm_set1_epi32(static_cast<int>(shift)), zero = _mm_setzero_si128();
            __m128i any = zero;
            for (; u + 4 <= rootLength; u += 4) {
                const __m128i partners = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + u));
                const __m128i rooted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + u));
                any = _mm_or_si128(any, _mm_xor_si128(_mm_sub_epi32(partners, rooted), want));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + u), _mm_unpacklo_epi32(partners, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + u + 2), _mm_unpackhi_epi32(partners, zero));
            }
            differs = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero))) ^ 0xffffu;
#endif
            for (; u < rootLength; ++u) {
                differs |= (a[u] - b[u]) ^ shift;
                row[u] = a[u];
            }
            if (differs == 0) {
                root[rj - r0] = rootBegin;
                continue;
            }
        }
        std::int32_t reach = -kPathRadius;
        double* const code = out.pr + (begin - base);
        for (std::uint32_t u = 0; u < end - begin; ++u) {
            const std::uint32_t i = idx[begin + u];
            const std::int64_t o =
                tableOffset(walks, static_cast<std::int32_t>(i) - j, rj, nr, perColumn);
            row[u] = i;
            std::memcpy(code + u, &o, sizeof o);
            if (o < kPathOffsets) {
                const std::int32_t dr = static_cast<std::int32_t>(o % kPathSide) - kPathRadius;
                reach = dr > reach ? dr : reach;
                if (!listed[o]) {
                    listed[o] = true;
                    offsets[count++] = static_cast<std::int32_t>(o);
                }
            }
        }
        root[rj - r0] = begin;
        rootBegin = begin;
        rootLength = end - begin;
        rootRow = rj;
        rootReach = reach;
    }
    return count;
}

// The walks of the listed offsets from every row of the column at once, into
// weight[o][row - r0]; own is the column's first row in plane 0 of the tile's
// offers. Clears the marks in listed.
void walkOffsets(const WalkTable& walks, WeightMemo& memo, double g, const double* own, const TileColumn& tc,
                 std::int32_t count, const std::int32_t* offsets, bool* listed, double (*weight)[kTileRows]) {
    const std::int32_t r0 = tc.r0, rEnd = tc.rEnd;
    for (std::int32_t u = 0; u < count; ++u) {
        const std::int32_t o = offsets[u];
        listed[o] = false;
        const std::int16_t* cell = walks.cell + walks.first[o];
        const std::int16_t* const cellEnd = cell + walks.steps[o];
        double B[kTileRows];
#if defined(__SSE2__)
        // _mm_max_pd(f, b) is f > b ? f : b, lane by lane, as below.
        __m128d b0 = _mm_setzero_pd(), b1 = b0, b2 = b0, b3 = b0;
        for (; cell != cellEnd; ++cell) {
            const double* f = own + *cell;
            b0 = _mm_max_pd(_mm_loadu_pd(f), b0);
            b1 = _mm_max_pd(_mm_loadu_pd(f + 2), b1);
            b2 = _mm_max_pd(_mm_loadu_pd(f + 4), b2);
            b3 = _mm_max_pd(_mm_loadu_pd(f + 6), b3);
        }
        _mm_storeu_pd(B, b0);
        _mm_storeu_pd(B + 2, b1);
        _mm_storeu_pd(B + 4, b2);
        _mm_storeu_pd(B + 6, b3);
        // Within a region every row crosses the same (often nothing): one
        // weight for all when all rows have the same B (equal doubles
        // here have equal bits: B is +0 or above 0, never NaN).
        const __m128d first = _mm_set1_pd(B[0]);
        const __m128d same = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(b0, first), _mm_cmpeq_pd(b1, first)),
                                        _mm_and_pd(_mm_cmpeq_pd(b2, first), _mm_cmpeq_pd(b3, first)));
        if (_mm_movemask_pd(same) == 3 && o != kCentre) {
            const double w = weightOf(memo, B[0], g);
            for (std::int32_t rr = 0; rr < kTileRows; ++rr) weight[o][rr] = w;
            continue;
        }
#else
        for (std::int32_t rr = 0; rr < kTileRows; ++rr) B[rr] = 0.0;
        for (; cell != cellEnd; ++cell) {
            const double* f = own + *cell;
            for (std::int32_t rr = 0; rr < kTileRows; ++rr) B[rr] = f[rr] > B[rr] ? f[rr] : B[rr];
        }
#endif
        if (o == kCentre) {  // the pixel with itself
            for (std::int32_t rr = 0; rr < kTileRows; ++rr) weight[o][rr] = 1.0;
            continue;
        }
        for (std::int32_t rr = 0; rr < rEnd - r0; ++rr) weight[o][rr] = weightOf(memo, B[rr], g);
    }
}

// The second pass: the weights, last row first, so that a root's offsets are
// still in place when the runs that read them are weighed.
void writeWeights(const double* mag, const double* phase, std::int32_t nr, const IndexPair& pairs, WeightMemo& memo,
                  double g, const TileColumn& tc, const std::uint32_t* root, const double (*weight)[kTileRows],
                  const SparseOutput& out) {
    const std::uint32_t* const start = pairs.pairStart;
    const std::uint32_t base = start[0];
    const std::int32_t j0 = tc.j0, r0 = tc.r0, rEnd = tc.rEnd;
    for (std::int32_t rj = rEnd - 1; rj >= r0; --rj) {
        pollInterrupt();
        const std::int32_t j = j0 + (rj - r0);
        const std::uint32_t begin = start[j], end = start[j + 1];
        const double* const code = out.pr + (root[rj - r0] - base);
        const std::size_t* const row = out.ir + (begin - base);
        double* const value = out.pr + (begin - base);
        const std::uint32_t length = end - begin;
        const double* const ownWeight = &weight[0][rj - r0];
        for (std::uint32_t u = 0; u < length; ++u) {
            std::int64_t o;
            std::memcpy(&o, code + u, sizeof o);
            const std::int32_t i = static_cast<std::int32_t>(row[u]);
            value[u] = o < kPathOffsets ? ownWeight[o * kTileRows]
                       : i == j         ? 1.0
                                        : weightOf(memo, findStrongestCrossing(mag, phase, nr, j, i), g);
        }
    }
}

}  // namespace

// The pairs' work below which one more thread does not pay for its start (about
// 0.1 ms of walks; measured in bench/bench_imagegraph.cpp).
constexpr double kPairsPerThread = 2.0e4;

void weighPairsByEdges(const double* mag, const double* phase, std::int32_t nr, std::int32_t nc,
                       const IndexPair& pairs, double sigma, const SparseOutput& out, int threads) {
    const double g = 0.5 / (sigma * sigma);
    const std::int32_t npix = nr * nc;
    WalkTable walks;
    buildWalkTable(walks);
    // Runs lie one after another, so column j starts at pairStart[j] - pairStart[0]
    // and the tiles can be taken in any order: a band of kTileCols columns is one
    // part of the work (core/threads.h), with buffers of its own; the memo is a
    // cache of a pure function, so what a band finds there never changes a bit.
    const double perColumn = 1.0 / static_cast<double>(nr);
    const std::int32_t bands = (nc + kTileCols - 1) / kTileCols;
    const double work = static_cast<double>(pairs.pairStart[npix] - pairs.pairStart[0]);
    threads = threads::worthStarting(work, kPairsPerThread, threads < 1 ? threads::threadCount() : threads);
    threads::forEachPart(bands, threads, [&](std::int64_t band, int) {
        WeightMemo memo;
        std::memset(memo.key, 0xff, sizeof memo.key);  // a NaN pattern: B is never NaN
        double planes[kEdgeKinds * kPlane];
        // The weight of every tabulated offset that a column of a tile uses, for each of its rows.
        double weight[kPathOffsets][kTileRows];
        bool listed[kPathOffsets] = {};
        std::int32_t offsets[kPathOffsets];
        std::uint32_t root[kTileRows];
        const std::int32_t c0 = static_cast<std::int32_t>(band) * kTileCols;
        for (std::int32_t r0 = 0; r0 < nr; r0 += kTileRows) {
            pollInterrupt();  // a tile (and in writeWeights, each pixel's run of walks)
            fillOffers(planes, mag, phase, nr, nc, r0, c0);
            const std::int32_t cEnd = c0 + kTileCols < nc ? c0 + kTileCols : nc;
            const std::int32_t rEnd = r0 + kTileRows < nr ? r0 + kTileRows : nr;
            for (std::int32_t cj = c0; cj < cEnd; ++cj) {
                const TileColumn tc{cj * nr + r0, r0, rEnd};
                const std::int32_t count = listRunOffsets(walks, pairs, nr, perColumn, tc, out, root, listed, offsets);
                const double* own = planes + (cj - c0 + kPathRadius) * kPlaneRows + kPathRadius;
                walkOffsets(walks, memo, g, own, tc, count, offsets, listed, weight);
                writeWeights(mag, phase, nr, pairs, memo, g, tc, root, weight, out);
            }
        }
    });
    out.jc[npix] = pairs.pairStart[npix] - pairs.pairStart[0];
}

}  // namespace linkseg
