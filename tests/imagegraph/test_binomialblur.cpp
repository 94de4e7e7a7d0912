// SPDX-License-Identifier: BSD-3-Clause
// The blur kernel against a literal transcription of its passes over a padded
// copy (the Octave code it replaced), bit for bit, at 1, 2, 3 and 8 threads with
// every call split, on sizes from 1-by-1 to wider than a part, and values whose
// magnitudes span many powers of two (so any change of the order of additions
// shows).
#include "imagegraph/binomialblur.h"

#include "core/threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace linkseg;

namespace {

// The padded matrix (two repeated rows and columns on every side), then each
// pass over it exactly as written: pairs first, then the centre.
struct Padded {
    std::int32_t r, c;
    std::vector<double> v;
    double at(std::int32_t i, std::int32_t j) const { return v[static_cast<std::size_t>(j) * r + i]; }
};

Padded padOf(const std::vector<double>& a, std::int32_t nr, std::int32_t nc) {
    Padded p{nr + 4, nc + 4, {}};
    p.v.resize(static_cast<std::size_t>(p.r) * p.c);
    for (std::int32_t j = 0; j < p.c; ++j)
        for (std::int32_t i = 0; i < p.r; ++i) {
            const std::int32_t si = std::min(std::max(i - 2, 0), nr - 1), sj = std::min(std::max(j - 2, 0), nc - 1);
            p.v[static_cast<std::size_t>(j) * p.r + i] = a[static_cast<std::size_t>(sj) * nr + si];
        }
    return p;
}

Padded downColumns(const Padded& x) {
    Padded y{x.r - 4, x.c, std::vector<double>(static_cast<std::size_t>(x.r - 4) * x.c)};
    for (std::int32_t j = 0; j < y.c; ++j)
        for (std::int32_t i = 0; i < y.r; ++i) {
            double s = (x.at(i, j) + x.at(i + 4, j)) * (1.0 / 16);
            s = s + (x.at(i + 1, j) + x.at(i + 3, j)) * (4.0 / 16);
            s = s + x.at(i + 2, j) * (6.0 / 16);
            y.v[static_cast<std::size_t>(j) * y.r + i] = s;
        }
    return y;
}

Padded alongRows(const Padded& x) {
    Padded y{x.r, x.c - 4, std::vector<double>(static_cast<std::size_t>(x.r) * (x.c - 4))};
    for (std::int32_t j = 0; j < y.c; ++j)
        for (std::int32_t i = 0; i < y.r; ++i) {
            double s = (x.at(i, j) + x.at(i, j + 4)) * (1.0 / 16);
            s = s + (x.at(i, j + 1) + x.at(i, j + 3)) * (4.0 / 16);
            s = s + x.at(i, j + 2) * (6.0 / 16);
            y.v[static_cast<std::size_t>(j) * y.r + i] = s;
        }
    return y;
}

std::vector<double> literalBlur(const std::vector<double>& a, std::int32_t nr, std::int32_t nc) {
    const Padded p = padOf(a, nr, nc);
    const Padded one = alongRows(downColumns(p)), two = downColumns(alongRows(p));
    std::vector<double> b(one.v.size());
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = (one.v[i] + two.v[i]) * 0.5;
    return b;
}

bool sameBits(const std::vector<double>& x, const std::vector<double>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

TEST(BinomialBlur, LiteralPassesBitForBitAtEveryThreadCount) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), power(-30.0, 30.0);
    const std::int32_t sizes[][2] = {{1, 1}, {1, 7}, {6, 1}, {2, 2}, {3, 5}, {4, 4}, {5, 3}, {17, 40}, {40, 17}, {9, 70}};
    threads::splitAlways(true);
    for (const auto& s : sizes) {
        const std::int32_t nr = s[0], nc = s[1];
        std::vector<double> a(static_cast<std::size_t>(nr) * nc);
        for (double& x : a) x = unit(rng) * std::exp2(power(rng));
        if (a.size() > 3) a[1] = -0.0;
        const std::vector<double> want = literalBlur(a, nr, nc);
        for (const int t : {1, 2, 3, 8}) {
            std::vector<double> b(a.size(), 7.0);
            binomialBlur(a.data(), nr, nc, b.data(), t);
            EXPECT_TRUE(sameBits(b, want)) << nr << "-by-" << nc << " at " << t << " threads";
        }
    }
    threads::splitAlways(false);
}

}  // namespace
