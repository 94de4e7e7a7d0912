// SPDX-License-Identifier: BSD-3-Clause
// gridpairs.cpp -- the grid neighbour pair kernels.
#include "imagegraph/gridpairs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkseg {

namespace {
// Cell m*N + p of the scratch table, formed in pointer width.
inline std::size_t cell(std::uint32_t m, std::int32_t npix, std::int32_t p) {
    return static_cast<std::size_t>(m) * static_cast<std::size_t>(npix) + static_cast<std::size_t>(p);
}
// Appends q to p's run.
inline void append(std::uint32_t* table, std::int32_t npix, std::int32_t p, std::int32_t q) {
    const std::uint32_t m = ++table[p];
    table[cell(m, npix, p)] = static_cast<std::uint32_t>(q);
}
// Sum over the n lines of a grid of the lines within radius of each, clipped:
// with the radius held below n, every line would see 2r+1 lines but for the
// r(r+1)/2 that the top clips and as many that the bottom clips.
inline std::uint64_t sumLinesAround(std::int64_t n, std::int64_t radius) {
    if (n <= 0) return 0;
    const std::uint64_t r = static_cast<std::uint64_t>(radius < n - 1 ? radius : n - 1);
    return static_cast<std::uint64_t>(n) * (2 * r + 1) - r * (r + 1);
}
// Writes base, base+1, ..., base+len-1. Four at a time; the last four may overlap
// the ones before, so nothing outside the segment is touched.
inline void writeSequence(std::uint32_t* out, std::uint32_t base, std::int32_t len) {
#if defined(__SSE2__)
    if (len >= 4) {
        const __m128i step = _mm_set_epi32(3, 2, 1, 0);
        std::int32_t k = 0;
        for (; k + 4 <= len; k += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             _mm_add_epi32(_mm_set1_epi32(static_cast<int>(base + static_cast<std::uint32_t>(k))), step));
        if (k < len) {
            k = len - 4;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             _mm_add_epi32(_mm_set1_epi32(static_cast<int>(base + static_cast<std::uint32_t>(k))), step));
        }
        return;
    }
#endif
    for (std::int32_t k = 0; k < len; ++k) out[k] = base + static_cast<std::uint32_t>(k);
}
}  // namespace

void seedSampleGenerator(SampleGenerator* gen, std::uint32_t seed) { gen->state = seed; }

// splitmix64; the top 15 bits of each output are uniform over 0 ... 32767.
std::int32_t drawSample(SampleGenerator* gen) {
    std::uint64_t z = (gen->state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<std::int32_t>(z >> 49);
}

std::uint64_t countGridPairs(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b) {
    // The rectangle of (r, c) is rows-around(r) by columns-around(c), so the sum
    // over all pixels factors into two sums. Each is at most n*n, so the product of
    // both stays below N*N < 2^62.
    return sumLinesAround(nr, a) * sumLinesAround(nc, b);
}

std::int64_t countGridTableRows(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b,
                                std::int32_t maxPartners) {
    const std::int64_t npix = static_cast<std::int64_t>(nr) * nc;
    if (npix == 0) return 0;
    // Earlier neighbours of (r, c): min(r, a) above it in its column, and min(c, b)
    // columns before it of at most min(2a+1, nr) rows each.
    const std::int64_t above = a < nr - 1 ? a : nr - 1;
    const std::int64_t before = b < nc - 1 ? b : nc - 1;
    const std::int64_t height = 2 * static_cast<std::int64_t>(a) + 1 < nr ? 2 * static_cast<std::int64_t>(a) + 1 : nr;
    std::int64_t earlier = above + before * height;
    if (earlier > npix - 1) earlier = npix - 1;
    std::int64_t rows = earlier + 1;
    if (maxPartners > rows) rows = maxPartners;
    return rows > npix ? npix : rows;
}

void writeGridRectangles(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b,
                         std::uint32_t* pairIdx, std::uint32_t* pairStart) {
    std::uint32_t o = 0;
    for (std::int32_t c = 0; c < nc; ++c) {
        const std::int32_t firstCol = c > b ? c - b : 0;
        const std::int32_t lastCol = b > nc - 1 - c ? nc - 1 : c + b;
        for (std::int32_t r = 0; r < nr; ++r) {
            const std::int32_t firstRow = r > a ? r - a : 0;
            const std::int32_t lastRow = a > nr - 1 - r ? nr - 1 : r + a;
            const std::int32_t height = lastRow - firstRow + 1;
            pairStart[c * nr + r] = o;
            for (std::int32_t k = firstCol; k <= lastCol; ++k) {
                writeSequence(pairIdx + o, static_cast<std::uint32_t>(k * nr + firstRow), height);
                o += static_cast<std::uint32_t>(height);
            }
        }
    }
    pairStart[static_cast<std::size_t>(nr) * static_cast<std::size_t>(nc)] = o;
}

std::uint32_t listGridPairs(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b,
                            int sampling, std::int32_t threshold, std::int32_t maxPartners,
                            std::uint32_t* table, SampleGenerator* gen) {
    const std::int32_t npix = nr * nc;
    std::uint32_t total = 0;
    for (std::int32_t c = 0; c < nc; ++c) {
        const std::int32_t lastCol = b > nc - 1 - c ? nc - 1 : c + b;
        for (std::int32_t r = 0; r < nr; ++r) {
            const std::int32_t p = c * nr + r;
            append(table, npix, p, p);
            const std::int32_t firstRow = r > a ? r - a : 0;
            const std::int32_t lastRow = a > nr - 1 - r ? nr - 1 : r + a;
            const std::int64_t room = static_cast<std::int64_t>(maxPartners) - table[p];
            if (room > 0) {
                std::int64_t taken = 0;
                // Rows below p in its own column, then the next columns in full.
                std::int32_t k = c;
                std::int32_t s = r + 1;
                if (s > lastRow) {
                    k = c + 1;
                    s = firstRow;
                }
                while (k <= lastCol) {
                    const std::int32_t q = k * nr + s;
                    if (!sampling || drawSample(gen) < threshold) {
                        append(table, npix, p, q);
                        append(table, npix, q, p);
                        ++taken;
                    }
                    if (taken == room) break;
                    if (++s > lastRow) {
                        ++k;
                        s = firstRow;
                    }
                }
            }
            total += table[p];
        }
    }
    return total;
}

void packIndexPair(const std::uint32_t* table, std::int32_t npix, std::uint32_t* pairIdx,
                   std::uint32_t* pairStart) {
    std::uint32_t o = 0;
    for (std::int32_t p = 0; p < npix; ++p) {
        pairStart[p] = o;
        const std::uint32_t count = table[p];
        for (std::uint32_t m = 1; m <= count; ++m) pairIdx[o++] = table[cell(m, npix, p)];
    }
    pairStart[npix] = o;
}

}  // namespace linkseg
