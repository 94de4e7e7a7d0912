// SPDX-License-Identifier: BSD-3-Clause
// Linkage kernels against hand-computed values: the worked example, empty and
// repeated members, the index rule. (The kernels are the literal loops
// themselves; the table kernels built on them are checked bit for bit in
// test_seedtables.cpp.)
#include "linkage/linkscore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace linkseg;

namespace {
// W(0,2)=1, W(1,2)=2, W(2,0)=3, W(2,1)=4 (zero-based row, column), column-major.
std::vector<double> example() {
    std::vector<double> W(9, 0.0);
    W[0 + 2 * 3] = 1; W[1 + 2 * 3] = 2; W[2 + 0 * 3] = 3; W[2 + 1 * 3] = 4;
    return W;
}
}  // namespace

TEST(LinkScore, WorkedExample) {
    auto W = example();
    const double A[] = {1, 2}, B[] = {3};
    EXPECT_EQ(scoreOneWayLink(W.data(), 3, A, 2, B, 1, 1), 5.25);
    EXPECT_EQ(scoreOneWayLink(W.data(), 3, B, 1, A, 2, 1), 11.0);
    double parts[2];
    EXPECT_EQ(scorePairLink(W.data(), 3, A, 2, B, 1, 1, parts), 65.0 / 4);
    EXPECT_EQ(parts[0], 5.25);
    EXPECT_EQ(parts[1], 11.0);
    EXPECT_EQ(scorePairLink(W.data(), 3, A, 2, B, 1, 0, parts), 32.0);
    EXPECT_EQ(parts[0], 21.0);
    EXPECT_EQ(scoreMeanLink(W.data(), 3, A, 2, B, 1), 5.0);
}

TEST(LinkScore, EmptyAndRepeatedMembers) {
    auto W = example();
    const double A[] = {1, 2}, B[] = {3}, twice[] = {1, 1}, two[] = {2};
    EXPECT_EQ(scoreOneWayLink(W.data(), 3, A, 2, B, 0, 1), 0.0);
    EXPECT_EQ(scoreOneWayLink(W.data(), 3, A, 0, B, 1, 0), 0.0);
    EXPECT_TRUE(std::isnan(scoreOneWayLink(W.data(), 3, A, 0, B, 1, 1)));
    double parts[2];
    EXPECT_TRUE(std::isnan(scorePairLink(W.data(), 3, A, 0, B, 1, 1, parts)));
    EXPECT_TRUE(std::isnan(scoreMeanLink(W.data(), 3, A, 2, B, 0)));
    std::vector<double> R = {0.5, 3.0, 7.0, 0.25};  // 2-by-2
    // (2*W(0,1)) * (2*W(1,0)) / 4 = W(0,1)*W(1,0)
    EXPECT_EQ(scoreOneWayLink(R.data(), 2, twice, 2, two, 1, 1), 7.0 * 3.0);
    // A equal to B includes the diagonal.
    EXPECT_EQ(scoreOneWayLink(R.data(), 2, two, 1, two, 1, 0), 0.25 * 0.25);
}

TEST(LinkScore, IndexRule) {
    std::vector<double> R = {1, 2, 3, 4};
    const double low[] = {0.7}, high[] = {1.3}, half[] = {1.5}, one[] = {1}, two[] = {2};
    EXPECT_EQ(scoreOneWayLink(R.data(), 2, low, 1, half, 1, 0), scoreOneWayLink(R.data(), 2, one, 1, two, 1, 0));
    EXPECT_EQ(scoreOneWayLink(R.data(), 2, high, 1, one, 1, 0), scoreOneWayLink(R.data(), 2, one, 1, one, 1, 0));
}
