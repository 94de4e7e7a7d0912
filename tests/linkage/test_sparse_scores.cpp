// SPDX-License-Identifier: BSD-3-Clause
// Sparse weight graphs: the sparse kernels against the literal loops of
// reference.h on the same graph stored densely, bit for bit (random sparsity,
// unsymmetric graphs, NaN, +-Inf and explicitly stored signed zeros, repeated and
// fractional members, empty clusters, clusters large enough for the scatter way);
// then the shipped gateways through the standalone host: sparse against full,
// and the refusal of malformed sparse matrices with their messages.
#include "linkage/reference.h"
#include "linkage/sparsescores.h"
#include "random_problems.h"
#include "mxhost.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace linkseg;
using namespace support;
using namespace linkagetest;

namespace {

const double U = reference::kUnscored;


// A random sparse graph, its dense copy (absent entries +0), and a cluster list in
// both forms: one-based doubles for the reference, zero-based vertices for the kernels.
struct Problem {
    int n = 0;
    std::vector<std::size_t> jc, ir;
    std::vector<double> pr, im, dense;
    std::vector<std::vector<double>> members;
    std::vector<std::vector<std::int32_t>> vertices;
    std::vector<MemberVector> views;
    std::vector<ClusterMembers> lists;
    int nC() const { return static_cast<int>(views.size()); }
    SparseMatrix W() const {
        return SparseMatrix{pr.data(), nullptr, ir.data(), jc.data(), n, n, static_cast<std::int32_t>(pr.size())};
    }
};

// density: the chance of each entry being stored (no symmetry). partition: as in
// randomMembers. specials: NaN and +-Inf among the weights (left out of large
// graphs, where one of them would make almost every sum NaN and hide the order of
// the others).
Problem randomProblem(std::mt19937& rng, int n, int nC, double density, bool partition, bool specials = true) {
    Problem p;
    p.n = n;
    p.dense.assign(static_cast<std::size_t>(n) * n, 0.0);
    std::bernoulli_distribution stored(density);
    p.jc.push_back(0);
    for (int c = 0; c < n; ++c) {
        for (int r = 0; r < n; ++r) {
            if (!stored(rng)) continue;
            const double w = randomWeight(rng, specials);
            p.ir.push_back(static_cast<std::size_t>(r));
            p.pr.push_back(w);
            p.im.push_back(randomWeight(rng, true));
            p.dense[static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * n] = w;
        }
        p.jc.push_back(p.ir.size());
    }
    p.members = randomMembers(rng, n, nC, partition);
    for (const auto& m : p.members) {
        std::vector<std::int32_t> v;
        for (double x : m) v.push_back(static_cast<std::int32_t>(x - 0.5));
        p.vertices.push_back(v);
    }
    for (std::size_t k = 0; k < p.members.size(); ++k) {
        p.views.push_back({p.members[k].data(), static_cast<std::int32_t>(p.members[k].size())});
        p.lists.push_back({p.vertices[k].data(), static_cast<std::int32_t>(p.vertices[k].size())});
    }
    return p;
}

// Small graphs of every density, and large ones with few big clusters (the
// table kernels then score pairs by scatter, not by lookups).
template <class Check>
void forRandomProblems(unsigned seed, Check check) {
    std::mt19937 rng(seed);
    const double densities[] = {0.0, 0.02, 0.1, 0.3, 1.0};
    for (int trial = 0; trial < 150; ++trial) {
        const bool large = trial % 15 == 0;
        const int n = large ? 200 + static_cast<int>(rng() % 200) : 1 + static_cast<int>(rng() % 40);
        const int nC = large ? 2 + static_cast<int>(rng() % 6) : static_cast<int>(rng() % 14);
        // Large graphs alternate between sparse and dense enough that a column holds
        // more members of a cluster than the short sort handles.
        const double density = large ? (trial % 30 == 0 ? 0.05 : 0.4) : densities[trial % 5];
        const Problem p = randomProblem(rng, n, nC, density, large || trial % 3 == 0, !large);
        check(p, rng, trial);
    }
}

}  // namespace

// ---------------------------------------------------------------- kernels

TEST(SparseScores, WorkedExample) {
    // W(0,2)=1, W(1,2)=2, W(2,0)=3, W(2,1)=4.
    const std::vector<std::size_t> jc{0, 1, 2, 4}, ir{2, 2, 0, 1};
    const std::vector<double> pr{3, 4, 1, 2};
    const SparseMatrix W{pr.data(), nullptr, ir.data(), jc.data(), 3, 3, 4};
    const std::int32_t a[] = {0, 1}, b[] = {2};
    const ClusterMembers A{a, 2}, B{b, 1};
    Scratch s(sparseScatterBytes(3, 2));
    for (void* scratch : {static_cast<void*>(nullptr), s.p}) {
        double parts[2];
        EXPECT_EQ(scorePairLinkSparse(W, A, B, 1, parts, scratch), 65.0 / 4);
        EXPECT_EQ(parts[0], 5.25);
        EXPECT_EQ(parts[1], 11.0);
        EXPECT_EQ(scorePairLinkSparse(W, A, B, 0, parts, scratch), 32.0);
    }
    EXPECT_EQ(scoreMeanLinkSparse(W, A, B), 5.0);
}

// Both ways (lookups without scratch, scatter with it) give the literal loops' values.
TEST(SparseScores, PairKernelsMatchLiteralLoops) {
    forRandomProblems(1, [](const Problem& p, std::mt19937& rng, int trial) {
        if (p.nC() == 0) return;
        const SparseMatrix W = p.W();
        std::int32_t most = 0;
        for (const auto& l : p.lists) most = std::max(most, l.count);
        Scratch s(sparseScatterBytes(p.n, most));
        for (int rep = 0; rep < 6; ++rep) {
            const std::size_t j = rng() % p.lists.size(), i = rng() % p.lists.size();
            const MemberVector a = p.views[j], b = p.views[i];
            for (int flag = 0; flag < 3; ++flag) {
                const auto normalise = static_cast<unsigned char>(flag);
                double want[2];
                const double total = reference::scorePairLink(p.dense.data(), p.n, a.members, a.count, b.members,
                                                              b.count, normalise, want);
                for (void* scratch : {static_cast<void*>(nullptr), s.p}) {
                    double got[2];
                    const double t = scorePairLinkSparse(W, p.lists[j], p.lists[i], normalise, got, scratch);
                    ASSERT_TRUE(sameBits(t, total, NaNs::AnyMatches) && sameBits(got[0], want[0], NaNs::AnyMatches) &&
                                sameBits(got[1], want[1], NaNs::AnyMatches))
                        << "trial " << trial << " pair " << j << "," << i << (scratch ? " scatter" : " lookups");
                    ASSERT_TRUE(sameBits(scoreOneWayLinkSparse(W, p.lists[j], p.lists[i], normalise, scratch),
                                         want[0], NaNs::AnyMatches));
                }
            }
            ASSERT_TRUE(sameBits(scoreMeanLinkSparse(W, p.lists[j], p.lists[i]),
                                 reference::scoreMeanLink(p.dense.data(), p.n, a.members, a.count, b.members, b.count),
                                 NaNs::AnyMatches))
                << "trial " << trial;
            // What the gateway asks for is either nothing or the scatter's bytes.
            const std::size_t asked = sparsePairScratchBytes(W, p.lists[j], p.lists[i]);
            EXPECT_TRUE(asked == 0 ||
                        asked == sparseScatterBytes(p.n, std::max(p.lists[j].count, p.lists[i].count)));
        }
    });
}

TEST(SparseScores, OneWayRowMatchesLiteralLoops) {
    forRandomProblems(2, [](const Problem& p, std::mt19937& rng, int trial) {
        if (p.nC() == 0) return;
        Scratch s(sparseTableScratchBytes(p.n, p.lists.data(), p.nC()));
        for (int rep = 0; rep < 3; ++rep) {
            const int from = static_cast<int>(rng() % static_cast<unsigned>(p.nC()));
            std::vector<double> got(static_cast<std::size_t>(p.nC()), 7.0), want(got.size());
            scoreOneWayRowSparse(p.W(), p.lists.data(), p.nC(), from, got.data(), s.p);
            reference::scoreOneWayRow(p.dense.data(), p.n, p.views.data(), p.nC(), from, want.data());
            ASSERT_TRUE(sameValues(got, want, NaNs::AnyMatches)) << "trial " << trial << " from " << from;
        }
    });
}

TEST(SparseScores, SeedTablesMatchLiteralLoops) {
    forRandomProblems(3, [](const Problem& p, std::mt19937&, int trial) {
        Scratch s(sparseTableScratchBytes(p.n, p.lists.data(), p.nC()));
        const std::size_t cells = static_cast<std::size_t>(p.nC()) * p.nC();
        for (int flag = 0; flag < 3; ++flag) {
            const auto normalise = static_cast<unsigned char>(flag);
            std::vector<double> link(cells, 7.0), oneWay(cells, 7.0), wantLink(cells), wantOneWay(cells);
            fillSeedTablesSparse(p.W(), p.lists.data(), p.nC(), normalise, link.data(), oneWay.data(), s.p);
            reference::fillSeedTables(p.dense.data(), p.n, p.views.data(), p.nC(), normalise, wantLink.data(),
                                      wantOneWay.data());
            ASSERT_TRUE(sameValues(link, wantLink, NaNs::AnyMatches)) << "trial " << trial;
            ASSERT_TRUE(sameValues(oneWay, wantOneWay, NaNs::AnyMatches)) << "trial " << trial;
            std::vector<double> alone(cells, 7.0);
            fillSeedTablesSparse(p.W(), p.lists.data(), p.nC(), normalise, alone.data(), nullptr, s.p);
            ASSERT_TRUE(sameValues(alone, wantLink, NaNs::AnyMatches)) << "trial " << trial;
        }
    });
}

TEST(SparseScores, MeanLinkAndNearTablesMatchLiteralLoops) {
    forRandomProblems(4, [](const Problem& p, std::mt19937& rng, int trial) {
        Scratch s(sparseTableScratchBytes(p.n, p.lists.data(), p.nC()));
        const std::size_t cells = static_cast<std::size_t>(p.nC()) * p.nC();
        std::vector<double> start(cells, 7.0), want(cells);
        fillMeanLinkTableSparse(p.W(), p.lists.data(), p.nC(), start.data(), s.p);
        reference::fillMeanLinkTable(p.dense.data(), p.n, p.views.data(), p.nC(), want.data());
        ASSERT_TRUE(sameValues(start, want, NaNs::AnyMatches)) << "trial " << trial;
        // Masks: random marks (diagonal and lower triangle too), all, none.
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<unsigned char> mask(cells);
            for (auto& m : mask) m = kind == 0 ? static_cast<unsigned char>((rng() % 3 == 0) ? 1 + rng() % 255 : 0)
                                               : static_cast<unsigned char>(kind == 1);
            std::vector<double> link = start, oneWay(cells, 7.0), wantLink = start, wantOneWay(cells);
            fillNearTablesSparse(p.W(), p.lists.data(), p.nC(), mask.data(), link.data(), oneWay.data(), s.p);
            reference::fillNearTables(p.dense.data(), p.n, p.views.data(), p.nC(), mask.data(), wantLink.data(),
                                      wantOneWay.data());
            ASSERT_TRUE(sameValues(link, wantLink, NaNs::AnyMatches)) << "trial " << trial << " mask " << kind;
            ASSERT_TRUE(sameValues(oneWay, wantOneWay, NaNs::AnyMatches)) << "trial " << trial << " mask " << kind;
            std::vector<double> alone = start;
            fillNearTablesSparse(p.W(), p.lists.data(), p.nC(), mask.data(), alone.data(), nullptr, s.p);
            ASSERT_TRUE(sameValues(alone, wantLink, NaNs::AnyMatches)) << "trial " << trial << " mask " << kind;
        }
    });
}

// The cases where skipping absent entries would go wrong if an order or a sign
// were lost: a stored -0 as the only term, -0 products, and a single Inf meeting
// an absent entry (Inf * 0 = NaN, which the sparse sums must produce too).
TEST(SparseScores, SignedZerosAndInfinityMeetingAbsentEntries) {
    // 2-by-2: W(0,1) = -0 stored, W(1,0) = Inf or -3, W(1,1) absent.
    for (double w10 : {kInf, -3.0}) {
        const std::vector<std::size_t> jc{0, 1, 2}, ir{1, 0};
        const std::vector<double> pr{w10, -0.0};
        const std::vector<double> dense{0.0, w10, -0.0, 0.0};
        const SparseMatrix W{pr.data(), nullptr, ir.data(), jc.data(), 2, 2, 2};
        const std::int32_t a[] = {0}, b[] = {1};
        const double am[] = {1}, bm[] = {2};
        Scratch s(sparseScatterBytes(2, 1));
        for (void* scratch : {static_cast<void*>(nullptr), s.p}) {
            double got[2], want[2];
            const double t = scorePairLinkSparse(W, {a, 1}, {b, 1}, 0, got, scratch);
            EXPECT_TRUE(
                sameBits(t, reference::scorePairLink(dense.data(), 2, am, 1, bm, 1, 0, want), NaNs::AnyMatches));
            EXPECT_TRUE(sameBits(got[0], want[0], NaNs::AnyMatches) && sameBits(got[1], want[1], NaNs::AnyMatches))
                << w10;
        }
        EXPECT_TRUE(sameBits(scoreMeanLinkSparse(W, {a, 1}, {b, 1}),
                             reference::scoreMeanLink(dense.data(), 2, am, 1, bm, 1), NaNs::AnyMatches));
    }
}

// ---------------------------------------------------------------- gateways

namespace {

using mxhost::Array;
using mxhost::CallResult;
using mxhost::Module;

Array sparseOf(const Problem& p, bool complex = false) {
    return mxhost::sparseDouble(static_cast<std::size_t>(p.n), static_cast<std::size_t>(p.n), p.jc, p.ir, p.pr,
                                complex ? p.im : std::vector<double>{});
}
Array fullOf(const Problem& p) {
    return mxhost::fullDouble(static_cast<std::size_t>(p.n), static_cast<std::size_t>(p.n), p.dense);
}
Array cellOf(const Problem& p) {
    std::vector<Array> e;
    for (std::size_t k = 0; k < p.members.size(); ++k) {
        if (k % 2) e.push_back(mxhost::columnVector(p.members[k]));
        else e.push_back(mxhost::rowVector(p.members[k]));
    }
    return mxhost::cell(1, p.members.size(), std::move(e));
}

class SparseGateways : public ::testing::Test {
protected:
    void SetUp() override {
        // A stand-in for rukFindKcCluster whose marks depend on the table's values
        // only (so equal tables get equal masks); it keeps the last table.
        mxhost::registerFunction("rukFindKcCluster", [this](int, mxArray* plhs[], int, mxArray* prhs[]) {
            table = mxhost::values(prhs[0]);
            const std::size_t nC = mxhost::rows(prhs[0]);
            plhs[0] = mxCreateLogicalMatrix(nC, nC);
            mxLogical* m = mxGetLogicals(plhs[0]);
            for (std::size_t k = 0; k < nC * nC; ++k) {
                const std::uint64_t bits = bitsOf(table[k]);
                m[k] = static_cast<mxLogical>(table[k] == 0.0 || (bits >> 7) % 3 != 0);
            }
            return 0;
        });
    }
    void TearDown() override { mxhost::clearFunctions(); }
    std::vector<double> table;
};

void expectSameOutputs(const CallResult& got, const CallResult& want, int count, const std::string& what) {
    ASSERT_TRUE(got.ok) << what << ": " << got.message;
    ASSERT_TRUE(want.ok) << what << ": " << want.message;
    for (int k = 0; k < count; ++k) {
        EXPECT_EQ(mxhost::rows(got.out(k)), mxhost::rows(want.out(k))) << what;
        EXPECT_TRUE(sameValues(mxhost::values(got.out(k)), mxhost::values(want.out(k)), NaNs::AnyMatches))
            << what << " output " << k + 1;
    }
    EXPECT_EQ(got.arraysLeftOver, 0u) << what;
    EXPECT_EQ(got.callocsLeftOver, 0u) << what;
    EXPECT_FALSE(got.modifiedInputs) << what;
}

}  // namespace

// Every module, sparse graphW (real and complex) against the same graph full.
TEST_F(SparseGateways, SparseCallsGiveTheFullCallsOutputs) {
    std::mt19937 rng(21);
    Module link("zelLinkScore"), one("zelOneWayScore"), all("zelOneWayScoreAll"), grid("zelSeedGrid"),
        near("zelSeedGridNear");
    for (int trial = 0; trial < 24; ++trial) {
        const int n = trial % 6 == 0 ? 150 : 1 + static_cast<int>(rng() % 30);
        const int nC = trial % 6 == 0 ? 5 : 1 + static_cast<int>(rng() % 8);
        const Problem p = randomProblem(rng, n, nC, trial % 6 == 0 ? 0.05 : 0.15, trial % 2 == 0);
        auto F = fullOf(p), C = cellOf(p);
        auto yes = mxhost::logical(1, 1, {1}), no = mxhost::logical(1, 1, {0}), kc = mxhost::scalar(2);
        for (bool complex : {false, true}) {
            auto S = sparseOf(p, complex);
            const std::string what = "trial " + std::to_string(trial) + (complex ? " complex" : "");
            for (int k = 0; k < nC; ++k) {
                auto from = mxhost::scalar(k + 1), to = mxhost::scalar((k * 7 + 3) % nC + 1);
                auto A = mxhost::rowVector(p.members[static_cast<std::size_t>(k)]);
                auto B = mxhost::rowVector(p.members[static_cast<std::size_t>((k * 7 + 3) % nC)]);
                expectSameOutputs(link.call(3, {S.get(), A.get(), B.get()}), link.call(3, {F.get(), A.get(), B.get()}), 3,
                                  what + " zelLinkScore");
                expectSameOutputs(one.call(1, {S.get(), C.get(), from.get(), to.get()}),
                                  one.call(1, {F.get(), C.get(), from.get(), to.get()}), 1, what + " zelOneWayScore");
                expectSameOutputs(all.call(1, {S.get(), C.get(), from.get()}), all.call(1, {F.get(), C.get(), from.get()}),
                                  1, what + " zelOneWayScoreAll");
            }
            for (const Array* flag : {&yes, &no})
                expectSameOutputs(grid.call(2, {S.get(), C.get(), flag->get()}),
                                  grid.call(2, {F.get(), C.get(), flag->get()}), 2, what + " zelSeedGrid");
            CallResult sparseNear = near.call(2, {S.get(), C.get(), kc.get()});
            const std::vector<double> sparseTable = table;
            CallResult fullNear = near.call(2, {F.get(), C.get(), kc.get()});
            EXPECT_TRUE(sameValues(sparseTable, table, NaNs::AnyMatches))
                << what << " table handed to rukFindKcCluster";
            expectSameOutputs(sparseNear, fullNear, 2, what + " zelSeedGridNear");
        }
    }
}

// Malformed sparse matrices (which only a hand-made array can be) are refused with
// a message before anything is created; a sparse non-double graphW likewise.
TEST_F(SparseGateways, MalformedSparseGraphsAreRefused) {
    using mxhost::sparseDouble;
    const char* unsorted =
        "graphW is a malformed sparse matrix: the row indices of each column must ascend strictly "
        "(no unsorted or duplicate entries)";
    const char* starts =
        "graphW is a malformed sparse matrix: its column starts must begin at 0, never decrease and stay within its "
        "capacity";
    const char* beyond = "graphW is a malformed sparse matrix: a row index lies beyond its order";
    // The rows are checked in the columns the clusters address, once their members
    // are checked and written: those refusals hold the member blocks.
    struct Case {
        Array W;
        const char* reason;
        const char* message;
        long scratch = 0;  // mxCalloc blocks the refusal may hold
    };
    std::vector<Case> cases;
    // Column 2 (zero-based 1) is the bad one; vertices 1 ... 3 all in clusters.
    const long held = kCheckedMemberBlocks;
    cases.push_back({sparseDouble(3, 3, {0, 1, 3, 4}, {0, 2, 1, 2}, {1, 2, 3, 4}), "unsortedRows", unsorted, held});
    cases.push_back({sparseDouble(3, 3, {0, 1, 3, 4}, {0, 1, 1, 2}, {1, 2, 3, 4}), "unsortedRows", unsorted,
                     held});  // a duplicate
    cases.push_back({sparseDouble(3, 3, {0, 1, 3, 4}, {0, 1, 3, 2}, {1, 2, 3, 4}), "rowOutOfRange", beyond, held});
    cases.push_back({sparseDouble(3, 3, {0, 2, 1, 4}, {0, 1, 1, 2}, {1, 2, 3, 4}), "badColumnStarts", starts});
    // starts beyond the capacity
    cases.push_back({sparseDouble(3, 3, {0, 1, 2, 9}, {0, 1, 2}, {1, 2, 3}, {}, 3), "badColumnStarts", starts});
    cases.push_back({mxhost::sparseLogical(3, 3, {0, 1, 2, 3}, {0, 1, 2}), "notDouble",
                     "graphW must be a double matrix, full or sparse"});
    {
        // First column start not 0.
        Array a = sparseDouble(3, 3, {0, 1, 2, 3}, {0, 1, 2}, {1, 2, 3});
        mxGetJc(a.get())[0] = 1;
        cases.push_back({std::move(a), "badColumnStarts", starts});
    }
    auto C = mxhost::cell(1, 2, [] {
        std::vector<Array> e;
        e.push_back(mxhost::rowVector({1, 2}));
        e.push_back(mxhost::rowVector({3}));
        return e;
    }());
    auto A = mxhost::rowVector({1, 2}), B = mxhost::rowVector({3}), one = mxhost::scalar(1),
         two = mxhost::scalar(2), yes = mxhost::logical(1, 1, {1});
    struct Call {
        const char* module;
        int nlhs;
        std::vector<const mxArray*> rest;  // the inputs after graphW
    } calls[] = {{"zelLinkScore", 3, {A.get(), B.get()}},
                 {"zelOneWayScore", 1, {C.get(), one.get(), two.get()}},
                 {"zelOneWayScoreAll", 1, {C.get(), one.get()}},
                 {"zelSeedGrid", 2, {C.get(), yes.get()}},
                 {"zelSeedGridNear", 2, {C.get(), two.get()}}};
    for (const Call& call : calls) {
        std::vector<Refusal> refusals;
        for (const Case& c : cases) {
            std::vector<const mxArray*> in{c.W.get()};
            in.insert(in.end(), call.rest.begin(), call.rest.end());
            refusals.push_back({call.nlhs, in, c.reason, c.message, c.scratch});
        }
        expectRefusals(Module(call.module), refusals);
    }
}

// The modules that read a few clusters check only those clusters' columns: a
// merge loop's call does not walk the whole graph. A bad column elsewhere is
// found by the modules that read every column.
TEST_F(SparseGateways, PairModulesCheckOnlyTheColumnsTheyRead) {
    // Column 3 (vertex 4) unsorted; clusters {1, 2} and {3} never read it.
    auto W = mxhost::sparseDouble(4, 4, {0, 1, 2, 4, 6}, {2, 2, 0, 1, 3, 0}, {3, 4, 1, 2, 5, 6});
    auto C = mxhost::cell(1, 3, [] {
        std::vector<Array> e;
        e.push_back(mxhost::rowVector({1, 2}));
        e.push_back(mxhost::rowVector({3}));
        e.push_back(mxhost::rowVector({4}));
        return e;
    }());
    auto A = mxhost::rowVector({1, 2}), B = mxhost::rowVector({3}), D = mxhost::rowVector({4}),
         one = mxhost::scalar(1), two = mxhost::scalar(2), three = mxhost::scalar(3);
    CallResult r = Module("zelLinkScore").call(3, {W.get(), A.get(), B.get()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(mxhost::values(r.out(0)), std::vector<double>{65.0 / 4});
    r = Module("zelOneWayScore").call(1, {W.get(), C.get(), one.get(), two.get()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(mxhost::values(r.out(0)), std::vector<double>{5.25});
    EXPECT_EQ(r.callocsLeftOver, 0u);
    EXPECT_EQ(Module("zelLinkScore").call(3, {W.get(), A.get(), D.get()}).id, "linkseg:zelLinkScore:unsortedRows");
    EXPECT_EQ(Module("zelOneWayScore").call(1, {W.get(), C.get(), three.get(), one.get()}).id,
              "linkseg:zelOneWayScore:unsortedRows");
    EXPECT_EQ(Module("zelOneWayScoreAll").call(1, {W.get(), C.get(), one.get()}).id,
              "linkseg:zelOneWayScoreAll:unsortedRows");
}

// Failed scratch allocations and output creations on the sparse path end the
// call with a message and leave nothing behind.
TEST_F(SparseGateways, FailedAllocationsEndTheCallCleanly) {
    std::mt19937 rng(5);
    const Problem p = randomProblem(rng, 60, 4, 0.1, true);
    auto S = sparseOf(p), C = cellOf(p);
    auto A = mxhost::rowVector(p.members[0]), B = mxhost::rowVector(p.members[1]);
    auto one = mxhost::scalar(1), two = mxhost::scalar(2), yes = mxhost::logical(1, 1, {1});
    struct {
        const char* module;
        int nlhs;
        std::vector<const mxArray*> in;
    } cases[] = {{"zelLinkScore", 3, {S.get(), A.get(), B.get()}},
                 {"zelOneWayScore", 1, {S.get(), C.get(), one.get(), two.get()}},
                 {"zelOneWayScoreAll", 1, {S.get(), C.get(), one.get()}},
                 {"zelSeedGrid", 2, {S.get(), C.get(), yes.get()}},
                 {"zelSeedGridNear", 2, {S.get(), C.get(), two.get()}}};
    for (const auto& c : cases) {
        Module m(c.module);
        const CallResult normal = m.call(c.nlhs, c.in);
        ASSERT_TRUE(normal.ok) << c.module << ": " << normal.message;
        for (long k = 1; k <= normal.callocs + normal.arraysCreated; ++k) {
            mxhost::Faults f;
            if (k <= normal.callocs) f.failCalloc = k;
            else f.failArrayCreation = k - normal.callocs;
            const CallResult r = m.call(c.nlhs, c.in, f);
            EXPECT_FALSE(r.ok) << c.module << " fault " << k;
            EXPECT_FALSE(r.escapedException) << c.module;
            EXPECT_EQ(r.message.rfind("Out of memory", 0), 0u) << c.module << ": " << r.message;
            EXPECT_EQ(r.arraysLeftOver, 0u) << c.module << " fault " << k;
        }
    }
}
