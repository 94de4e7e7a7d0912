// SPDX-License-Identifier: BSD-3-Clause
// Element-wise kernels against their literal loops, bit for bit, on random inputs
// rich in ties, near-ties around the 1e-8 margin, NaN, infinities and signed zeros.
#include "elementwise/rowcol.h"
#include "elementwise/summax.h"
#include "elementwise/summax_variants.h"
#include "elementwise/reference.h"
#include "support/cpu_levels.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <random>
#include <vector>

using namespace support;

namespace {

// Values drawn from a small pool so that equal values, values 1e-8 apart (and one
// ulp either side of that), NaN, infinities and both zeros meet often.
double pooled(std::mt19937_64& rng) {
    static const double ties[] = {0.0, -0.0, 1.0, 2.0, -1.0, 1.0 + 1e-8, 1.0 - 1e-8,
                                  std::nextafter(1.0 + 1e-8, 2.0), std::nextafter(1.0 + 1e-8, 0.0),
                                  1.0 - 1e-9, 1e-8, -1e-8, 0.5};
    static const double rare[] = {kNaN, kInf, -kInf, 1e300, -1e300};
    const std::uint64_t r = rng();
    if (r % 200 == 0) return rare[(r >> 8) % 5];
    if (r % 3 == 0) return std::uniform_real_distribution<double>(-2.0, 2.0)(rng);
    return ties[(r >> 8) % (sizeof ties / sizeof ties[0])];
}

std::vector<double> filled(std::size_t count, std::mt19937_64& rng, double (*gen)(std::mt19937_64&)) {
    std::vector<double> v(count);
    for (double& x : v) x = gen(rng);
    return v;
}

double wide(std::mt19937_64& rng) {
    const std::uint64_t r = rng();
    if (r % 10 == 0) return pooled(rng);
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;  // any double, NaN and infinities included
}

}  // namespace

TEST(RowCol, Examples) {
    const double X[] = {1, 3, 2, 4}, vrow[] = {10, 20}, add[] = {100, 200}, mul[] = {1, 2};
    double Y[4];
    linkseg::addRowCol(X, vrow, add, Y, 2, 2);
    EXPECT_EQ(std::vector<double>(Y, Y + 4), (std::vector<double>{111, 213, 122, 224}));
    linkseg::multiplyRowCol(X, vrow, mul, Y, 2, 2);
    EXPECT_EQ(std::vector<double>(Y, Y + 4), (std::vector<double>{10, 60, 40, 160}));
}

TEST(RowCol, MatchesLiteralLoopsBitForBit) {
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 300; ++trial) {
        const std::int32_t m = static_cast<std::int32_t>(rng() % 23), n = static_cast<std::int32_t>(rng() % 9);
        const auto X = filled(static_cast<std::size_t>(m) * n, rng, wide);
        const auto r = filled(n, rng, wide), c = filled(m, rng, wide);
        std::vector<double> got(X.size(), 7.0), want(X.size(), -7.0);
        linkseg::addRowCol(X.data(), r.data(), c.data(), got.data(), m, n);
        reference::addRowCol(X.data(), r.data(), c.data(), want.data(), m, n);
        EXPECT_TRUE(sameValues(got, want, NaNs::AnyMatches)) << "add, trial " << trial;
        linkseg::multiplyRowCol(X.data(), r.data(), c.data(), got.data(), m, n);
        reference::multiplyRowCol(X.data(), r.data(), c.data(), want.data(), m, n);
        EXPECT_TRUE(sameValues(got, want, NaNs::AnyMatches)) << "multiply, trial " << trial;
    }
}

TEST(SumMax, Examples) {
    // A = [1 5; 2 0], B = [3 1; 4 6], column-major.
    const double A[] = {1, 2, 5, 0}, B[] = {3, 4, 1, 6};
    double C[4] = {9, 9, 9, 9};
    linkseg::sumMaxProduct(A, B, C, 2);
    EXPECT_EQ(std::vector<double>(C, C + 4), (std::vector<double>{8, 7, 7, 8}));
    linkseg::sumMaxProductUpper(A, B, C, 2);
    EXPECT_EQ(std::vector<double>(C, C + 4), (std::vector<double>{0, 0, 7, 0}));

    // A = [1 2; 0 0], B = [0 1-1e-9; 0 1]: A(0,0) beats B(0,1) by less than the margin.
    const double A2[] = {1, 0, 2, 0}, B2[] = {0, 0, 1 - 1e-9, 1};
    linkseg::sumMaxProductUpper(A2, B2, C, 2);
    EXPECT_EQ(C[2], (1 - 1e-9) + 2);
    linkseg::sumMaxProduct(A2, B2, C, 2);
    EXPECT_EQ(C[2], 3.0);
}

TEST(SumMax, TiesNaNAndSignedZeros) {
    // n = 1: the larger value, A's on a tie; the half product is 0.
    struct { double a, b, whole; } cases[] = {
        {2, 3, 3}, {3, 2, 3}, {kNaN, 4, 4}, {4, kNaN, kNaN}, {-0.0, 0.0, 0.0}, {-kInf, -kInf, -kInf}};
    for (const auto& c : cases) {
        double C = 5;
        linkseg::sumMaxProduct(&c.a, &c.b, &C, 1);
        EXPECT_TRUE(sameBits(C, c.whole, NaNs::AnyMatches)) << c.a << " " << c.b;
        linkseg::sumMaxProductUpper(&c.a, &c.b, &C, 1);
        EXPECT_TRUE(sameBits(C, 0.0, NaNs::AnyMatches));
    }
    // Every element starts at +0: a sum of -0 terms is +0.
    const double Z[] = {-0.0, -0.0, -0.0, -0.0};
    double C[4];
    linkseg::sumMaxProduct(Z, Z, C, 2);
    for (double x : C) EXPECT_TRUE(sameBits(x, 0.0, NaNs::AnyMatches));
}

// Every variant this machine runs, and the dispatched entry points, on every size
// up to 40 (all tile remainders) and on sizes past the block sizes.
TEST(SumMax, EveryVariantMatchesLiteralLoopsBitForBit) {
    using linkseg::cpu::Level;
    const std::vector<Level> variants = linkseg::runnableLevels();
    std::cout << "variants checked:";
    for (Level level : variants) std::cout << " " << linkseg::cpu::name(level);
    std::cout << "\n";

    std::mt19937_64 rng(11);
    std::vector<std::int32_t> sizes;
    for (std::int32_t n = 0; n <= 40; ++n) sizes.push_back(n);
    for (std::int32_t n : {47, 64, 67, 100, 131, 200, 263, 300}) sizes.push_back(n);
    for (std::int32_t n : sizes) {
        const std::size_t nn = static_cast<std::size_t>(n) * n;
        const auto A = filled(nn, rng, pooled), B = filled(nn, rng, pooled);
        std::vector<double> whole(nn), upper(nn), got(nn);
        reference::sumMaxProduct(A.data(), B.data(), whole.data(), n);
        reference::sumMaxProductUpper(A.data(), B.data(), upper.data(), n);
        for (Level level : variants) {
            std::fill(got.begin(), got.end(), 3.0);
            linkseg::summax::product(level, A.data(), B.data(), got.data(), n);
            EXPECT_TRUE(sameValues(got, whole, NaNs::AnyMatches)) << linkseg::cpu::name(level) << " whole, n = " << n;
            std::fill(got.begin(), got.end(), 3.0);
            linkseg::summax::productUpper(level, A.data(), B.data(), got.data(), n);
            EXPECT_TRUE(sameValues(got, upper, NaNs::AnyMatches)) << linkseg::cpu::name(level) << " upper, n = " << n;
        }
        std::fill(got.begin(), got.end(), 3.0);
        linkseg::sumMaxProduct(A.data(), B.data(), got.data(), n);
        EXPECT_TRUE(sameValues(got, whole, NaNs::AnyMatches)) << "dispatched whole, n = " << n;
        std::fill(got.begin(), got.end(), 3.0);
        linkseg::sumMaxProductUpper(A.data(), B.data(), got.data(), n);
        EXPECT_TRUE(sameValues(got, upper, NaNs::AnyMatches)) << "dispatched upper, n = " << n;
    }
}
