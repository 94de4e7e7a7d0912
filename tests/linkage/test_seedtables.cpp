// SPDX-License-Identifier: BSD-3-Clause
// Table kernels against the literal loops of reference.h, bit for bit, on random
// graphs and cluster lists: weights with ties, signed zeros, NaN and infinities;
// clusters empty, repeated, overlapping, with fractional member numbers, one
// holding most members, a few in a large graph; blocks of every size, lists that
// split into blocks unevenly, and graphs large enough to cross the default block.
// The kernels read the members as the gateway hands them over: zero-based indices.
#include "linkage/reference.h"
#include "linkage/linkscore.h"
#include "core/threads.h"
#include "linkage/seedtables.h"
#include "random_problems.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace linkseg;
using namespace support;
using namespace linkagetest;

namespace {

struct Problem {
    int n = 0;
    std::vector<double> W;
    std::vector<std::vector<double>> members;
    std::vector<MemberVector> clusters;        // one-based, for the reference
    std::vector<std::vector<std::int32_t>> vertices;
    std::vector<ClusterMembers> indexed;       // zero-based, for the kernels
    int nC() const { return static_cast<int>(clusters.size()); }
    // The zero-based views of the members, as the gateway converts them.
    void index() {
        vertices.clear();
        indexed.clear();
        for (const auto& m : members) {
            std::vector<std::int32_t> v;
            for (double x : m) v.push_back(reference::vertexOf(x));
            vertices.push_back(std::move(v));
        }
        for (const auto& v : vertices) indexed.push_back({v.data(), static_cast<std::int32_t>(v.size())});
    }
};

// A random graph of order n and nC clusters. partition: the clusters split a
// shuffled vertex list (as a segmentation gives); otherwise members are drawn
// freely, with repeats, overlaps, empty clusters and fractional numbers.
Problem randomProblem(std::mt19937& rng, int n, int nC, bool partition) {
    Problem p;
    p.n = n;
    p.W.resize(static_cast<std::size_t>(n) * n);
    for (double& w : p.W) w = randomWeight(rng, true);
    p.members = randomMembers(rng, n, nC, partition);
    for (auto& m : p.members) p.clusters.push_back({m.data(), static_cast<std::int32_t>(m.size())});
    p.index();
    return p;
}

// A few clusters sharing no vertex in a large graph (most vertices in none), some
// members fractional, some clusters empty.
Problem fewDisjointProblem(std::mt19937& rng, int n, int nC) {
    Problem p = randomProblem(rng, n, nC, false);
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) order[static_cast<std::size_t>(v)] = v;
    std::shuffle(order.begin(), order.end(), rng);
    std::size_t next = 0;
    for (auto& m : p.members) {
        m.clear();
        const int count = static_cast<int>(rng() % 13);
        for (int k = 0; k < count && next < order.size(); ++k)
            m.push_back(order[next++] + ((rng() % 3 == 0) ? 1.4 : 1.0));
    }
    p.clusters.clear();
    for (auto& m : p.members) p.clusters.push_back({m.data(), static_cast<std::int32_t>(m.size())});
    p.index();
    return p;
}

// One cluster holding most members (scored from on its own) among a few small ones.
Problem dominantProblem(std::mt19937& rng, int n, int nC) {
    Problem p = randomProblem(rng, n, nC, false);
    auto& big = p.members[rng() % p.members.size()];
    big.clear();
    for (int v = 0; v < n; ++v)
        if (rng() % 4 != 0) big.push_back(v + 1.0);
    std::shuffle(big.begin(), big.end(), rng);
    big.push_back(big.empty() ? 1.0 : big[0]);  // and one listed twice
    p.clusters.clear();
    for (auto& m : p.members) p.clusters.push_back({m.data(), static_cast<std::int32_t>(m.size())});
    p.index();
    return p;
}

Scratch scratchFor(const Problem& p, std::int32_t block) {
    return Scratch(scratchBytes(p.n, p.indexed.data(), p.nC(), block));
}

// A mix of sizes: many small problems and a few large ones.
template <class Check>
void forRandomProblems(unsigned seed, Check check) {
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 160; ++trial) {
        const bool large = trial % 20 == 0;
        const int n = large ? 300 + static_cast<int>(rng() % 200) : 1 + static_cast<int>(rng() % 50);
        const int nC = large ? 30 + static_cast<int>(rng() % 30) : static_cast<int>(rng() % 16);
        const Problem p = randomProblem(rng, n, nC, trial % 3 == 0);
        check(p, rng, trial);
    }
}

}  // namespace

TEST(SeedTables, OneWayRowMatchesLiteralLoops) {
    auto check = [](const Problem& p, std::mt19937& rng, const char* what, int trial, bool everyFrom) {
        if (p.nC() == 0) return;
        auto scratch = scratchFor(p, 1);
        const int reps = everyFrom ? p.nC() : 3;
        for (int rep = 0; rep < reps; ++rep) {
            const int from = everyFrom ? rep : static_cast<int>(rng() % static_cast<unsigned>(p.nC()));
            std::vector<double> got(static_cast<std::size_t>(p.nC()), 7.0), want(got.size());
            scoreOneWayRow(p.W.data(), p.n, p.indexed.data(), p.nC(), from, got.data(), scratch.data());
            reference::scoreOneWayRow(p.W.data(), p.n, p.clusters.data(), p.nC(), from, want.data());
            ASSERT_TRUE(sameValues(got, want, NaNs::AnyMatches)) << what << " trial " << trial << " from " << from;
        }
    };
    forRandomProblems(1, [&](const Problem& p, std::mt19937& rng, int trial) { check(p, rng, "", trial, false); });
    std::mt19937 rng(6);
    for (int trial = 0; trial < 10; ++trial) {
        // A few small clusters in a large graph: rows gathered at the few vertices.
        check(randomProblem(rng, 1000, 2 + trial % 4, false), rng, "sparse", trial, true);
        // One cluster holding most members, from it and towards it.
        check(dominantProblem(rng, 60 + trial * 17, 1 + trial % 5), rng, "dominant", trial, true);
    }
}

// Both tables (and the pair table alone) against the literal loops, for the
// normalise flags 0, 1 and 2 (any non-zero byte sets it).
void expectSeedTables(const Problem& p, std::int32_t block, const char* what, int trial) {
    auto scratch = scratchFor(p, block);
    const std::size_t cells = static_cast<std::size_t>(p.nC()) * p.nC();
    for (int flag = 0; flag < 3; ++flag) {
        const auto normalise = static_cast<unsigned char>(flag);
        std::vector<double> link(cells, 7.0), oneWay(cells, 7.0), wantLink(cells), wantOneWay(cells);
        fillSeedTables(p.W.data(), p.n, p.indexed.data(), p.nC(), normalise, link.data(), oneWay.data(), block,
                       scratch.data());
        reference::fillSeedTables(p.W.data(), p.n, p.clusters.data(), p.nC(), normalise, wantLink.data(),
                                  wantOneWay.data());
        ASSERT_TRUE(sameValues(link, wantLink, NaNs::AnyMatches)) << what << " trial " << trial << " block " << block;
        ASSERT_TRUE(sameValues(oneWay, wantOneWay, NaNs::AnyMatches)) << what << " trial " << trial << " block " << block;
        std::vector<double> alone(cells, 7.0);
        fillSeedTables(p.W.data(), p.n, p.indexed.data(), p.nC(), normalise, alone.data(), nullptr, block,
                       scratch.data());
        ASSERT_TRUE(sameValues(alone, wantLink, NaNs::AnyMatches)) << what << " alone, trial " << trial << " block " << block;
    }
}

TEST(SeedTables, SeedTablesMatchLiteralLoops) {
    // Blocks of one cluster, of a few (lists splitting unevenly), and the default.
    forRandomProblems(2, [](const Problem& p, std::mt19937& rng, int trial) {
        if (p.nC() == 0) return expectSeedTables(p, 0, "empty", trial);
        const std::int32_t blocks[] = {1, 1 + static_cast<std::int32_t>(rng() % 7), seedBlock(p.n, p.nC())};
        for (std::int32_t block : blocks) expectSeedTables(p, block, "random", trial);
    });
    std::mt19937 rng(7);
    for (int trial = 0; trial < 8; ++trial) {
        expectSeedTables(randomProblem(rng, 1000, 2 + trial % 5, false), 1 + trial % 3, "sparse", trial);
        const Problem few = fewDisjointProblem(rng, 1000, 2 + trial % 7);
        expectSeedTables(few, 1 + trial % 3, "few disjoint", trial);
        expectSeedTables(few, seedBlock(few.n, few.nC()), "few disjoint", trial);
        const Problem d = dominantProblem(rng, 50 + trial * 23, 1 + trial % 6);
        expectSeedTables(d, 1 + trial % 3, "dominant", trial);
        expectSeedTables(d, seedBlock(d.n, d.nC()), "dominant", trial);
    }
}

// A graph large enough that the default block holds fewer clusters than the list.
TEST(SeedTables, SeedTablesCrossTheDefaultBlock) {
    std::mt19937 rng(8);
    const Problem p = randomProblem(rng, 3000, 400, true);
    const std::int32_t block = seedBlock(p.n, p.nC());
    ASSERT_LT(block, p.nC());
    ASSERT_GT(block, 1);
    expectSeedTables(p, block, "large", 0);
}

TEST(SeedTables, DefaultBlockKeepsItsSumsWithinAFewMegabytes) {
    EXPECT_EQ(seedBlock(4000, 0), 0);
    EXPECT_EQ(seedBlock(10, 7), 7);  // small graphs: the whole list at once
    for (std::int32_t n : {1000, 3000, 4000, 100000, 2000000}) {
        const std::int32_t block = seedBlock(n, 1 << 20);
        EXPECT_GE(block, 1);
        if (block > 1) {
            EXPECT_LE(static_cast<double>(block) * n * sizeof(double), 8.0 * (1 << 20)) << n;
        }
    }
}

TEST(SeedTables, MeanLinkTableMatchesLiteralLoops) {
    forRandomProblems(3, [](const Problem& p, std::mt19937&, int trial) {
        auto scratch = scratchFor(p, 0);
        const std::size_t cells = static_cast<std::size_t>(p.nC()) * p.nC();
        std::vector<double> got(cells, 7.0), want(cells);
        fillMeanLinkTable(p.W.data(), p.n, p.indexed.data(), p.nC(), got.data(), scratch.data());
        reference::fillMeanLinkTable(p.W.data(), p.n, p.clusters.data(), p.nC(), want.data());
        ASSERT_TRUE(sameValues(got, want, NaNs::AnyMatches)) << "trial " << trial;
    });
}

TEST(SeedTables, NearTablesMatchLiteralLoops) {
    forRandomProblems(4, [](const Problem& p, std::mt19937& rng, int trial) {
        const std::size_t cells = static_cast<std::size_t>(p.nC()) * p.nC();
        // Masks: random marks (every byte, diagonal and lower triangle too), all, none.
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<unsigned char> mask(cells);
            for (auto& m : mask) m = kind == 0 ? static_cast<unsigned char>((rng() % 3 == 0) ? 1 + rng() % 255 : 0)
                                               : static_cast<unsigned char>(kind == 1);
            std::vector<double> start(cells);
            reference::fillMeanLinkTable(p.W.data(), p.n, p.clusters.data(), p.nC(), start.data());
            std::vector<double> link = start, oneWay(cells, 7.0), wantLink = start, wantOneWay(cells);
            fillNearTables(p.W.data(), p.n, p.indexed.data(), p.nC(), mask.data(), link.data(), oneWay.data(), 1);
            reference::fillNearTables(p.W.data(), p.n, p.clusters.data(), p.nC(), mask.data(), wantLink.data(),
                                      wantOneWay.data());
            ASSERT_TRUE(sameValues(link, wantLink, NaNs::AnyMatches)) << "trial " << trial << " mask " << kind;
            ASSERT_TRUE(sameValues(oneWay, wantOneWay, NaNs::AnyMatches)) << "trial " << trial << " mask " << kind;
            // The same bits, NaNs too, on 2, 3 and 8 threads, every call split.
            threads::splitAlways(true);
            for (int t : {2, 3, 8}) {
                std::vector<double> link2 = start, oneWay2(cells, 7.0);
                fillNearTables(p.W.data(), p.n, p.indexed.data(), p.nC(), mask.data(), link2.data(), oneWay2.data(),
                               t);
                EXPECT_TRUE(sameValues(link2, link, NaNs::Strict)) << t << " threads, trial " << trial;
                EXPECT_TRUE(sameValues(oneWay2, oneWay, NaNs::Strict)) << t << " threads, trial " << trial;
            }
            threads::splitAlways(false);
            std::vector<double> alone = start;
            fillNearTables(p.W.data(), p.n, p.indexed.data(), p.nC(), mask.data(), alone.data(), nullptr);
            ASSERT_TRUE(sameValues(alone, wantLink, NaNs::AnyMatches)) << "trial " << trial << " mask " << kind;
        }
    });
}

// The identities between the modules' kernels: every table entry is the pair
// kernel's value for its pair.
TEST(SeedTables, EntriesAreThePairKernels) {
    std::mt19937 rng(5);
    const Problem p = randomProblem(rng, 40, 9, false);
    const int nC = p.nC();
    const std::int32_t block = seedBlock(p.n, nC);
    auto scratch = scratchFor(p, block);
    const std::size_t cells = static_cast<std::size_t>(nC) * nC;
    std::vector<double> link(cells), oneWay(cells), mean(cells), row(static_cast<std::size_t>(nC));
    fillSeedTables(p.W.data(), p.n, p.indexed.data(), nC, 1, link.data(), oneWay.data(), block, scratch.data());
    fillMeanLinkTable(p.W.data(), p.n, p.indexed.data(), nC, mean.data(), scratch.data());
    for (int r = 0; r < nC; ++r) {
        scoreOneWayRow(p.W.data(), p.n, p.indexed.data(), nC, r, row.data(), scratch.data());
        for (int c = 0; c < nC; ++c) {
            const MemberVector a = p.clusters[static_cast<std::size_t>(r)], b = p.clusters[static_cast<std::size_t>(c)];
            const std::size_t rc = static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * nC;
            if (r == c) {
                EXPECT_EQ(row[static_cast<std::size_t>(c)], kUnscored);
                EXPECT_EQ(oneWay[rc], kUnscored);
                EXPECT_EQ(link[rc], kUnscored);
                EXPECT_EQ(mean[rc], kUnscored);
                continue;
            }
            const double d = scoreOneWayLink(p.W.data(), p.n, a.members, a.count, b.members, b.count, 1);
            EXPECT_TRUE(sameBits(row[static_cast<std::size_t>(c)], d, NaNs::AnyMatches));
            EXPECT_TRUE(sameBits(oneWay[rc], d, NaNs::AnyMatches));
            double parts[2];
            if (r < c) {
                EXPECT_TRUE(sameBits(link[rc], scorePairLink(p.W.data(), p.n, a.members, a.count, b.members,
                                                             b.count, 1, parts), NaNs::AnyMatches));
                EXPECT_TRUE(sameBits(mean[rc], -scoreMeanLink(p.W.data(), p.n, a.members, a.count, b.members,
                                                              b.count), NaNs::AnyMatches));
            } else {
                EXPECT_EQ(link[rc], kUnscored);
                EXPECT_TRUE(sameBits(mean[rc], mean[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * nC], NaNs::AnyMatches));
            }
        }
    }
}

TEST(SeedTables, NoWeightBetweenClustersIsNegativeZero) {
    std::vector<double> W(16, 0.0);
    W[0 + 1 * 4] = 2.0;  // only within cluster {1, 2}
    const std::int32_t a[] = {0, 1}, b[] = {2, 3};
    const ClusterMembers clusters[] = {{a, 2}, {b, 2}};
    double table[4];
    Scratch scratch(scratchBytes(4, clusters, 2, 0));
    fillMeanLinkTable(W.data(), 4, clusters, 2, table, scratch.data());
    EXPECT_TRUE(std::signbit(table[2]) && table[2] == 0.0);
    EXPECT_TRUE(std::signbit(table[1]) && table[1] == 0.0);
    EXPECT_EQ(table[0], kUnscored);
    EXPECT_EQ(table[3], kUnscored);
}
