// Linkage kernels: the worked example, empty and repeated members, the index rule,
// and a differential check against the literal loops of reference.h.
#include "linkage/linkscore.h"
#include "linkage/reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace linkseg;

namespace {
// W(0,2)=1, W(1,2)=2, W(2,0)=3, W(2,1)=4 (zero-based row, column), column-major.
std::vector<double> example() {
    std::vector<double> W(9, 0.0);
    W[0 + 2 * 3] = 1; W[1 + 2 * 3] = 2; W[2 + 0 * 3] = 3; W[2 + 1 * 3] = 4;
    return W;
}
bool sameBits(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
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

TEST(LinkScore, MatchesLiteralLoopsBitForBit) {
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 200; ++trial) {
        int n = 1 + static_cast<int>(rng() % 60);
        std::vector<double> W(static_cast<std::size_t>(n) * n);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (double& w : W) w = (rng() % 4 == 0) ? 0.0 : u(rng);
        auto members = [&](int count) {
            std::vector<double> v(count);
            std::uniform_real_distribution<double> x(0.51, n + 0.49);  // fractional numbers too
            for (double& m : v) m = (rng() % 2) ? std::floor(x(rng) + 0.5) : x(rng);
            return v;
        };
        auto A = members(static_cast<int>(rng() % 12));
        auto B = members(static_cast<int>(rng() % 12));
        for (int flag = 0; flag < 2; ++flag) {
            const auto norm = static_cast<unsigned char>(flag);
            double got = scoreOneWayLink(W.data(), n, A.data(), static_cast<int>(A.size()), B.data(),
                                         static_cast<int>(B.size()), norm);
            const double* w = W.data();
            const int nA = static_cast<int>(A.size()), nB = static_cast<int>(B.size());
            EXPECT_TRUE(sameBits(got, reference::scoreOneWayLink(w, n, A.data(), nA, B.data(), nB, norm)))
                << "trial " << trial;
            double parts[2];
            double total = scorePairLink(W.data(), n, A.data(), static_cast<int>(A.size()), B.data(),
                                         static_cast<int>(B.size()), norm, parts);
            EXPECT_TRUE(sameBits(parts[0], reference::scoreOneWayLink(w, n, A.data(), nA, B.data(), nB, norm)));
            EXPECT_TRUE(sameBits(parts[1], reference::scoreOneWayLink(w, n, B.data(), nB, A.data(), nA, norm)));
            EXPECT_TRUE(sameBits(total, parts[0] + parts[1]));
        }
        EXPECT_TRUE(sameBits(scoreMeanLink(W.data(), n, A.data(), static_cast<int>(A.size()), B.data(),
                                           static_cast<int>(B.size())),
                             reference::scoreMeanLink(W.data(), n, A.data(), static_cast<int>(A.size()), B.data(),
                                                      static_cast<int>(B.size()))));
    }
}
