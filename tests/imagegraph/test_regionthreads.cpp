// SPDX-License-Identifier: BSD-3-Clause
// The region kernel's shared work (edge magnitudes, link weights, the ranked
// links, the regions' statistics summed by blocks of columns) at 1, 2, 3 and 8 threads with every call split: the same regions and
// the same merges, bit for bit, as on one thread, on images with many exact
// ties (levels of a few values) and without, and with several channels.
#include "imagegraph/regionmerge.h"

#include "core/threads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace linkseg;

namespace {

RegionTree treeAt(int threads, const std::vector<double>& v, std::int32_t d, std::int32_t nr, std::int32_t nc,
                  std::int32_t k, std::int32_t minSize) {
    setenv("LINKSEG_THREADS", std::to_string(threads).c_str(), 1);
    RegionTree t;
    growRegions(v.data(), d, nr, nc, k, 0.02, minSize, 0.5, MergeCost{}, &t);
    unsetenv("LINKSEG_THREADS");
    return t;
}

void expectSame(const RegionTree& a, const RegionTree& b, const std::string& what) {
    EXPECT_EQ(a.count, b.count) << what;
    EXPECT_EQ(a.region, b.region) << what;
    ASSERT_EQ(a.merges.size(), b.merges.size()) << what;
    for (std::size_t m = 0; m < a.merges.size(); ++m) {
        EXPECT_EQ(a.merges[m].a, b.merges[m].a) << what << " merge " << m;
        EXPECT_EQ(a.merges[m].b, b.merges[m].b) << what << " merge " << m;
        EXPECT_EQ(std::memcmp(&a.merges[m].cost, &b.merges[m].cost, sizeof(double)), 0) << what << " merge " << m;
    }
}

TEST(RegionTreeThreads, SameTreeAtEveryThreadCount) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case {
        std::int32_t nr, nc, d, levels;  // levels 0: continuous values
    };
    // The wide ones give the statistics many blocks of columns (32 columns each),
    // so that every thread sums some of them into its own region sums.
    const Case cases[] = {{37, 53, 3, 0}, {64, 31, 1, 4}, {5, 200, 2, 0}, {90, 90, 3, 3}, {1, 40, 1, 0},
                          {12, 420, 3, 0}, {9, 333, 2, 5}};
    threads::splitAlways(true);
    for (const Case& c : cases) {
        const std::size_t npix = static_cast<std::size_t>(c.nr) * c.nc;
        std::vector<double> v(npix * c.d);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::size_t p = i % npix;
            const double base = (p % c.nr) * 2 > static_cast<std::size_t>(c.nr) ? 0.6 : 0.1;
            v[i] = c.levels ? static_cast<double>(static_cast<int>(unit(rng) * c.levels)) / c.levels
                            : base + 0.1 * unit(rng);
        }
        const RegionTree one = treeAt(1, v, c.d, c.nr, c.nc, 3, 6);
        for (const int t : {2, 3, 8})
            expectSame(treeAt(t, v, c.d, c.nr, c.nc, 3, 6), one,
                       std::to_string(c.nr) + "x" + std::to_string(c.nc) + " at " + std::to_string(t) + " threads");
    }
    threads::splitAlways(false);
}

}  // namespace
