// SPDX-License-Identifier: BSD-3-Clause
// The cluster-list gateways (zelOneWayScore, zelOneWayScoreAll, zelSeedGrid,
// zelSeedGridNear) through the standalone host: values, slots, messages and
// identifiers in check order, failed creations and allocations, and the call of
// rukFindKcCluster with test doubles for every kind of answer.
#include "linkage/reference.h"
#include "mxhost.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace mxhost;
using namespace support;

namespace {

// Short name for the unscored value, so that expected tables below stay readable.
const double U = reference::kUnscored;

// W(0,2)=1, W(1,2)=2, W(2,0)=3, W(2,1)=4 (zero-based row, column).
Array exampleW() {
    std::vector<double> W(9, 0.0);
    // The index is row + column * 3, so 2 + 1 * 3 is row 2, column 1. The two directions carry
    // different weights, which makes the sums over a row and over a column tell apart in hand
    // calculations.
    W[0 + 2 * 3] = 1; W[1 + 2 * 3] = 2; W[2 + 0 * 3] = 3; W[2 + 1 * 3] = 4;
    return fullDouble(3, 3, W);
}

// Builds a cell whose elements are double row vectors, filled in column order. The number of lists
// must be a multiple of rows, since the column count comes from a whole-number division.
Array clusterCell(const std::vector<std::vector<double>>& members, std::size_t rows = 1) {
    std::vector<Array> e;
    for (const auto& m : members) e.push_back(rowVector(m));
    return cell(rows, members.size() / rows, std::move(e));
}

// Vertices 1 and 2 against vertex 3: the pair whose scores are worked out by hand in these tests,
// 5.25 one way and 11 the other when normalised.
Array exampleClusters() { return clusterCell({{1, 2}, {3}}); }

// A random graph and a cluster cell of mixed shapes, repeats and fractional members.
struct RandomInputs {
    // The same problem is held twice: w and members are plain vectors for the reference loops, W
    // and clusters are the host arrays for the modules. A test that changes one side has to
    // rebuild the other.
    int n;
    std::vector<double> w;
    std::vector<std::vector<double>> members;
    Array W, clusters;
};
// The same seed gives the same problem again. No cluster comes out empty, so with these finite
// weights no score divides by zero; empty clusters have a test of their own.
RandomInputs randomInputs(unsigned seed, int n, int nC) {
    std::mt19937 rng(seed);
    RandomInputs p;
    p.n = n;
    p.w.resize(static_cast<std::size_t>(n) * n);
    std::uniform_real_distribution<double> u(-1.0, 2.0);
    // About one weight in five is a stored zero; the others are uniform in [-1, 2), so sums mix
    // signs and their rounding depends on the order of addition.
    for (double& x : p.w) x = (rng() % 5 == 0) ? 0.0 : u(rng);
    std::vector<Array> e;
    for (int k = 0; k < nC; ++k) {
        std::vector<double> m;
        const int count = 1 + static_cast<int>(rng() % 7);
        for (int j = 0; j < count; ++j) {
            // Repeats the first member, so the list holds a vertex more than once and its weights
            // must count each time. The test on j keeps m[0] from being read while the list is
            // empty.
            if (j > 0 && rng() % 4 == 0) m.push_back(m[0]);                     // repeated
            else if (rng() % 3 == 0) m.push_back(static_cast<double>(1 + rng() % static_cast<unsigned>(n)) + 0.4);  // 2.4 -> 2
            else m.push_back(static_cast<double>(1 + rng() % static_cast<unsigned>(n)));
        }
        // Stored before the shape is chosen; the matrix case below may still lengthen the list and
        // then replaces this copy.
        p.members.push_back(m);
        const unsigned shape = k % 3;  // row, column, matrix
        if (shape == 0) e.push_back(rowVector(m));
        else if (shape == 1) e.push_back(columnVector(m));
        else {
            while (m.size() % 2) m.push_back(m[0]);
            // The padding that makes a two-row matrix possible adds members, which changes the
            // scores, so the plain copy must be brought up to date. Read column by column, the
            // matrix gives the members in the same order as the vector.
            p.members.back() = m;
            e.push_back(fullDouble(2, m.size() / 2, m));
        }
    }
    // Made from the finished w, so module and reference loops start from identical bits.
    p.W = fullDouble(static_cast<std::size_t>(n), static_cast<std::size_t>(n), p.w);
    p.clusters = cell(1, static_cast<std::size_t>(nC), std::move(e));
    return p;
}

// The views point into p.members and own nothing. They hold only while p lives and its lists stay
// unchanged, so take them after the last edit of the members.
std::vector<linkseg::MemberVector> viewsOf(const RandomInputs& p) {
    std::vector<linkseg::MemberVector> v;
    for (const auto& m : p.members) v.push_back({m.data(), static_cast<std::int32_t>(m.size())});
    return v;
}

class NearFunction : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early, so no later test can call a function whose
    // Recorder is gone.
    void TearDown() override { clearFunctions(); }
};

// A test double for rukFindKcCluster: records what it was given and answers with
// a logical mask built by mark(nC) (or whatever make returns).
struct Recorder {
    // A copy of the values, so it can still be compared after the module has returned.
    std::vector<double> table;
    std::size_t rows = 0, cols = 0;
    // Kept only to compare the address with the argument the test passed; it is not to be read
    // through after the call.
    const mxArray* param = nullptr;
    // The starting value -1 cannot be a real argument count, so a double that was never called is
    // recognisable.
    int nrhs = -1, nlhs = -1;
};
// rec is captured as a bare pointer and must outlive the registration, while mark is copied. mark
// may return an empty vector for a mask of zeros; otherwise it must supply at least nC*nC bytes,
// because that many are copied.
void registerMask(Recorder* rec, std::function<std::vector<std::uint8_t>(std::size_t)> mark) {
    registerFunction("rukFindKcCluster", [rec, mark](int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
        rec->nlhs = nlhs;
        rec->nrhs = nrhs;
        rec->table = values(prhs[0]);
        rec->rows = rows(prhs[0]);
        rec->cols = cols(prhs[0]);
        rec->param = prhs[1];
        // The cluster count is taken from the table the module hands over, so the mask always fits
        // that table.
        const std::size_t nC = rec->rows;
        std::vector<std::uint8_t> bytes = mark(nC);
        plhs[0] = mxCreateLogicalMatrix(nC, nC);
        // A new logical matrix starts out all false, so skipping the copy leaves no pair marked.
        // The check also keeps an empty vector's data pointer out of memcpy when there are no
        // clusters.
        if (!bytes.empty()) std::memcpy(mxGetLogicals(plhs[0]), bytes.data(), nC * nC);
        // Zero reports success to the caller; BadAnswersAreRefusedAndFreed shows what a non-zero
        // status leads to.
        return 0;
    });
}
// Marks the diagonal and the lower half too, although only marks above the diagonal have an
// effect.
std::vector<std::uint8_t> allPairs(std::size_t nC) { return std::vector<std::uint8_t>(nC * nC, 1); }

}  // namespace

// ---------------------------------------------------------------- values

TEST(ClusterGateways, WorkedExample) {
    auto W = exampleW();
    auto C = exampleClusters();
    auto one = scalar(1), two = scalar(2), yes = logical(1, 1, {1}), no = logical(1, 1, {0});

    // From {1, 2} to {3}: vertex 3 has row sum 3 + 4 = 7 and column sum 1 + 2 = 3, so 21, divided
    // by 2 * 2 members.
    CallResult r = Module("zelOneWayScore").call(1, {W.get(), C.get(), one.get(), two.get()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(values(r.out(0)), std::vector<double>{5.25});
    // From {3} to {1, 2}: vertex 1 gives 1 * 3, vertex 2 gives 2 * 4, together 11, divided by 1.
    r = Module("zelOneWayScore").call(1, {W.get(), C.get(), two.get(), one.get()});
    EXPECT_EQ(values(r.out(0)), std::vector<double>{11.0});

    r = Module("zelOneWayScoreAll").call(1, {W.get(), C.get(), one.get()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(rows(r.out(0)), 1u);
    // The from-cluster's own slot is not scored but holds the unscored value.
    EXPECT_EQ(values(r.out(0)), (std::vector<double>{U, 5.25}));
    r = Module("zelOneWayScoreAll").call(1, {W.get(), C.get(), two.get()});
    EXPECT_EQ(values(r.out(0)), (std::vector<double>{11.0, U}));

    r = Module("zelSeedGrid").call(2, {W.get(), C.get(), yes.get()});
    ASSERT_TRUE(r.ok) << r.message;
    // Values are listed column by column, so the third is row 0, column 1: 5.25 + 11 = 16.25 = 65
    // / 4. The slot below the diagonal stays unscored, as zelSeedGrid does not mirror this table.
    EXPECT_EQ(values(r.out(0)), (std::vector<double>{U, U, 65.0 / 4, U}));
    // The one-way table uses both halves: row is the from-cluster, column the to-cluster, so 11
    // from cluster 2 to 1 comes before 5.25 from 1 to 2.
    EXPECT_EQ(values(r.out(1)), (std::vector<double>{U, 11.0, 5.25, U}));
    r = Module("zelSeedGrid").call(2, {W.get(), C.get(), no.get()});
    // Without normalising, the pair is 21 + 11. The 11 is the same in both modes because its
    // from-cluster has a single member.
    EXPECT_EQ(values(r.out(0)), (std::vector<double>{U, U, 32.0, U}));
    EXPECT_EQ(values(r.out(1)), (std::vector<double>{U, 11.0, 21.0, U}));
    EXPECT_EQ(r.arraysLeftOver, 0u);
    EXPECT_EQ(r.callocsLeftOver, 0u);
}

TEST(ClusterGateways, ClusterNumbersFollowTheIndexRule) {
    auto p = randomInputs(7, 12, 4);
    Module one("zelOneWayScore"), all("zelOneWayScoreAll");
    // A number x selects the zero-based index x - 0.5 truncated toward zero. So 2.4 gives 1.9,
    // index 1, cluster 2; 2.5 gives 2.0, index 2, cluster 3; and -0.4 gives -0.9, which truncates
    // to 0 and so still means cluster 1.
    struct { double number; int cluster; } cases[] = {{0.7, 1}, {1.3, 1}, {2.4, 2}, {2.5, 3}, {4.49, 4}, {-0.4, 1}};
    for (auto c : cases) {
        auto x = scalar(c.number), k = scalar(c.cluster), to = scalar(2);
        auto got = one.call(1, {p.W.get(), p.clusters.get(), x.get(), to.get()});
        // The expected value comes from the same module called with the whole number, so this
        // checks the choice of cluster and not the score itself.
        auto want = one.call(1, {p.W.get(), p.clusters.get(), k.get(), to.get()});
        ASSERT_TRUE(got.ok) << got.message;
        EXPECT_TRUE(sameValues(values(got.out(0)), values(want.out(0)), NaNs::AnyMatches)) << c.number;
        got = all.call(1, {p.W.get(), p.clusters.get(), x.get()});
        want = all.call(1, {p.W.get(), p.clusters.get(), k.get()});
        EXPECT_TRUE(sameValues(values(got.out(0)), values(want.out(0)), NaNs::AnyMatches)) << c.number;
    }
    // Only the first element of a cluster number is read.
    auto many = rowVector({3, 1, 99}), three = scalar(3), to = scalar(1);
    // With four clusters, 99 would be out of range and 1 would pick another cluster, so equal
    // results show that the elements after the first play no part.
    EXPECT_TRUE(sameValues(values(one.call(1, {p.W.get(), p.clusters.get(), many.get(), to.get()}).out(0)),
                         values(one.call(1, {p.W.get(), p.clusters.get(), three.get(), to.get()}).out(0)), NaNs::AnyMatches));
}

// Every module agrees with the others and with the literal loops, bit for bit,
// on random graphs whose clusters are rows, columns and matrices with repeated and
// fractional members.
TEST(ClusterGateways, TheModulesAgreeBitForBit) {
    for (unsigned seed : {11u, 12u, 13u}) {
        // Nine clusters run through the three shapes of randomInputs three times each.
        auto p = randomInputs(seed, 30, 9);
        const int nC = 9;
        auto views = viewsOf(p);
        auto yes = logical(1, 1, {1});
        CallResult grid = Module("zelSeedGrid").call(2, {p.W.get(), p.clusters.get(), yes.get()});
        ASSERT_TRUE(grid.ok) << grid.message;
        const auto link = values(grid.out(0)), oneWay = values(grid.out(1));

        std::vector<double> wantLink(81), wantOneWay(81);
        // The reference reads the plain vectors while the module reads the host arrays, so this
        // also checks how the gateway takes in rows, columns, matrices and fractional numbers.
        reference::fillSeedTables(p.w.data(), p.n, views.data(), nC, 1, wantLink.data(), wantOneWay.data());
        EXPECT_TRUE(sameValues(link, wantLink, NaNs::AnyMatches));
        EXPECT_TRUE(sameValues(oneWay, wantOneWay, NaNs::AnyMatches));

        // One call for a single score, one for a whole row and one for a pair total; each must
        // land on the same bits as the grid.
        Module one("zelOneWayScore"), all("zelOneWayScoreAll"), pair("zelLinkScore");
        for (int r = 0; r < nC; ++r) {
            auto from = scalar(r + 1);
            auto row = all.call(1, {p.W.get(), p.clusters.get(), from.get()});
            ASSERT_TRUE(row.ok) << row.message;
            const auto rowValues = values(row.out(0));
            for (int c = 0; c < nC; ++c) {
                // Row r is the from-cluster and column c the to-cluster, as in the grid's one-way
                // table.
                const std::size_t rc = static_cast<std::size_t>(r + c * nC);
                auto to = scalar(c + 1);
                auto single = one.call(1, {p.W.get(), p.clusters.get(), from.get(), to.get()});
                ASSERT_TRUE(single.ok) << single.message;
                // The single-score module does score a cluster against itself, whereas the row
                // holds the unscored value there, so the two are not compared on the diagonal.
                if (r == c) {
                    EXPECT_EQ(rowValues[static_cast<std::size_t>(c)], U);
                    continue;
                }
                EXPECT_TRUE(sameValues({rowValues[static_cast<std::size_t>(c)]}, values(single.out(0)), NaNs::AnyMatches));
                EXPECT_TRUE(sameValues({oneWay[rc]}, values(single.out(0)), NaNs::AnyMatches));
                // linkTab is filled only above the diagonal, so each pair total is compared once.
                if (r < c) {
                    // The cell owns its elements. Duplicating them gives arrays that the test can
                    // own and free without touching the cell.
                    auto A = duplicate(mxGetCell(p.clusters.get(), static_cast<std::size_t>(r)));
                    auto B = duplicate(mxGetCell(p.clusters.get(), static_cast<std::size_t>(c)));
                    auto total = pair.call(1, {p.W.get(), A.get(), B.get()});
                    ASSERT_TRUE(total.ok) << total.message;
                    EXPECT_TRUE(sameValues({link[rc]}, values(total.out(0)), NaNs::AnyMatches));
                }
            }
        }
    }
}

TEST(ClusterGateways, EmptyAndSingleLists) {
    auto W = exampleW();
    // The single list {1, 3} joins vertices with weight in both directions, so its score against
    // itself is not zero.
    auto none = cell(0, 0, {}), single = clusterCell({{1, 3}});
    auto one = scalar(1), nan = scalar(kNaN), yes = logical(1, 1, {1});
    // No clusters: a 1-by-0 row whatever the from-cluster, two 0-by-0 tables.
    for (const mxArray* from : {one.get(), nan.get()}) {
        // Without clusters there is no valid range for the number, and even NaN is accepted here;
        // with clusters present it is refused, as OneWayScoreAllChecksInOrder shows.
        CallResult r = Module("zelOneWayScoreAll").call(1, {W.get(), none.get(), from});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(rows(r.out(0)), 1u);
        EXPECT_EQ(cols(r.out(0)), 0u);
    }
    CallResult r = Module("zelSeedGrid").call(2, {W.get(), none.get(), yes.get()});
    ASSERT_TRUE(r.ok) << r.message;
    // The sizes are unsigned, so a sum of zero means that every one of them is zero.
    EXPECT_EQ(rows(r.out(0)) + cols(r.out(0)) + rows(r.out(1)) + cols(r.out(1)), 0u);
    // One cluster: -1e10 alone.
    r = Module("zelSeedGrid").call(2, {W.get(), single.get(), yes.get()});
    EXPECT_EQ(values(r.out(0)), std::vector<double>{U});
    EXPECT_EQ(values(r.out(1)), std::vector<double>{U});
    // The only slot is the from-cluster's own, so no score is left to calculate.
    r = Module("zelOneWayScoreAll").call(1, {W.get(), single.get(), one.get()});
    EXPECT_EQ(values(r.out(0)), std::vector<double>{U});
    // A cluster scored against itself is an ordinary pair: for {1, 3}, vertex 1 gives
    // rowSum 0 + 1 and colSum 0 + 3, vertex 3 rowSum 3 + 0 and colSum 1 + 0: (3 + 3) / 4.
    r = Module("zelOneWayScore").call(1, {W.get(), single.get(), one.get(), one.get()});
    EXPECT_EQ(values(r.out(0)), std::vector<double>{1.5});
}

TEST(ClusterGateways, EmptyClustersGiveNaNAndZero) {
    auto W = exampleW();
    // The empty cluster sits in the middle, so it is met both as the higher-numbered and as the
    // lower-numbered cluster of a pair.
    auto C = clusterCell({{1, 2}, {}, {3}});
    auto one = scalar(1), two = scalar(2), yes = logical(1, 1, {1});
    CallResult r = Module("zelOneWayScoreAll").call(1, {W.get(), C.get(), two.get()});
    ASSERT_TRUE(r.ok) << r.message;
    auto row = values(r.out(0));
    // From the empty cluster each score is 0 / 0. Its own slot is still the unscored value,
    // because the diagonal is set without scoring.
    EXPECT_TRUE(std::isnan(row[0]) && row[1] == U && std::isnan(row[2]));
    r = Module("zelOneWayScoreAll").call(1, {W.get(), C.get(), one.get()});
    // Toward the empty cluster there is nothing to add, so the score is 0 / 4 = 0, a real score
    // and not the unscored mark.
    EXPECT_EQ(values(r.out(0)), (std::vector<double>{U, 0.0, 5.25}));
    r = Module("zelSeedGrid").call(2, {W.get(), C.get(), yes.get()});
    auto link = values(r.out(0)), oneWay = values(r.out(1));
    // A pair total adds both directions, and the NaN from the empty side carries through the sum.
    EXPECT_TRUE(std::isnan(link[0 + 1 * 3]) && std::isnan(link[1 + 2 * 3]));
    // The pair without the empty cluster keeps its ordinary value, so the NaN does not spread to
    // other pairs.
    EXPECT_EQ(link[0 + 2 * 3], 65.0 / 4);
    // Row 1 has the empty cluster as the from-side, and the divisor there is zero.
    EXPECT_TRUE(std::isnan(oneWay[1 + 0 * 3]) && std::isnan(oneWay[1 + 2 * 3]));
    // Column 1 has it as the to-side: an empty sum over a non-zero divisor.
    EXPECT_EQ(oneWay[0 + 1 * 3], 0.0);
    EXPECT_EQ(oneWay[2 + 1 * 3], 0.0);
}

TEST(ClusterGateways, NormaliseFlagForms) {
    auto W = exampleW();
    auto C = exampleClusters();
    const double eight = 8;
    std::int8_t i8 = 3;
    // Flags of many classes, full and sparse. In spTrue the only stored entry is element (0, 0);
    // in spLater it is (1, 1), so that flag's first element is an unstored zero. The row {0, 1}
    // makes the same point for a full array.
    auto t = logical(1, 1, {1}), f = logical(1, 1, {0}), d0 = scalar(0), d2 = scalar(2), dnan = scalar(kNaN),
         first = rowVector({0, 1}), int8 = numeric(mxINT8_CLASS, {1, 1}, &i8),
         spTrue = sparseLogical(2, 2, {0, 1, 1}, {0}), spLater = sparseLogical(2, 2, {0, 0, 1}, {1}),
         spDouble = sparseDouble(1, 1, {0, 1}, {0}, {eight});
    // The first element decides, and anything but zero turns normalising on, NaN included. The
    // total is 65 / 4 with it and 32 without. The entries only borrow the arrays above, which must
    // stay alive through the loop.
    struct { const mxArray* flag; double total; } cases[] = {
        {t.get(), 65.0 / 4}, {f.get(), 32.0}, {d0.get(), 32.0}, {d2.get(), 65.0 / 4}, {dnan.get(), 65.0 / 4},
        {first.get(), 32.0}, {int8.get(), 65.0 / 4}, {spTrue.get(), 65.0 / 4}, {spLater.get(), 32.0},
        {spDouble.get(), 65.0 / 4}};
    Module m("zelSeedGrid");
    for (auto c : cases) {
        CallResult r = m.call(1, {W.get(), C.get(), c.flag});
        ASSERT_TRUE(r.ok) << r.message;
        // Element 2 is row 0, column 1, the only pair of the two clusters.
        EXPECT_EQ(values(r.out(0))[2], c.total);
    }
}

TEST(ClusterGateways, WritesOnlyTheSlotsProvided) {
    auto W = exampleW();
    auto C = exampleClusters();
    auto one = scalar(1), two = scalar(2), yes = logical(1, 1, {1});
    Recorder rec;
    // zelSeedGridNear needs an answer from rukFindKcCluster before it can fill its outputs; the
    // other modules here run without it.
    registerMask(&rec, allPairs);
    struct { const char* module; std::vector<const mxArray*> in; int outputs; } cases[] = {
        {"zelOneWayScore", {W.get(), C.get(), one.get(), two.get()}, 1},
        {"zelOneWayScoreAll", {W.get(), C.get(), one.get()}, 1},
        {"zelSeedGrid", {W.get(), C.get(), yes.get()}, 2},
        {"zelSeedGridNear", {W.get(), C.get(), one.get()}, 2}};
    for (const auto& c : cases) {
        Module m(c.module);
        // Starts at 0, a call without any assigned output. The host still has room for one result
        // then, hence the std::max(nlhs, 1) in the checks below.
        for (int nlhs = 0; nlhs <= c.outputs; ++nlhs) {
            CallResult r = m.call(nlhs, c.in);
            ASSERT_TRUE(r.ok) << c.module << ": " << r.message;
            // With fewer outputs requested than the module can give, a write to the second slot
            // would go past the end of the array the host supplied.
            EXPECT_FALSE(r.wroteBeyondSlots) << c.module << " nlhs " << nlhs;
            EXPECT_FALSE(r.modifiedInputs) << c.module;
            EXPECT_EQ(r.arraysLeftOver, 0u) << c.module << " nlhs " << nlhs;
            EXPECT_EQ(r.callocsLeftOver, 0u) << c.module << " nlhs " << nlhs;
            // An output nobody asked for must not be created at all, rather than created and then
            // freed.
            EXPECT_EQ(r.arraysCreated, std::max(nlhs, 1)) << c.module << " nlhs " << nlhs;
            for (int k = 0; k < std::max(nlhs, 1); ++k) EXPECT_NE(r.out(static_cast<std::size_t>(k)), nullptr);
        }
    }
    // This test does not use the NearFunction fixture, so it removes the double itself before rec
    // goes out of scope.
    clearFunctions();
}

// ---------------------------------------------------------------- errors

TEST(ClusterGateways, OneWayScoreChecksInOrder) {
    auto W = exampleW();
    auto C = exampleClusters();
    // The numbers are chosen at the edges of the index rule: -0.5 gives index -1, the nearest
    // value below the range, and 3 is one past the two clusters. In outside, vertex 4 is one past
    // the order of the graph; in below, member -0.5 again gives -1.
    auto one = scalar(1), two = scalar(2), three = scalar(3), minusHalf = scalar(-0.5), nan = scalar(kNaN),
         empty = fullDouble(0, 0, {}), wide = fullDouble(2, 3, std::vector<double>(6, 1.0)),
         cube = numeric(mxDOUBLE_CLASS, {3, 3, 2}), sp = sparseLogical(3, 3, {0, 1, 1, 1}, {0}),
         single = numeric(mxSINGLE_CLASS, {3, 3}), i32 = numeric(mxINT32_CLASS, {1, 1}),
         notCell = rowVector({1, 2}), intCluster = cell(1, 2, [] {
             std::vector<Array> e;
             e.push_back(rowVector({1}));
             e.push_back(numeric(mxINT32_CLASS, {1, 1}));
             return e;
         }()),
         outside = clusterCell({{1, 2}, {4}}), below = clusterCell({{-0.5}, {3}}), nanMember = clusterCell({{1}, {kNaN}});
    // Many of these calls carry two faults at once, and the message expected tells which check
    // comes first: argument count, class and emptiness of the cluster numbers, graphW, the cell,
    // and then the range of the numbers. A change that reorders the checks alters these messages.
    expectRefusals(Module("zelOneWayScore"), {
        {1, {}, "wrongInputCount", "Wrong number of input!"},
        {1, {W.get(), C.get(), one.get()}, "wrongInputCount", "Wrong number of input!"},
        {1, {W.get(), C.get(), one.get(), two.get(), two.get()}, "wrongInputCount", "Wrong number of input!"},
        // cluster numbers are read before graphW is looked at
        {1, {wide.get(), C.get(), empty.get(), two.get()}, "empty", "fromCluster must not be empty"},
        {1, {wide.get(), C.get(), one.get(), i32.get()}, "notDouble", "toCluster must be a double array"},
        {1, {wide.get(), notCell.get(), one.get(), two.get()}, "notSquare", "graphW is not a square matrix!"},
        {1, {cube.get(), C.get(), one.get(), two.get()}, "notSquare", "graphW is not a square matrix!"},
        {1, {sp.get(), C.get(), one.get(), two.get()}, "notDouble", "graphW must be a double matrix, full or sparse"},
        {1, {single.get(), C.get(), one.get(), two.get()}, "notFullDouble", "graphW must be a full double array"},
        {1, {W.get(), notCell.get(), three.get(), two.get()}, "notCell", "initClusters is not a cell!"},
        {1, {W.get(), intCluster.get(), one.get(), two.get()}, "clusterNotDouble",
         "cluster 2 of initClusters must be a full double array"},
        {1, {W.get(), outside.get(), one.get(), two.get()}, "vertexOutOfRange",
         "cluster 2 of initClusters holds a vertex number outside 1 ... 3"},
        {1, {W.get(), below.get(), one.get(), two.get()}, "vertexOutOfRange",
         "cluster 1 of initClusters holds a vertex number outside 1 ... 3"},
        {1, {W.get(), nanMember.get(), one.get(), two.get()}, "vertexOutOfRange",
         "cluster 2 of initClusters holds a vertex number outside 1 ... 3"},
        {1, {W.get(), C.get(), three.get(), two.get()}, "indexOutOfRange", "fromCluster must be a number within 1 ... 2"},
        {1, {W.get(), C.get(), minusHalf.get(), two.get()}, "indexOutOfRange", "fromCluster must be a number within 1 ... 2"},
        {1, {W.get(), C.get(), one.get(), nan.get()}, "indexOutOfRange", "toCluster must be a number within 1 ... 2"},
    });
}

// zelOneWayScore reads two clusters and checks only those: a merge loop calling it
// pays for the pair, not for the whole list.
TEST(ClusterGateways, OneWayScoreChecksOnlyTheClustersItReads) {
    // The list has text in the middle, which cannot serve as a cluster.
    auto W = exampleW();
    std::vector<Array> e;
    e.push_back(rowVector({1, 2}));
    e.push_back(string("not a cluster"));
    e.push_back(scalar(3));
    auto C = cell(1, 3, std::move(e));
    auto one = scalar(1), two = scalar(2), three = scalar(3);
    Module m("zelOneWayScore");
    // Clusters 1 and 3 are {1, 2} and {3}, the pair of the worked example, so the result must
    // again be 5.25.
    CallResult r = m.call(1, {W.get(), C.get(), one.get(), three.get()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(values(r.out(0)), std::vector<double>{5.25});
    // The same list is refused as soon as the text is one of the two clusters asked for, and the
    // message names its position.
    r = m.call(1, {W.get(), C.get(), one.get(), two.get()});
    EXPECT_EQ(r.message, "cluster 2 of initClusters must be a full double array");
}

TEST(ClusterGateways, OneWayScoreAllChecksInOrder) {
    auto W = exampleW();
    auto C = exampleClusters();
    // In outside, 0.4 is still valid, since 0.4 - 0.5 truncates to index 0; 3.5 gives index 3 and
    // is the member that is refused for a graph of order 3.
    auto one = scalar(1), three = scalar(3), nan = scalar(kNaN), empty = fullDouble(0, 0, {}),
         wide = fullDouble(2, 3, std::vector<double>(6, 1.0)), notCell = scalar(1),
         sp = sparseDouble(1, 1, {0, 1}, {0}, {1.0}), outside = clusterCell({{1, 2}, {0.4, 3.5}});
    // The order differs from zelOneWayScore: when the graph is not square and the list is not a
    // cell, this module reports the cell first. The class and emptiness of fromCluster still come
    // before both, and its range is checked after the graph.
    expectRefusals(Module("zelOneWayScoreAll"), {
        {1, {W.get(), C.get()}, "wrongInputCount", "Wrong number of input!"},
        {1, {W.get(), C.get(), one.get(), one.get()}, "wrongInputCount", "Wrong number of input!"},
        {1, {wide.get(), notCell.get(), empty.get()}, "empty", "fromCluster must not be empty"},
        {1, {wide.get(), notCell.get(), sp.get()}, "notFullDouble", "fromCluster must be a full double array"},
        {1, {wide.get(), notCell.get(), one.get()}, "notCell", "initClusters is not a cell!"},
        {1, {wide.get(), C.get(), three.get()}, "notSquare", "graphW is not a square matrix!"},
        {1, {W.get(), C.get(), three.get()}, "indexOutOfRange", "fromCluster must be a number within 1 ... 2"},
        {1, {W.get(), C.get(), nan.get()}, "indexOutOfRange", "fromCluster must be a number within 1 ... 2"},
        {1, {wide.get(), C.get(), one.get()}, "notSquare", "graphW is not a square matrix!"},
        {1, {W.get(), outside.get(), one.get()}, "vertexOutOfRange",
         "cluster 2 of initClusters holds a vertex number outside 1 ... 3", kCheckedMemberBlocks},
    });
}

TEST(ClusterGateways, SeedGridChecksInOrder) {
    auto W = exampleW();
    auto C = exampleClusters();
    // none and box are both empty but of different classes, which shows the order of the two
    // checks on the flag.
    auto yes = logical(1, 1, {1}), none = logical(0, 0, {}), text = string("yes"), box = cell(0, 0, {}),
         wide = fullDouble(2, 3, std::vector<double>(6, 1.0)), notCell = scalar(1), outside = clusterCell({{1}, {3.5}});
    // The flag is looked at last: an empty or text flag goes unreported while the graph or the
    // list is bad. Its class is checked before its size, so an empty cell is reported as not
    // logical and an empty logical as empty.
    expectRefusals(Module("zelSeedGrid"), {
        {2, {W.get(), C.get()}, "wrongInputCount", "Wrong number of input!"},
        {2, {wide.get(), notCell.get(), none.get()}, "notSquare", "graphW is not a square matrix!"},
        {2, {W.get(), notCell.get(), text.get()}, "notCell", "initClusters is not a cell!"},
        {2, {W.get(), C.get(), none.get()}, "empty", "normalise must not be empty", kCheckedMemberBlocks},
        {2, {W.get(), C.get(), text.get()}, "notLogical", "normalise must be a logical or numeric array", kCheckedMemberBlocks},
        {2, {W.get(), C.get(), box.get()}, "notLogical", "normalise must be a logical or numeric array", kCheckedMemberBlocks},
        {2, {wide.get(), notCell.get(), yes.get()}, "notSquare", "graphW is not a square matrix!"},
        {2, {W.get(), notCell.get(), yes.get()}, "notCell", "initClusters is not a cell!"},
        {2, {W.get(), outside.get(), yes.get()}, "vertexOutOfRange",
         "cluster 2 of initClusters holds a vertex number outside 1 ... 3", kCheckedMemberBlocks},
    });
}

TEST_F(NearFunction, SeedGridNearChecksInOrder) {
    // The runner's valid calls call rukFindKcCluster: every pair marked, as in the
    // fault sweep. A refusal calls it never (the runner checks no host call).
    Recorder rec;
    registerMask(&rec, allPairs);
    auto W = exampleW();
    auto C = exampleClusters();
    auto one = scalar(1), wide = fullDouble(2, 3, std::vector<double>(6, 1.0)), notCell = scalar(1),
         sp = sparseLogical(3, 3, {0, 1, 1, 1}, {0}), outside = clusterCell({{1}, {3.5}});
    // Here the graph comes before the cell, as in zelSeedGrid. No entry refuses the third
    // argument, because the module hands it on to rukFindKcCluster without judging it.
    expectRefusals(Module("zelSeedGridNear"), {
        {2, {W.get(), C.get()}, "wrongInputCount", "Wrong number of input!"},
        {2, {wide.get(), notCell.get(), one.get()}, "notSquare", "graphW is not a square matrix!"},
        {2, {sp.get(), notCell.get(), one.get()}, "notDouble", "graphW must be a double matrix, full or sparse"},
        {2, {W.get(), notCell.get(), one.get()}, "notCell", "initClusters is not a cell!"},
        {2, {W.get(), outside.get(), one.get()}, "vertexOutOfRange",
         "cluster 2 of initClusters holds a vertex number outside 1 ... 3", kCheckedMemberBlocks},
    });
}

TEST_F(NearFunction, FailedCreationsAndAllocationsEndTheCallCleanly) {
    Recorder rec;
    registerMask(&rec, allPairs);
    auto p = randomInputs(21, 10, 4);
    auto one = scalar(1), yes = logical(1, 1, {1});
    // Both cluster numbers of zelOneWayScore are 1, which is allowed: a cluster may be scored
    // against itself.
    struct { const char* module; int nlhs; std::vector<const mxArray*> in; } cases[] = {
        {"zelOneWayScore", 1, {p.W.get(), p.clusters.get(), one.get(), one.get()}},
        {"zelOneWayScoreAll", 1, {p.W.get(), p.clusters.get(), one.get()}},
        {"zelSeedGrid", 2, {p.W.get(), p.clusters.get(), yes.get()}},
        {"zelSeedGridNear", 2, {p.W.get(), p.clusters.get(), one.get()}}};
    for (const auto& c : cases) {
        Module m(c.module);
        // A run without faults counts the creations and allocations, and the loops below then make
        // each of them fail in turn. New allocations in a module are therefore covered without
        // changing this test.
        CallResult normal = m.call(c.nlhs, c.in);
        ASSERT_TRUE(normal.ok) << c.module << ": " << normal.message;
        for (long k = 1; k <= normal.arraysCreated; ++k) {
            Faults f;
            f.failArrayCreation = k;
            CallResult r = m.call(c.nlhs, c.in, f);
            EXPECT_FALSE(r.ok) << c.module << " creation " << k;
            // The failure must reach the host as an ordinary error with message and identifier,
            // not as a C++ exception crossing the module boundary.
            EXPECT_FALSE(r.escapedException);
            EXPECT_EQ(r.message, "Out of memory: cannot create the output matrix") << c.module;
            EXPECT_EQ(r.id, std::string("linkseg:") + c.module + ":outOfMemory");
        }
        // The same sweep over scratch memory. A module that allocates none simply skips the loop.
        for (long k = 1; k <= normal.callocs; ++k) {
            Faults f;
            f.failCalloc = k;
            CallResult r = m.call(c.nlhs, c.in, f);
            EXPECT_FALSE(r.ok) << c.module << " calloc " << k;
            EXPECT_EQ(r.message, "Out of memory: cannot allocate scratch memory") << c.module;
            EXPECT_EQ(r.arraysCreated, 0) << c.module;  // scratch is taken before the outputs
        }
        // The host is still fine afterwards.
        CallResult again = m.call(c.nlhs, c.in);
        ASSERT_TRUE(again.ok);
        // Comparing with the first run shows that the failed calls left nothing behind that alters
        // a later result.
        EXPECT_TRUE(sameValues(values(again.out(0)), values(normal.out(0)), NaNs::AnyMatches));
    }
}

// ---------------------------------------------------------------- rukFindKcCluster

TEST_F(NearFunction, HandsTheNegatedMeanLinkTableAndTheParameter) {
    Recorder rec;
    registerMask(&rec, [](std::size_t nC) {
        std::vector<std::uint8_t> m(nC * nC, 0);
        // Only the element above the diagonal is set. The mirrored result below therefore comes
        // from the module and not from a second mark.
        m[0 + 1 * nC] = 1;  // (0, 1)
        return m;
    });
    auto W = exampleW();
    auto C = exampleClusters();
    auto param = rowVector({7, 8});
    CallResult r = Module("zelSeedGridNear").call(2, {W.get(), C.get(), param.get()});
    ASSERT_TRUE(r.ok) << r.message;
    // The whole table goes over in one call, not one call per pair.
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(rec.nlhs, 1);
    EXPECT_EQ(rec.nrhs, 2);
    EXPECT_EQ(rec.rows, 2u);
    EXPECT_EQ(rec.cols, 2u);
    // The weights between {1, 2} and {3} sum to 7 + 3 = 10 over 2 * 1 member pairs, a mean of 5,
    // stored negated. Unlike the final one-way table, this one is symmetric.
    EXPECT_EQ(rec.table, (std::vector<double>{U, -5.0, -5.0, U}));
    // Compares addresses, so even an equal copy of the parameter would fail.
    EXPECT_EQ(rec.param, param.get());  // handed on as it came
    // The link table holds the pair total in both halves, where zelSeedGrid leaves the lower one
    // unscored.
    EXPECT_EQ(values(r.out(0)), (std::vector<double>{U, 65.0 / 4, 65.0 / 4, U}));
    EXPECT_EQ(values(r.out(1)), (std::vector<double>{U, 11.0, 5.25, U}));
    EXPECT_EQ(r.arraysLeftOver, 0u);  // the mask was freed
    EXPECT_EQ(r.callocsLeftOver, 0u);
    EXPECT_FALSE(r.modifiedInputs);
}

TEST_F(NearFunction, TableIsTheLiteralNegatedMeanLinkWithNegativeZeros) {
    Recorder rec;
    registerMask(&rec, allPairs);
    auto p = randomInputs(31, 25, 8);
    // Clears column 24 and row 24, so no edge in either direction touches vertex 25, its weight to
    // itself included.
    for (std::size_t k = 0; k < 25; ++k) p.w[k + 24 * 25] = p.w[24 + k * 25] = 0.0;  // vertex 25: no weight
    // p.W was built from the old weights and has to be made again after the edit.
    p.W = fullDouble(25, 25, p.w);
    // The new cluster lists only the isolated vertex, so its mean link with every other cluster is
    // exactly zero.
    p.members.push_back({25, 25});
    auto views = viewsOf(p);
    // p.clusters lacks the added cluster, so the cell is built anew from the plain lists, this
    // time all as rows.
    std::vector<Array> e;
    for (const auto& m : p.members) e.push_back(rowVector(m));
    // Read before the vector is moved into the cell.
    const std::size_t count = e.size();
    auto C = cell(1, count, std::move(e));
    const int nC = static_cast<int>(p.members.size());
    auto param = scalar(2);
    CallResult r = Module("zelSeedGridNear").call(2, {p.W.get(), C.get(), param.get()});
    ASSERT_TRUE(r.ok) << r.message;
    std::vector<double> want(static_cast<std::size_t>(nC * nC));
    // The expected table is built from the edited weights and lists, the added cluster included.
    reference::fillMeanLinkTable(p.w.data(), p.n, views.data(), nC, want.data());
    EXPECT_TRUE(sameValues(rec.table, want, NaNs::AnyMatches));
    // Row 0 of the last column: the first cluster against the isolated vertex.
    const double last = rec.table[static_cast<std::size_t>(0 + (nC - 1) * nC)];
    // Comparing with 0.0 alone would accept either zero; the sign bit shows that the module
    // negates the mean, as the reference does, and does not subtract it from 0.0, which would give
    // +0.0.
    EXPECT_TRUE(last == 0.0 && std::signbit(last));

    // With every pair marked the tables are zelSeedGrid's, linkTab mirrored.
    auto yes = logical(1, 1, {1});
    CallResult grid = Module("zelSeedGrid").call(2, {p.W.get(), C.get(), yes.get()});
    auto link = values(grid.out(0));
    // Row i, column j with j < i lies below the diagonal; it takes the value of its mirror image
    // above, so that the grid's table can be compared as a whole.
    for (int i = 0; i < nC; ++i)
        for (int j = 0; j < i; ++j) link[static_cast<std::size_t>(i + j * nC)] = link[static_cast<std::size_t>(j + i * nC)];
    EXPECT_TRUE(sameValues(values(r.out(0)), link, NaNs::AnyMatches));
    EXPECT_TRUE(sameValues(values(r.out(1)), values(grid.out(1)), NaNs::AnyMatches));
}

TEST_F(NearFunction, OnlyMarksAboveTheDiagonalCount) {
    Recorder rec;
    auto p = randomInputs(41, 20, 6);
    auto views = viewsOf(p);
    const int nC = 6;
    auto param = scalar(1);
    Module m("zelSeedGridNear");
    std::mt19937 rng(3);
    std::vector<std::uint8_t> mask(36);
    // About half the bytes are zero and the others lie anywhere in 1 ... 255, since any non-zero
    // byte counts as a mark, not just 1.
    for (auto& b : mask) b = static_cast<std::uint8_t>(rng() % 2 ? 1 + rng() % 255 : 0);
    // No marks, random marks in all positions, and marks only where they must be ignored.
    const std::vector<std::vector<std::uint8_t>> masks = {
        std::vector<std::uint8_t>(36, 0), mask,
        [] {  // lower triangle and diagonal only
            std::vector<std::uint8_t> lower(36, 0);
            // i is the column and j the row, so j >= i covers the diagonal and everything below
            // it.
            for (int i = 0; i < 6; ++i)
                for (int j = i; j < 6; ++j) lower[static_cast<std::size_t>(j + i * 6)] = 1;
            return lower;
        }()};
    for (const auto& mk : masks) {
        registerMask(&rec, [mk](std::size_t) { return mk; });
        // Each pass registers the double anew with its own copy of the mask before this call.
        CallResult r = m.call(2, {p.W.get(), p.clusters.get(), param.get()});
        ASSERT_TRUE(r.ok) << r.message;
        std::vector<double> link(36), oneWay(36);
        // The near tables are built on top of the mean-link table, which supplies the diagonal
        // that fillNearTables leaves alone, so these two calls must keep their order.
        reference::fillMeanLinkTable(p.w.data(), p.n, views.data(), nC, link.data());
        reference::fillNearTables(p.w.data(), p.n, views.data(), nC, mk.data(), link.data(), oneWay.data());
        EXPECT_TRUE(sameValues(values(r.out(0)), link, NaNs::AnyMatches));
        EXPECT_TRUE(sameValues(values(r.out(1)), oneWay, NaNs::AnyMatches));
    }
    // No mark above the diagonal: -1e10 everywhere.
    registerMask(&rec, [&](std::size_t) { return masks[2]; });
    CallResult r = m.call(2, {p.W.get(), p.clusters.get(), param.get()});
    // Mean-link values must not show through: every pair without a mark is overwritten, even
    // though all of them held a value when rukFindKcCluster was called.
    EXPECT_EQ(values(r.out(0)), std::vector<double>(36, U));
    EXPECT_EQ(values(r.out(1)), std::vector<double>(36, U));
}

TEST_F(NearFunction, EmptyAndSingleLists) {
    Recorder rec;
    registerMask(&rec, allPairs);
    auto W = exampleW();
    // The cell without clusters and the cell with one have no pairs, so no score is ever
    // calculated.
    auto none = cell(0, 0, {}), single = clusterCell({{2}});
    auto param = scalar(1);
    Module m("zelSeedGridNear");
    CallResult r = m.call(2, {W.get(), none.get(), param.get()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.calls, 1);  // still called, with a 0-by-0 table
    // The recorder starts at zero rows and columns, so it is the call count checked above that
    // proves the double ran.
    EXPECT_EQ(rec.rows + rec.cols, 0u);
    EXPECT_EQ(rows(r.out(0)) + cols(r.out(0)) + rows(r.out(1)) + cols(r.out(1)), 0u);
    r = m.call(2, {W.get(), single.get(), param.get()});
    // With one cluster the table is just the diagonal, and the mark that allPairs sets there
    // changes nothing in the outputs.
    EXPECT_EQ(rec.table, std::vector<double>{U});
    EXPECT_EQ(values(r.out(0)), std::vector<double>{U});
    EXPECT_EQ(values(r.out(1)), std::vector<double>{U});
}

TEST_F(NearFunction, BadAnswersAreRefusedAndFreed) {
    auto W = exampleW();
    // Three clusters need nine mask elements, which is the number quoted in the messages below.
    auto C = clusterCell({{1}, {2}, {3}});
    auto param = scalar(1);
    Module m("zelSeedGridNear");
    using Answer = std::function<int(mxArray**)>;
    // reason is the last part of the module's own error identifier. It is null where the error is
    // raised by rukFindKcCluster itself, whose identifier and message must then come through
    // unchanged.
    struct Case {
        const char* what;
        // The return value is the call's status, and the mask goes into the slot passed in;
        // leaving that slot untouched stands for a function that returns nothing.
        Answer answer;
        const char* reason;
        const char* message;
    } cases[] = {
        {"failing status", [](mxArray**) { return 1; }, "nearCallFailed", "rukFindKcCluster failed: no near-cluster mask"},
        {"no array", [](mxArray**) { return 0; }, "noNearMask", "rukFindKcCluster returned no near-cluster mask"},
        {"double mask", [](mxArray** out) { out[0] = mxCreateDoubleMatrix(3, 3, mxREAL); return 0; },
         "nearMaskNotLogical", "rukFindKcCluster must return a full logical array"},
        {"uint8 mask", [](mxArray** out) { out[0] = mxCreateNumericMatrix(3, 3, mxUINT8_CLASS, mxREAL); return 0; },
         "nearMaskNotLogical", "rukFindKcCluster must return a full logical array"},
        {"sparse logical", [](mxArray** out) { out[0] = mxCreateSparseLogicalMatrix(3, 3, 1); return 0; },
         "nearMaskNotLogical", "rukFindKcCluster must return a full logical array"},
        {"short mask", [](mxArray** out) { out[0] = mxCreateLogicalMatrix(2, 4); return 0; }, "nearMaskTooShort",
         "rukFindKcCluster returned 8 mask elements; nC*nC = 9 are needed"},
        {"empty mask", [](mxArray** out) { out[0] = mxCreateLogicalMatrix(0, 0); return 0; }, "nearMaskTooShort",
         "rukFindKcCluster returned 0 mask elements; nC*nC = 9 are needed"},
        {"its own error",
         [](mxArray**) {
             // Raising an error does not return to the caller; the return after it only gives the
             // lambda its int result.
             mexErrMsgIdAndTxt("test:mask", "%s", "Kc must be a positive whole number");
             return 0;
         },
         nullptr, "Kc must be a positive whole number"},
    };
    // All cases go through one loaded module, so each refusal must also leave it fit for the next
    // call.
    for (const Case& c : cases) {
        Answer answer = c.answer;
        // The answer is copied into the registered function, which ignores the table and the
        // parameter.
        registerFunction("rukFindKcCluster", [answer](int, mxArray* plhs[], int, mxArray*[]) { return answer(plhs); });
        CallResult r = m.call(2, {W.get(), C.get(), param.get()});
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.escapedException) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.id, c.reason ? std::string("linkseg:zelSeedGridNear:") + c.reason : std::string("test:mask"));
        // One call is enough for the refusal: the module does not ask again after a bad answer.
        EXPECT_EQ(r.calls, 1) << c.what;
    }
    // A longer mask is read in its first nC*nC elements.
    registerFunction("rukFindKcCluster", [](int, mxArray* plhs[], int, mxArray*[]) {
        // Twelve elements where nine are needed. The length is what counts, not the shape; the
        // mark at element 6 lies inside the part that is read.
        plhs[0] = mxCreateLogicalMatrix(3, 4);
        mxGetLogicals(plhs[0])[0 + 2 * 3] = 1;  // (0, 2)
        return 0;
    });
    CallResult r = m.call(2, {W.get(), C.get(), param.get()});
    ASSERT_TRUE(r.ok) << r.message;
    // The longer mask is freed after use just like one of the exact size.
    EXPECT_EQ(r.arraysLeftOver, 0u);
    EXPECT_EQ(values(r.out(0))[0 + 2 * 3], 6.0);  // D(1 -> 3) = W(2,0)*W(0,2) = 3, D(3 -> 1) = 3
    // The host's call failing (no such function) is the same clear error, and the
    // module keeps working afterwards.
    clearFunctions();
    Faults f;
    // Makes the host's call itself fail, apart from the function being unregistered.
    f.failCalls = true;
    r = m.call(2, {W.get(), C.get(), param.get()}, f);
    EXPECT_EQ(r.message, "rukFindKcCluster failed: no near-cluster mask");
    // Without the injected fault the function is still missing, and the module must report that in
    // the same words.
    r = m.call(2, {W.get(), C.get(), param.get()});
    EXPECT_EQ(r.message, "rukFindKcCluster failed: no near-cluster mask");
}
