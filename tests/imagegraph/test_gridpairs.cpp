// SPDX-License-Identifier: BSD-3-Clause
// Grid pair kernels: the worked examples, the closed-form pair count, the
// generator, sampled patterns (symmetric, ascending, own pixel, the cap, runs that
// outgrow the cap), and production against the literal transcription bit for bit.
#include "imagegraph/gridpairs.h"
#include "imagegraph/reference.h"
#include "host/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace linkseg;

namespace {
struct Listing {
    std::vector<std::uint32_t> pairIdx, pairStart;
    std::int64_t rows = 0;
    std::uint32_t longest = 0;
};

// The scratch-table listing with the production kernels, as the gateway runs it
// when sampling.
Listing tableListing(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b, double f = 1.0,
                   std::uint32_t seed = 1) {
    const std::int32_t N = nr * nc;
    const bool sampling = f < 1.0;
    if (!sampling) f = 1.0;
    const std::int64_t W = (2 * static_cast<std::int64_t>(b) + 1) * (2 * static_cast<std::int64_t>(a) + 1);
    const std::int64_t capped = std::min<std::int64_t>(W, N);
    std::int64_t mp = truncateWide(std::ceil(static_cast<double>(capped) * f));
    mp = std::max<std::int64_t>(0, std::min(mp, capped));
    const std::int32_t t = sampling ? saturate32(truncateWide(std::ceil(f * 32767.0))) : 0;
    SampleGenerator gen;
    seedSampleGenerator(&gen, seed);
    Listing out;
    out.rows = countGridTableRows(nr, nc, a, b, static_cast<std::int32_t>(mp));
    // Exactly the cells the gateway takes: any write beyond them is caught by the
    // sanitizer build.
    std::vector<std::uint32_t> table(static_cast<std::size_t>(out.rows + 1) * static_cast<std::size_t>(N));
    const std::uint32_t total =
        listGridPairs(nr, nc, a, b, sampling, t, static_cast<std::int32_t>(mp), table.data(), &gen);
    for (std::int32_t p = 0; p < N; ++p) out.longest = std::max(out.longest, table[p]);
    out.pairIdx.resize(total);
    out.pairStart.resize(static_cast<std::size_t>(N) + 1);
    packIndexPair(table.data(), N, out.pairIdx.data(), out.pairStart.data());
    return out;
}

// The rectangles written straight into the outputs, as the gateway runs it without
// sampling.
Listing rectangles(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b) {
    Listing out;
    const std::int32_t N = nr * nc;
    // One guard cell on each side: nothing may be written outside the outputs.
    std::vector<std::uint32_t> idx(countGridPairs(nr, nc, a, b) + 2, 0xABCDEF01u),
        start(static_cast<std::size_t>(N) + 3, 0xABCDEF01u);
    writeGridRectangles(nr, nc, a, b, idx.data() + 1, start.data() + 1);
    EXPECT_EQ(idx.front(), 0xABCDEF01u);
    EXPECT_EQ(idx.back(), 0xABCDEF01u);
    EXPECT_EQ(start.front(), 0xABCDEF01u);
    EXPECT_EQ(start.back(), 0xABCDEF01u);
    out.pairIdx.assign(idx.begin() + 1, idx.end() - 1);
    out.pairStart.assign(start.begin() + 1, start.end() - 1);
    return out;
}

// The module's computation with the production kernels.
Listing production(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b, double f = 1.0,
                   std::uint32_t seed = 1) {
    return f < 1.0 ? tableListing(nr, nc, a, b, f, seed) : rectangles(nr, nc, a, b);
}

std::vector<std::uint32_t> run(const Listing& l, std::uint32_t p) {
    return std::vector<std::uint32_t>(l.pairIdx.begin() + l.pairStart[p], l.pairIdx.begin() + l.pairStart[p + 1]);
}

// Every run ascending and holding its own pixel, the pattern symmetric.
void expectWellFormed(const Listing& l, std::int32_t N) {
    ASSERT_EQ(l.pairStart.size(), static_cast<std::size_t>(N) + 1);
    ASSERT_EQ(l.pairStart[0], 0u);
    ASSERT_EQ(l.pairStart[N], l.pairIdx.size());
    std::vector<std::vector<std::uint32_t>> runs(N);
    for (std::int32_t p = 0; p < N; ++p) {
        runs[p] = run(l, p);
        ASSERT_TRUE(std::is_sorted(runs[p].begin(), runs[p].end())) << "pixel " << p;
        ASSERT_TRUE(std::adjacent_find(runs[p].begin(), runs[p].end()) == runs[p].end()) << "pixel " << p;
        ASSERT_TRUE(std::binary_search(runs[p].begin(), runs[p].end(), static_cast<std::uint32_t>(p)));
    }
    for (std::int32_t p = 0; p < N; ++p)
        for (std::uint32_t q : runs[p]) {
            ASSERT_LT(q, static_cast<std::uint32_t>(N));
            ASSERT_TRUE(std::binary_search(runs[q].begin(), runs[q].end(), static_cast<std::uint32_t>(p)))
                << q << " in the run of " << p << " but not the reverse";
        }
}

// The clipped rectangle around p, ascending.
std::vector<std::uint32_t> rectangle(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b, std::int32_t p) {
    std::vector<std::uint32_t> v;
    const std::int32_t r = p % nr, c = p / nr;
    for (std::int32_t k = std::max(c - b, 0); k <= std::min(c + b, nc - 1); ++k)
        for (std::int32_t s = std::max(r - a, 0); s <= std::min(r + a, nr - 1); ++s)
            v.push_back(static_cast<std::uint32_t>(k * nr + s));
    return v;
}
}  // namespace

TEST(GridPairs, WorkedExamples) {
    Listing l = production(3, 3, 1, 1);
    EXPECT_EQ(l.pairStart, (std::vector<std::uint32_t>{0, 4, 10, 14, 20, 29, 35, 39, 45, 49}));
    EXPECT_EQ(run(l, 0), (std::vector<std::uint32_t>{0, 1, 3, 4}));
    EXPECT_EQ(run(l, 4), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(run(l, 8), (std::vector<std::uint32_t>{4, 5, 7, 8}));

    l = production(2, 3, 0, 1);
    EXPECT_EQ(l.pairIdx, (std::vector<std::uint32_t>{0, 2, 1, 3, 0, 2, 4, 1, 3, 5, 2, 4, 3, 5}));
    EXPECT_EQ(l.pairStart, (std::vector<std::uint32_t>{0, 2, 4, 7, 10, 12, 14}));

    l = production(3, 2, 5, 5);  // radius beyond the image: every pixel pairs with all six
    EXPECT_EQ(l.pairStart, (std::vector<std::uint32_t>{0, 6, 12, 18, 24, 30, 36}));
    for (std::uint32_t p = 0; p < 6; ++p) EXPECT_EQ(run(l, p), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));

    l = production(4, 5, 0, 0);
    std::vector<std::uint32_t> iota(21);
    for (std::uint32_t k = 0; k < 21; ++k) iota[k] = k;
    EXPECT_EQ(l.pairStart, iota);
    iota.pop_back();
    EXPECT_EQ(l.pairIdx, iota);
}

TEST(GridPairs, WithoutSamplingEveryRunIsTheClippedRectangle) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        const std::int32_t nr = 1 + static_cast<std::int32_t>(rng() % 9), nc = 1 + static_cast<std::int32_t>(rng() % 9);
        const std::int32_t a = static_cast<std::int32_t>(rng() % 5), b = static_cast<std::int32_t>(rng() % 5);
        Listing l = production(nr, nc, a, b);
        EXPECT_EQ(l.pairIdx.size(), countGridPairs(nr, nc, a, b));
        for (std::int32_t p = 0; p < nr * nc; ++p) ASSERT_EQ(run(l, p), rectangle(nr, nc, a, b, p));
    }
    // Radii far beyond the image clip to it without overflow.
    EXPECT_EQ(countGridPairs(3, 2, 2147483647, 2147483647), 36u);
    EXPECT_EQ(countGridPairs(0, 5, 1, 1), 0u);
    // A 46341-by-46340 image at radius 1: beyond a uint32 count, computed exactly.
    EXPECT_EQ(countGridPairs(46341, 46340, 1, 1), (3ull * 46341 - 2) * (3ull * 46340 - 2));
}

TEST(GridPairs, GeneratorMeetsItsContract) {
    SampleGenerator g1, g2;
    seedSampleGenerator(&g1, 12345);
    seedSampleGenerator(&g2, 12345);
    std::vector<long> bins(16, 0);
    std::int32_t lo = 32767, hi = 0;
    const int n = 1 << 20;
    for (int k = 0; k < n; ++k) {
        const std::int32_t v = drawSample(&g1);
        ASSERT_EQ(v, drawSample(&g2));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        ++bins[v >> 11];
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32767);
    for (long c : bins) EXPECT_NEAR(static_cast<double>(c), n / 16.0, 6 * std::sqrt(n / 16.0));
    seedSampleGenerator(&g2, 12346);
    seedSampleGenerator(&g1, 12345);
    int same = 0;
    for (int k = 0; k < 64; ++k) same += drawSample(&g1) == drawSample(&g2);
    EXPECT_LT(same, 8);
}

TEST(GridPairs, SampledPatternsAreWellFormed) {
    // f = 0.5 at radius 1: the cap is 5 and t = 16384; no run outgrows the cap.
    Listing l = production(60, 70, 1, 1, 0.5, 99);
    expectWellFormed(l, 60 * 70);
    EXPECT_LE(l.longest, 5u);
    EXPECT_LT(l.pairIdx.size(), countGridPairs(60, 70, 1, 1));
    // Each visited candidate is kept with probability 16384/32768: about half of the
    // forward pairs survive (the cap trims a few more).
    const double kept = (static_cast<double>(l.pairIdx.size()) - 4200) / (static_cast<double>(countGridPairs(60, 70, 1, 1)) - 4200.0);
    EXPECT_GT(kept, 0.35);
    EXPECT_LT(kept, 0.55);

    // Small fractions: earlier pixels take more than the cap leaves room for; the
    // table is sized for it, and the runs stay well formed.
    for (double f : {0.3, 0.1, 0.02, 1e-9}) {
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            Listing s = production(40, 30, 3, 2, f, seed);
            expectWellFormed(s, 1200);
            EXPECT_LE(s.longest, s.rows);
        }
    }
    // A fraction of 0 or less keeps only the pixel itself.
    for (double f : {0.0, -0.25, -1e300, -HUGE_VAL}) {
        Listing s = production(9, 7, 2, 2, f);
        std::vector<std::uint32_t> iota(64);
        for (std::uint32_t k = 0; k < 64; ++k) iota[k] = k;
        EXPECT_EQ(s.pairStart, iota) << f;
        iota.pop_back();
        EXPECT_EQ(s.pairIdx, iota) << f;
    }
}

TEST(GridPairs, TableRowsBoundEveryRun) {
    // The bound against the longest run actually met, over many small cases.
    std::mt19937 rng(3);
    for (int trial = 0; trial < 300; ++trial) {
        const std::int32_t nr = 1 + static_cast<std::int32_t>(rng() % 12), nc = 1 + static_cast<std::int32_t>(rng() % 12);
        const std::int32_t a = static_cast<std::int32_t>(rng() % 6), b = static_cast<std::int32_t>(rng() % 6);
        const double f = static_cast<double>(rng() % 1000) / 1000.0;
        Listing s = production(nr, nc, a, b, f, static_cast<std::uint32_t>(rng()));
        ASSERT_LE(s.longest, s.rows);
        ASSERT_LE(s.rows, static_cast<std::int64_t>(nr) * nc);
    }
}

TEST(GridPairs, MatchesLiteralListingBitForBit) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 400; ++trial) {
        // Sizes up to 14 by 14 (rows of 1 to 14 cover every remainder of the vector
        // writes), radii up to 6 (beyond some images).
        const std::int32_t nr = 1 + static_cast<std::int32_t>(rng() % 14), nc = 1 + static_cast<std::int32_t>(rng() % 14);
        const std::int32_t a = static_cast<std::int32_t>(rng() % 7), b = static_cast<std::int32_t>(rng() % 7);
        const double fractions[] = {1.0, 2.5, 0.999, 0.75, 0.5, 0.2, 0.05, 0.0, -0.5};
        const double f = fractions[rng() % 9];
        const std::uint32_t seed = static_cast<std::uint32_t>(rng());
        Listing got = production(nr, nc, a, b, f, seed);
        // The literal listing over a table with a row per pixel: room for any run.
        reference::Pairs want = reference::gridPairs(nr, nc, a, b, f, seed, nr * nc);
        ASSERT_EQ(got.pairStart, want.pairStart) << nr << "x" << nc << " radius " << a << "," << b << " f " << f;
        ASSERT_EQ(got.pairIdx, want.pairIdx) << nr << "x" << nc << " radius " << a << "," << b << " f " << f;
        // The table listing without sampling gives the rectangles too.
        if (f >= 1.0) {
            Listing table = tableListing(nr, nc, a, b, f, seed);
            ASSERT_EQ(table.pairStart, want.pairStart);
            ASSERT_EQ(table.pairIdx, want.pairIdx);
        }
    }
}

TEST(GridPairs, LongColumnSegmentsMatchLiteral) {
    // Column segments longer than the vector width, and rows that clip them.
    for (std::int32_t a : {7, 8, 15, 31})
        for (std::int32_t nr : {70, 33, 5}) {
            Listing got = rectangles(nr, 9, a, 2);
            reference::Pairs want = reference::gridPairs(nr, 9, a, 2, 1.0, 0, std::min(nr, 2 * a + 1) * 5);
            ASSERT_EQ(got.pairStart, want.pairStart) << nr << " rows, radius " << a;
            ASSERT_EQ(got.pairIdx, want.pairIdx) << nr << " rows, radius " << a;
        }
}
