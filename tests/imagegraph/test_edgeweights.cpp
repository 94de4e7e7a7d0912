// SPDX-License-Identifier: BSD-3-Clause
// Edge-crossing weight kernels: the one-row example, the walk rules (ties by rows,
// half-way rounding up, both directions), NaN and signed-zero phases, sigma 0,
// and production against the literal transcription bit for bit: random smooth and
// noisy maps, small images that are nearly all border and larger ones of many
// tiles, every offset within and beyond the tabulated radius, full and sampled
// pair lists, lists whose repeated runs wrap across columns.
#include "core/threads.h"
#include "imagegraph/edgeweights.h"
#include "imagegraph/gridpairs.h"
#include "imagegraph/reference.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <random>
#include <vector>

using namespace linkseg;

namespace {
// Every bit, NaNs included: the weights are compared with the literal loops exactly.
bool sameBits(double a, double b) { return support::sameBits(a, b, support::NaNs::Strict); }
using support::kInf;
using support::kNaN;

struct Weights {
    std::vector<double> pr;
    std::vector<std::size_t> ir, jc;
};

Weights weigh(const std::vector<double>& mag, const std::vector<double>& phase, std::int32_t nr, std::int32_t nc,
              const std::vector<std::uint32_t>& idx, const std::vector<std::uint32_t>& start, double sigma,
              bool literal = false) {
    Weights w;
    w.pr.assign(idx.size(), -7.0);
    w.ir.assign(idx.size(), 999);
    w.jc.assign(start.size(), 999);
    IndexPair pairs{idx.data(), start.data(), nr * nc};
    if (literal)
        reference::weighPairsByEdges(mag.data(), phase.data(), nr, nc, pairs, sigma, w.pr.data(), w.ir.data(),
                                     w.jc.data());
    else {
        weighPairsByEdges(mag.data(), phase.data(), nr, nc, pairs, sigma,
                          SparseOutput{w.pr.data(), nullptr, w.ir.data(), w.jc.data()}, 1);
        // The same bits on 2, 3 and 8 threads, every call split however small.
        threads::splitAlways(true);
        for (int t : {2, 3, 8}) {
            Weights again{std::vector<double>(idx.size(), -7.0), std::vector<std::size_t>(idx.size(), 999),
                          std::vector<std::size_t>(start.size(), 999)};
            weighPairsByEdges(mag.data(), phase.data(), nr, nc, pairs, sigma,
                              SparseOutput{again.pr.data(), nullptr, again.ir.data(), again.jc.data()}, t);
            EXPECT_TRUE(support::sameValues(again.pr, w.pr, support::NaNs::Strict)) << t << " threads";
            EXPECT_EQ(again.ir, w.ir) << t << " threads";
            EXPECT_EQ(again.jc, w.jc) << t << " threads";
        }
        threads::splitAlways(false);
    }
    return w;
}
}  // namespace

TEST(EdgeWeights, OneRowExample) {
    // One row of five pixels, every pair; the phase changes between 1|2 (strength 5)
    // and 3|4 (strength 9).
    const std::vector<double> mag = {1, 2, 3, 4, 5}, phase = {0, 0, 1, 1, 0};
    reference::Pairs all = reference::gridPairs(1, 5, 0, 4, 1.0, 0, 5);
    Weights w = weigh(mag, phase, 1, 5, all.pairIdx, all.pairStart, 2.0);
    EXPECT_EQ(w.jc, (std::vector<std::size_t>{0, 5, 10, 15, 20, 25}));
    const std::vector<double> column0 = {1, 1, std::exp(-25.0 / 32), std::exp(-25.0 / 32), std::exp(-81.0 / 32)};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(w.ir[k], static_cast<std::size_t>(k));
        EXPECT_TRUE(sameBits(w.pr[k], column0[k])) << k;
    }
    EXPECT_EQ(findStrongestCrossing(mag.data(), phase.data(), 1, 4, 0), 9.0);
    EXPECT_EQ(findStrongestCrossing(mag.data(), phase.data(), 1, 3, 2), 0.0);
}

TEST(EdgeWeights, WalkRules) {
    // 3 rows by 3 columns; a lone different phase marks one pixel, so a walk has a
    // crossing exactly when it enters that pixel (or starts or ends on it).
    auto B = [](std::int32_t marked, std::int32_t j, std::int32_t i) {
        std::vector<double> mag(9, 1.0), phase(9, 0.0);
        phase[marked] = 1.0;
        return findStrongestCrossing(mag.data(), phase.data(), 3, j, i);
    };
    auto px = [](std::int32_t r, std::int32_t c) { return c * 3 + r; };
    // (0,0) -> (2,1) goes by rows through (1,1): the half-way column rounds up.
    EXPECT_EQ(B(px(1, 1), px(0, 0), px(2, 1)), 2.0);
    EXPECT_EQ(B(px(1, 0), px(0, 0), px(2, 1)), 0.0);
    // Backwards, and with the column decreasing, the half still goes to the higher column.
    EXPECT_EQ(B(px(1, 1), px(2, 1), px(0, 0)), 2.0);
    EXPECT_EQ(B(px(1, 1), px(0, 1), px(2, 0)), 2.0);
    EXPECT_EQ(B(px(1, 0), px(0, 1), px(2, 0)), 0.0);
    // By columns: (0,0) -> (1,2) enters (1,1), the higher row.
    EXPECT_EQ(B(px(1, 1), px(0, 0), px(1, 2)), 2.0);
    EXPECT_EQ(B(px(0, 1), px(0, 0), px(1, 2)), 0.0);
    // A tie goes by rows: one step straight into the diagonal pixel.
    EXPECT_EQ(B(px(1, 1), px(0, 0), px(1, 1)), 2.0);
    EXPECT_EQ(B(px(0, 1), px(0, 0), px(1, 1)), 0.0);
    EXPECT_EQ(B(px(1, 0), px(0, 0), px(1, 1)), 0.0);

    // The crossing strength is the sum of the two magnitudes; the largest above 0 wins.
    std::vector<double> mag = {1, 2, 4, 8, 16}, phase = {0, 1, 1, 2, 2};
    EXPECT_EQ(findStrongestCrossing(mag.data(), phase.data(), 1, 0, 4), 12.0);  // 1|2 gives 3, 2|3 gives 12
    mag = {-1, -2, -4, -8, -16};
    EXPECT_EQ(findStrongestCrossing(mag.data(), phase.data(), 1, 0, 4), 0.0);
}

TEST(EdgeWeights, NaNAndSignedZeroPhases) {
    const std::vector<double> mag = {1, 2, 4, 8};
    // -0 equals +0: no crossing. NaN on either side of a step is a crossing.
    std::vector<double> phase = {0.0, -0.0, 0.0, -0.0};
    EXPECT_EQ(findStrongestCrossing(mag.data(), phase.data(), 1, 0, 3), 0.0);
    phase = {0.0, 0.0, kNaN, 0.0};
    EXPECT_EQ(findStrongestCrossing(mag.data(), phase.data(), 1, 0, 3), 12.0);
    EXPECT_EQ(findStrongestCrossing(mag.data(), phase.data(), 1, 0, 1), 0.0);
    phase = {kNaN, kNaN, 0.0, 0.0};
    EXPECT_EQ(findStrongestCrossing(mag.data(), phase.data(), 1, 0, 1), 3.0);
    // A NaN strength never becomes B.
    std::vector<double> nanMag = {kNaN, 2, 4, 8};
    phase = {0, 1, 1, 1};
    EXPECT_EQ(findStrongestCrossing(nanMag.data(), phase.data(), 1, 0, 3), 0.0);
}

TEST(EdgeWeights, NoCrossingWeighsOneForEveryScale) {
    // 1-by-3 image, every pair: 0|1 and 0|2 cross the phase change between pixels
    // 0 and 1 (strength 3), 1|2 crosses nothing. A pair that crosses no edge
    // weighs 1 whatever sigma is (NaN, 0, a sigma whose square is 0); a crossing
    // pair takes the formula, which is 0 once g = 0.5/(sigma*sigma) is Inf. With
    // magnitudes of 0 or less nothing has a strength above 0: every weight is 1.
    const std::vector<double> mag = {1, 2, 3}, phase = {0, 1, 1}, negative = {-1, -2, -3};
    reference::Pairs all = reference::gridPairs(1, 3, 0, 2, 1.0, 0, 3);
    struct Case {
        double sigma, crossing;
    } cases[] = {
        {0.0, 0.0}, {-0.0, 0.0}, {1e-300, 0.0}, {4.9e-324, 0.0}, {kNaN, kNaN},
        {kInf, 1.0}, {1.0, std::exp(-(1.5 * 1.5) * 0.5)}, {-2.0, std::exp(-(1.5 * 1.5) * (0.5 / 4.0))},
    };
    for (const Case& c : cases) {
        for (bool literal : {false, true}) {
            Weights w = weigh(mag, phase, 1, 3, all.pairIdx, all.pairStart, c.sigma, literal);
            // columns: 0: 0 1 2, 1: 0 1 2, 2: 0 1 2
            const double want[9] = {1, c.crossing, c.crossing, c.crossing, 1, 1, c.crossing, 1, 1};
            for (int k = 0; k < 9; ++k) EXPECT_TRUE(sameBits(w.pr[k], want[k])) << c.sigma << " " << k;
            w = weigh(negative, phase, 1, 3, all.pairIdx, all.pairStart, c.sigma, literal);
            for (int k = 0; k < 9; ++k) EXPECT_TRUE(sameBits(w.pr[k], 1.0)) << c.sigma << " " << k;
        }
    }
}

TEST(EdgeWeights, ScaleZeroAndSelfPairs) {
    // sigma 0: a crossing of positive strength weighs 0; a pair that crosses no
    // edge weighs 1 (the formula's 0/0 there), and so does a pixel with itself.
    const std::vector<double> mag = {1, 2, 3}, phase = {0, 1, 1};
    reference::Pairs all = reference::gridPairs(1, 3, 0, 2, 1.0, 0, 3);
    Weights w = weigh(mag, phase, 1, 3, all.pairIdx, all.pairStart, 0.0);
    // column 0: self, 0|1 (crossing), 0|2 (crossing); column 1: 1|0, self, 1|2 (none)
    EXPECT_TRUE(sameBits(w.pr[0], 1.0));
    EXPECT_TRUE(sameBits(w.pr[1], 0.0));
    EXPECT_TRUE(sameBits(w.pr[2], 0.0));
    EXPECT_TRUE(sameBits(w.pr[4], 1.0));
    EXPECT_TRUE(sameBits(w.pr[5], 1.0));
    // Self pairs weigh 1 whatever the images hold.
    const std::vector<double> bad = {kNaN, kInf, -kInf};
    std::vector<std::uint32_t> idx = {0, 1, 2}, start = {0, 1, 2, 3};
    w = weigh(bad, bad, 1, 3, idx, start, kNaN);
    for (double v : w.pr) EXPECT_TRUE(sameBits(v, 1.0));
    // Empty runs leave their columns empty.
    idx = {2};
    start = {0, 0, 1, 1};
    w = weigh(mag, phase, 1, 3, idx, start, 1.0);
    EXPECT_EQ(w.jc, (std::vector<std::size_t>{0, 0, 1, 1}));
    EXPECT_EQ(w.ir[0], 2u);
}

TEST(EdgeWeights, MatchesLiteralWalkBitForBit) {
    // Random images with many equal phases, NaN, -0 and +-Inf, random radii (up to
    // long walks), sampled and full patterns, several scales.
    std::mt19937 rng(5);
    const double specials[] = {0.0, -0.0, kNaN, kInf, -kInf, 1.0, -1.0, 0.5};
    for (int trial = 0; trial < 120; ++trial) {
        const std::int32_t nr = 1 + static_cast<std::int32_t>(rng() % 25), nc = 1 + static_cast<std::int32_t>(rng() % 25);
        const std::int32_t N = nr * nc;
        std::vector<double> mag(N), phase(N);
        for (std::int32_t p = 0; p < N; ++p) {
            mag[p] = rng() % 8 == 0 ? specials[rng() % 8] : std::ldexp(static_cast<double>(rng() % 1000), -7);
            phase[p] = rng() % 10 == 0 ? specials[rng() % 8] : static_cast<double>(rng() % 3);
        }
        const std::int32_t a = static_cast<std::int32_t>(rng() % 12), b = static_cast<std::int32_t>(rng() % 12);
        const double f = rng() % 3 == 0 ? 0.4 : 1.0;
        reference::Pairs pairs = reference::gridPairs(nr, nc, a, b, f, static_cast<std::uint32_t>(rng()), N);
        const double sigmas[] = {2.0, 0.37, 0.0, 1e-200, kInf};
        const double sigma = sigmas[rng() % 5];
        Weights got = weigh(mag, phase, nr, nc, pairs.pairIdx, pairs.pairStart, sigma);
        Weights want = weigh(mag, phase, nr, nc, pairs.pairIdx, pairs.pairStart, sigma, true);
        ASSERT_EQ(got.jc, want.jc);
        ASSERT_EQ(got.ir, want.ir);
        for (std::size_t k = 0; k < got.pr.size(); ++k) {
            if (std::isnan(want.pr[k])) {
                ASSERT_TRUE(std::isnan(got.pr[k])) << "entry " << k;
            } else {
                ASSERT_TRUE(sameBits(got.pr[k], want.pr[k])) << "entry " << k << ": " << got.pr[k] << " vs " << want.pr[k];
            }
        }
        for (std::int32_t j = 0; j < N; j += 1 + N / 17)
            for (std::int32_t i = 0; i < N; i += 1 + N / 13)
                if (i != j) {
                    const double x = findStrongestCrossing(mag.data(), phase.data(), nr, j, i);
                    const double y = reference::findStrongestCrossing(mag.data(), phase.data(), nr, j, i);
                    ASSERT_TRUE(sameBits(x, y)) << j << "->" << i;
                }
    }
}

TEST(EdgeWeights, LongWalksWhoseRoundingDependsOnTheStartColumn) {
    // At offset (22, 15) the half-way column of step 11 is formed as
    // 7.999999999999999, and adding the start column can round it up to the next
    // integer: the walk then depends on where it starts. Every start column is
    // checked against the literal walk, in both directions and mirrored.
    const std::int32_t nr = 60, nc = 70, N = nr * nc;
    std::vector<double> mag(N), phase(N);
    std::mt19937 rng(9);
    for (std::int32_t p = 0; p < N; ++p) {
        mag[p] = static_cast<double>(rng() % 16);
        phase[p] = static_cast<double>(rng() % 2);
    }
    std::vector<std::uint32_t> idx, start{0};
    for (std::int32_t j = 0; j < N; ++j) {
        const std::int32_t r = j % nr, c = j / nr;
        std::vector<std::uint32_t> run;
        for (std::int32_t dr : {-22, 22, -15, 15})
            for (std::int32_t dc : {-15, 15, -22, 22}) {
                const std::int32_t ri = r + dr, ci = c + dc;
                if ((dr == 22 || dr == -22) == (dc == 22 || dc == -22)) continue;
                if (ri >= 0 && ri < nr && ci >= 0 && ci < nc) run.push_back(static_cast<std::uint32_t>(ci * nr + ri));
            }
        std::sort(run.begin(), run.end());
        idx.insert(idx.end(), run.begin(), run.end());
        start.push_back(static_cast<std::uint32_t>(idx.size()));
    }
    Weights got = weigh(mag, phase, nr, nc, idx, start, 3.0);
    Weights want = weigh(mag, phase, nr, nc, idx, start, 3.0, true);
    ASSERT_EQ(got.ir, want.ir);
    for (std::size_t k = 0; k < got.pr.size(); ++k) ASSERT_TRUE(sameBits(got.pr[k], want.pr[k])) << k;
    // The start column does decide the walk here: at row 11 the walk from column 0
    // enters column 0 + 7, the walk from column 1 enters column 1 + 8.
    auto entersAtRow11 = [&](std::int32_t cj, std::int32_t column) {
        std::vector<double> ones(N, 1.0), marks(N, 0.0);
        marks[column * nr + 11] = 1.0;
        return findStrongestCrossing(ones.data(), marks.data(), nr, cj * nr, (cj + 15) * nr + 22) > 0.0;
    };
    EXPECT_TRUE(entersAtRow11(0, 7));
    EXPECT_FALSE(entersAtRow11(0, 8));
    EXPECT_TRUE(entersAtRow11(1, 9));
    EXPECT_FALSE(entersAtRow11(1, 8));
}

namespace {
void expectSameWeights(const Weights& got, const Weights& want, const char* what) {
    ASSERT_EQ(got.jc, want.jc) << what;
    ASSERT_EQ(got.ir, want.ir) << what;
    for (std::size_t k = 0; k < got.pr.size(); ++k) {
        if (std::isnan(want.pr[k]))
            ASSERT_TRUE(std::isnan(got.pr[k])) << what << ", entry " << k;
        else
            ASSERT_TRUE(sameBits(got.pr[k], want.pr[k]))
                << what << ", entry " << k << ": " << got.pr[k] << " vs " << want.pr[k];
    }
}

// Smooth: a few regions of constant phase (so most walks cross nothing and the
// rest cross the same few edges); noisy: a random phase per pixel (nearly every
// step crosses). Magnitudes on a coarse grid (ties) or arbitrary; now and then a
// special value in either image.
void randomMaps(std::mt19937& rng, std::int32_t nr, std::int32_t nc, bool noisy, std::vector<double>& mag,
                std::vector<double>& phase) {
    const double specials[] = {0.0, -0.0, kNaN, kInf, -kInf, 1.0, -1.0, 0.5};
    const std::int32_t N = nr * nc;
    mag.resize(N);
    phase.resize(N);
    const bool coarse = rng() % 2 == 0;
    const double fr = 0.05 + 0.003 * static_cast<double>(rng() % 100);
    const double fc = 0.05 + 0.003 * static_cast<double>(rng() % 100);
    for (std::int32_t p = 0; p < N; ++p) {
        const std::int32_t r = p % nr, c = p / nr;
        mag[p] = coarse ? static_cast<double>(rng() % 16) / 8.0
                        : std::ldexp(static_cast<double>(rng() % (1u << 30)), -28);
        phase[p] = noisy ? static_cast<double>(rng()) : std::floor(2.0 * std::sin(fr * r) + 2.0 * std::cos(fc * c));
        if (rng() % 97 == 0) mag[p] = specials[rng() % 8];
        if (rng() % 89 == 0) phase[p] = specials[rng() % 8];
    }
}
}  // namespace

TEST(EdgeWeights, TableWalksMatchLiteralWalks) {
    // Sizes from a single pixel to several tiles each way, none of them whole
    // tiles; radii up to beyond the tabulated 8 (those walks go the plain way);
    // rectangular radii; full and sampled lists; several scales.
    struct Case {
        std::int32_t maxRows, maxCols, maxRadius, trials;
    };
    const Case cases[] = {{6, 6, 6, 150}, {20, 20, 10, 120}, {70, 90, 9, 12}, {150, 37, 5, 4}, {3, 200, 8, 6}};
    const double sigmas[] = {2.0, 0.37, 0.0, 1e-200, kInf, kNaN};
    std::mt19937 rng(23);
    for (const Case& cs : cases)
        for (std::int32_t trial = 0; trial < cs.trials; ++trial) {
            const std::int32_t nr = 1 + static_cast<std::int32_t>(rng() % cs.maxRows);
            const std::int32_t nc = 1 + static_cast<std::int32_t>(rng() % cs.maxCols);
            const bool noisy = trial % 2 == 1;
            std::vector<double> mag, phase;
            randomMaps(rng, nr, nc, noisy, mag, phase);
            const std::int32_t a = static_cast<std::int32_t>(rng() % (cs.maxRadius + 1));
            const std::int32_t b = static_cast<std::int32_t>(rng() % (cs.maxRadius + 1));
            const double f = rng() % 3 == 0 ? 0.3 + 0.1 * static_cast<double>(rng() % 6) : 1.0;
            reference::Pairs pairs =
                reference::gridPairs(nr, nc, a, b, f, static_cast<std::uint32_t>(rng()), nr * nc);
            const double sigma = sigmas[rng() % 6];
            Weights got = weigh(mag, phase, nr, nc, pairs.pairIdx, pairs.pairStart, sigma);
            Weights want = weigh(mag, phase, nr, nc, pairs.pairIdx, pairs.pairStart, sigma, true);
            SCOPED_TRACE(testing::Message() << nr << "x" << nc << " radius " << a << "," << b << " f " << f
                                            << (noisy ? " noisy" : " smooth") << " sigma " << sigma);
            expectSameWeights(got, want, "grid pairs");
        }
}

TEST(EdgeWeights, RepeatedRunsThatWrapAcrossColumns) {
    // Every pixel lists the same index differences, so runs repeat from pixel to
    // pixel, but near the last row a difference of +1 or +2 reaches into the next
    // column: the same difference is then another offset (or none in the table).
    // Also the runs of a list whose first run does not start at 0.
    const std::int32_t diffs[] = {-41, -18, -10, -9, -2, -1, 0, 1, 2, 3, 8, 9, 10, 17, 30};
    std::mt19937 rng(31);
    for (const std::int32_t nr : {1, 2, 3, 5, 8, 9, 10, 17, 40}) {
        const std::int32_t nc = 1 + static_cast<std::int32_t>(rng() % 30);
        const std::int32_t N = nr * nc;
        std::vector<double> mag, phase;
        randomMaps(rng, nr, nc, nr % 2 == 1, mag, phase);
        for (const std::uint32_t lead : {0u, 7u}) {
            std::vector<std::uint32_t> idx(lead, 0u), start{lead};
            for (std::int32_t j = 0; j < N; ++j) {
                for (const std::int32_t d : diffs)
                    if (j + d >= 0 && j + d < N) idx.push_back(static_cast<std::uint32_t>(j + d));
                start.push_back(static_cast<std::uint32_t>(idx.size()));
            }
            Weights got = weigh(mag, phase, nr, nc, idx, start, 1.5);
            Weights want = weigh(mag, phase, nr, nc, idx, start, 1.5, true);
            SCOPED_TRACE(testing::Message() << nr << "x" << nc << " lead " << lead);
            expectSameWeights(got, want, "repeated runs");
        }
    }
}

TEST(EdgeWeights, EveryOffsetFromEveryPixel) {
    // Each pixel paired with every pixel within 9 rows and columns (all offsets of
    // the table and a ring beyond it), on a map whose phase changes at every pixel
    // and whose magnitudes all differ, so that each walk's B names the edge it
    // takes: a walk that took one wrong step would show.
    const std::int32_t nr = 23, nc = 29, N = nr * nc;
    std::vector<double> mag(N), phase(N);
    for (std::int32_t p = 0; p < N; ++p) {
        mag[p] = std::ldexp(static_cast<double>((p * 7919) % 10007), -10);
        phase[p] = static_cast<double>(p);
    }
    reference::Pairs pairs = reference::gridPairs(nr, nc, 9, 9, 1.0, 0, N);
    Weights got = weigh(mag, phase, nr, nc, pairs.pairIdx, pairs.pairStart, 0.8);
    Weights want = weigh(mag, phase, nr, nc, pairs.pairIdx, pairs.pairStart, 0.8, true);
    expectSameWeights(got, want, "every offset");
}
