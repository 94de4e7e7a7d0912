// SPDX-License-Identifier: BSD-3-Clause
// The search modules' shipped gateways through the standalone host: outputs and
// the slots written, the order of checks and their exact messages and
// identifiers, inputs left untouched, failing output creations and a heap that
// refuses large blocks.
#include "mxhost.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace mxhost;
using namespace support;

namespace {

// Reduces each output to its first element, which is enough for the scalar results of the two
// search gateways. An empty slot becomes -999, so a missing output shows up as a mismatch rather
// than a null access. An output without elements makes at(0) throw.
std::vector<double> outputsOf(const CallResult& r) {
    std::vector<double> v;
    for (const auto& o : r.outputs) v.push_back(o ? values(o.get()).at(0) : -999.0);
    return v;
}

// An M-by-M table of v with (row, column, value) entries set (zero-based).
Array table(std::size_t M, double v, std::initializer_list<std::tuple<int, int, double>> set) {
    std::vector<double> T(M * M, v);
    // Entries are given zero-based and stored column-major, while the gateways report one-based
    // positions: an entry set at (1, 2) is expected back as 2, 3.
    for (auto& e : set) T[std::get<0>(e) + std::get<1>(e) * M] = std::get<2>(e);
    return fullDouble(M, M, T);
}

}  // namespace

// ---------------- rukLeastUpper ----------------

TEST(RukLeastUpper, ReturnsValueRowAndColumn) {
    Module m("rukLeastUpper");
    // Two decoys are smaller than -5: the diagonal entry (3, 3) and the entry (2, 1) below it.
    // Neither may win, as only the strict upper triangle counts. Of the two -5 entries, (1, 2)
    // wins because column 2 is scanned before column 3.
    auto T = table(4, 0, {{0, 3, -5}, {1, 2, -5}, {3, 3, -1e10}, {2, 1, -8}});
    // The size is rounded before use: 3.6 gives 4, while 2.49 gives 2 and leaves only T(0, 1) = 0.
    // At 1 and below the triangle has no entries, so the starting value 1e10 comes back with
    // position 1, 1. The lowest 32-bit integer is still a valid size.
    struct Case {
        double n;
        std::vector<double> want;
    } cases[] = {
        {4, {-5, 2, 3}},       {3.6, {-5, 2, 3}},  {3.5, {-5, 2, 3}},    {3.49, {-5, 2, 3}},
        {2.49, {0, 1, 2}},     {1, {1e10, 1, 1}},  {0, {1e10, 1, 1}},    {-3, {1e10, 1, 1}},
        {-2147483648.0, {1e10, 1, 1}},
    };
    for (const Case& c : cases) {
        auto n = scalar(c.n);
        CallResult r = m.call(3, {T.get(), n.get()});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(outputsOf(r), c.want) << "live size " << c.n;
        EXPECT_FALSE(r.modifiedInputs);
        EXPECT_EQ(r.arraysLeftOver, 0u);
    }
}

TEST(RukLeastUpper, LiveSizeRoundsAndReadsOnlyItsFirstElement) {
    Module m("rukLeastUpper");
    auto T = table(3, 4, {{1, 2, -1}, {0, 1, 2}});
    // 2.5 must round away from zero to 3, which brings the -1 in the third column into reach;
    // rounding to even would stop at 2 and return the 2 at row 1, column 2. In the second array,
    // 99 would not fit the table, so success shows that only the leading 2 is read.
    auto half = scalar(2.5), more = rowVector({2, 99, 99});
    EXPECT_EQ(outputsOf(m.call(3, {T.get(), half.get()})), (std::vector<double>{-1, 2, 3}));
    EXPECT_EQ(outputsOf(m.call(3, {T.get(), more.get()})), (std::vector<double>{2, 1, 2}));
    // Extra inputs are ignored; complex tables are searched by their real parts.
    auto three = scalar(3);
    auto extra = string("ignored");
    EXPECT_EQ(outputsOf(m.call(3, {T.get(), three.get(), extra.get()})), (std::vector<double>{-1, 2, 3}));
    // The entry at row 1, column 2 is 3 - 100i. The result is its real part 3, found as the only
    // entry above the diagonal.
    auto Z = fullDouble(2, 2, {9, 9, 3, 9}, {0, 0, -100, 0});
    auto two = scalar(2);
    EXPECT_EQ(outputsOf(m.call(3, {Z.get(), two.get()})), (std::vector<double>{3, 1, 2}));
}

TEST(RukLeastUpper, WritesOnlyTheSlotsProvided) {
    Module m("rukLeastUpper");
    auto T = table(3, 4, {{1, 2, -1}});
    auto n = scalar(3);
    for (int nlhs : {0, 1, 2, 3}) {
        CallResult r = m.call(nlhs, {T.get(), n.get()});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_FALSE(r.wroteBeyondSlots) << nlhs;
        EXPECT_EQ(r.arraysLeftOver, 0u) << nlhs;
        const std::vector<double> all = {-1, 2, 3};
        // With nlhs = 0 one value is still returned, so the expected slot count is nlhs but at
        // least 1.
        const std::size_t slots = static_cast<std::size_t>(nlhs > 1 ? nlhs : 1);
        EXPECT_EQ(outputsOf(r), std::vector<double>(all.begin(), all.begin() + slots)) << nlhs;
    }
}

TEST(RukLeastUpper, RefusesBadCallsWithItsMessages) {
    Module m("rukLeastUpper");
    // wide has enough rows and columns for a live size of 3 but is not square, which is what makes
    // it invalid.
    auto T3 = table(3, 1, {}), wide = fullDouble(3, 4, std::vector<double>(12, 1.0));
    auto cube = numeric(mxDOUBLE_CLASS, {2, 2, 2});
    auto sp = sparseDouble(3, 3, {0, 1, 1, 1}, {0}, {1.0});
    auto single = numeric(mxSINGLE_CLASS, {3, 3}), i32 = numeric(mxINT32_CLASS, {3, 3});
    // 2147483647.5 is exact as a double and rounds up to 2147483648, one past the largest 32-bit
    // integer. On the other side, -2147483650 lies two below the smallest.
    auto three = scalar(3), four = scalar(4), nan = scalar(kNaN), big = scalar(2147483647.5);
    auto huge = scalar(-2147483650.0), minf = scalar(-kInf), empty = fullDouble(0, 0, {});
    std::int32_t i3 = 3;
    auto n32 = numeric(mxINT32_CLASS, {1, 1}, &i3);
    // The value 3 would be a fitting live size; only the sparse storage makes this array
    // unacceptable.
    auto nsp = sparseDouble(1, 1, {0, 1}, {0}, {3.0});
    const std::string size = "live size must be a number whose rounded value fits a 32-bit integer";
    // Calls with two faults fix the order of checks. A table that is not square together with a
    // NaN size reports the size, so the size comes first. The single and int32 tables have a valid
    // 3-by-3 shape, so their refusal comes from the class alone. A live size of 4 is refused
    // because it exceeds the 3-by-3 table.
    expectRefusals(m, {
        {3, {}, "wrongInputCount", "Two inputs are needed: affinityTab and the live size"},
        {3, {T3.get()}, "wrongInputCount", "Two inputs are needed: affinityTab and the live size"},
        {3, {T3.get(), empty.get()}, "empty", "live size must not be empty"},
        {3, {T3.get(), n32.get()}, "notDouble", "live size must be a double array"},
        {3, {T3.get(), nsp.get()}, "notFullDouble", "live size must be a full double array"},
        {3, {T3.get(), nan.get()}, "badLiveSize", size},
        {3, {T3.get(), big.get()}, "badLiveSize", size},  // rounds to 2^31
        {3, {T3.get(), huge.get()}, "badLiveSize", size},
        {3, {T3.get(), minf.get()}, "badLiveSize", size},
        {3, {wide.get(), nan.get()}, "badLiveSize", size},  // the live size is read first
        {3, {T3.get(), four.get()}, "invalidTable", "affinityTab is not valid!"},
        {3, {wide.get(), three.get()}, "invalidTable", "affinityTab is not valid!"},
        {3, {cube.get(), three.get()}, "invalidTable", "affinityTab is not valid!"},
        {3, {sp.get(), three.get()}, "notFullDouble", "affinityTab must be a full double array"},
        {3, {single.get(), three.get()}, "notFullDouble", "affinityTab must be a full double array"},
        {3, {i32.get(), three.get()}, "notFullDouble", "affinityTab must be a full double array"},
    });
}

TEST(RukLeastUpper, FailedOutputCreationEndsTheCallCleanly) {
    Module m("rukLeastUpper");
    auto T = table(3, 4, {{1, 2, -1}});
    auto n = scalar(3);
    // The three outputs are separate arrays, so the failure is moved through each creation in
    // turn. In round 3 two outputs already exist when the call has to end, and the failure must
    // arrive as an error message, not as an escaped C++ exception.
    for (long k = 1; k <= 3; ++k) {
        Faults f;
        f.failArrayCreation = k;
        CallResult r = m.call(3, {T.get(), n.get()}, f);
        EXPECT_FALSE(r.ok) << k;
        EXPECT_FALSE(r.escapedException);
        EXPECT_EQ(r.message, "Out of memory: cannot create the output matrix");
    }
}

// ---------------- rukLeastNear ----------------

TEST(RukLeastNear, FullScanTiesReportTheSmallerIndexFirst) {
    Module near("rukLeastNear"), upper("rukLeastUpper");
    // The four entries tie at -5. Without candidates the near search scans the whole block and
    // meets (3, 0) in the first column, which it reports with the smaller index first as 1, 4. The
    // upper-triangle search never looks there and meets (1, 2) first, reported as 2, 3.
    auto T = table(4, 0, {{0, 3, -5}, {3, 0, -5}, {1, 2, -5}, {2, 1, -5}});
    auto n = scalar(4);
    EXPECT_EQ(outputsOf(near.call(3, {T.get(), n.get()})), (std::vector<double>{-5, 1, 4}));
    EXPECT_EQ(outputsOf(upper.call(3, {T.get(), n.get()})), (std::vector<double>{-5, 2, 3}));
    // An unsymmetric least entry at (2, 0) is reported as 1, 3; the diagonal counts.
    auto U = table(3, 1, {{2, 0, -4}}), D = table(3, 1, {{1, 1, -2}});
    auto three = scalar(3);
    EXPECT_EQ(outputsOf(near.call(3, {U.get(), three.get()})), (std::vector<double>{-4, 1, 3}));
    EXPECT_EQ(outputsOf(near.call(3, {D.get(), three.get()})), (std::vector<double>{-2, 2, 2}));
}

TEST(RukLeastNear, ChoosesTheNearScanWhileKTimesOnePointTwoIsAtMostN) {
    Module m("rukLeastNear");
    // T(n-1, 0) is the least entry but is never listed; T(0, 1) is the least listed one.
    struct Case {
        std::size_t n, K;
        std::vector<double> want;
    } cases[] = {
        {6, 5, {-2, 1, 2}},   // 5 * 1.2 = 6: near scan
        {6, 6, {-9, 1, 6}},   // full scan
        {10, 8, {-2, 1, 2}},  // near
        {10, 9, {-9, 1, 10}}, // full
        {6, 7, {-9, 1, 6}},   // a table taller than n: full scan, candidates ignored
    };
    for (const Case& c : cases) {
        auto T = table(c.n, 1, {{static_cast<int>(c.n) - 1, 0, -9}, {0, 1, -2}});
        std::vector<double> L;
        // Every column lists the rows 1 ... n-1 in a cycle and never row n. For n = 6 and K = 7
        // that is 1, 2, 3, 4, 5, 1, 2. The -9 in the last row is thus out of reach for the near
        // scan, and the result tells which scan ran.
        for (std::size_t i = 0; i < c.n; ++i)
            for (std::size_t k = 0; k < c.K; ++k) L.push_back(static_cast<double>(k % (c.n - 1) + 1));
        auto Kc = fullDouble(c.K, c.n, L);
        auto n = scalar(static_cast<double>(c.n));
        CallResult r = m.call(3, {T.get(), n.get(), Kc.get()});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(outputsOf(r), c.want) << "n " << c.n << " K " << c.K;
        EXPECT_FALSE(r.modifiedInputs);
    }
}

TEST(RukLeastNear, LiveSizesOfZeroAndBelow) {
    Module m("rukLeastNear");
    // The table is filled with -1, so any entry read by mistake would beat 1e10 and show in the
    // result.
    auto T = table(3, -1, {}), Kc = fullDouble(1, 3, {1, 2, 3}), none = fullDouble(1, 0, {});
    auto zero = scalar(0), neg = scalar(-2);
    EXPECT_EQ(outputsOf(m.call(3, {T.get(), zero.get()})), (std::vector<double>{1e10, 1, 1}));
    EXPECT_EQ(outputsOf(m.call(3, {T.get(), zero.get(), none.get()})), (std::vector<double>{1e10, 1, 1}));
    EXPECT_EQ(outputsOf(m.call(3, {T.get(), neg.get()})), (std::vector<double>{1e10, 1, 1}));
    // A negative live size is accepted with the table alone, but not together with a candidate
    // table, even though this one has three columns.
    CallResult r = m.call(3, {T.get(), neg.get(), Kc.get()});
    EXPECT_EQ(r.message, "KcCluster is not valid!");
}

TEST(RukLeastNear, NearScanSeesOnlyListedPairsAndIgnoresAFourthInput) {
    Module m("rukLeastNear");
    // 6-by-6 table: T(4, 1) = -7 is not listed by column 1; its mirror T(1, 4) = -3 is
    // listed by column 4. One candidate per column (1.2 <= 6).
    auto T = table(6, 2, {{4, 1, -7}, {1, 4, -3}});
    // Column 5 holds candidate 2, which leads to T(1, 4) = -3. Column 2 lists only row 1, so the
    // -7 in its fifth row stays unseen.
    auto Kc = fullDouble(1, 7, {1, 1, 1, 1, 2, 1, 5});  // the seventh column is not read
    auto n = scalar(6);
    auto extra = scalar(123);
    EXPECT_EQ(outputsOf(m.call(3, {T.get(), n.get(), Kc.get()})), (std::vector<double>{-3, 2, 5}));
    EXPECT_EQ(outputsOf(m.call(3, {T.get(), n.get(), Kc.get(), extra.get()})), (std::vector<double>{-3, 2, 5}));
    // Candidates rounded by the index rule: 0.6 and -0.4 name row 1, 6.5 and NaN are skipped.
    auto odd = fullDouble(1, 6, {0.6, 6.5, kNaN, -0.4, 1.7, -1});
    EXPECT_EQ(outputsOf(m.call(3, {T.get(), n.get(), odd.get()})), (std::vector<double>{-3, 2, 5}));
}

TEST(RukLeastNear, WritesOnlyTheSlotsProvided) {
    Module m("rukLeastNear");
    // The entry lies below the diagonal at row 3, column 2, so the expected 2, 3 also checks that
    // the indices are swapped into ascending order.
    auto T = table(3, 4, {{2, 1, -1}});
    auto n = scalar(3);
    const std::vector<double> all = {-1, 2, 3};
    for (int nlhs : {0, 1, 2, 3}) {
        CallResult r = m.call(nlhs, {T.get(), n.get()});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_FALSE(r.wroteBeyondSlots) << nlhs;
        EXPECT_EQ(r.arraysLeftOver, 0u) << nlhs;
        const std::size_t slots = static_cast<std::size_t>(nlhs > 1 ? nlhs : 1);
        EXPECT_EQ(outputsOf(r), std::vector<double>(all.begin(), all.begin() + slots)) << nlhs;
    }
    // Each of the three output creations fails once, so the call must also end properly with one
    // or two outputs already made.
    for (long k = 1; k <= 3; ++k) {
        Faults f;
        f.failArrayCreation = k;
        CallResult r = m.call(3, {T.get(), n.get()}, f);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Out of memory: cannot create the output matrix");
    }
}

TEST(RukLeastNear, RefusesBadCallsWithItsMessages) {
    Module m("rukLeastNear");
    auto T3 = table(3, 1, {}), wide = fullDouble(3, 4, std::vector<double>(12, 1.0));
    auto sp = sparseDouble(3, 3, {0, 1, 1, 1}, {0}, {1.0});
    // For a live size of 3, Kc has just enough columns and narrow is one short.
    auto Kc = fullDouble(1, 3, {1, 2, 3}), narrow = fullDouble(1, 2, {1, 2});
    auto cube = numeric(mxDOUBLE_CLASS, {1, 3, 2});
    auto kcSparse = sparseDouble(1, 3, {0, 1, 1, 1}, {0}, {1.0});
    auto kcInt = numeric(mxINT32_CLASS, {1, 3});
    auto three = scalar(3), four = scalar(4), nan = scalar(kNaN), empty = fullDouble(1, 0, {});
    const std::string size = "live size must be a number whose rounded value fits a 32-bit integer";
    // Overlapping faults show the order: live size, shape of affinityTab, shape of KcCluster, and
    // only then storage and class. The sparse affinityTab shows the last step: with the narrow
    // candidate table the complaint is about KcCluster, and with a fitting one it is about
    // affinityTab itself.
    expectRefusals(m, {
        {3, {T3.get()}, "wrongInputCount", "At least two inputs are needed: affinityTab and the live size"},
        {3, {T3.get(), empty.get(), Kc.get()}, "empty", "live size must not be empty"},
        {3, {wide.get(), nan.get(), narrow.get()}, "badLiveSize", size},
        {3, {T3.get(), four.get()}, "invalidTable", "affinityTab is not valid!"},
        {3, {wide.get(), three.get(), narrow.get()}, "invalidTable", "affinityTab is not valid!"},
        {3, {T3.get(), three.get(), narrow.get()}, "invalidNearTable", "KcCluster is not valid!"},
        {3, {T3.get(), three.get(), cube.get()}, "invalidNearTable", "KcCluster is not valid!"},
        {3, {sp.get(), three.get(), narrow.get()}, "invalidNearTable", "KcCluster is not valid!"},
        {3, {sp.get(), three.get(), Kc.get()}, "notFullDouble", "affinityTab must be a full double array"},
        {3, {T3.get(), three.get(), kcSparse.get()}, "notFullDouble", "KcCluster must be a full double array"},
        {3, {T3.get(), three.get(), kcInt.get()}, "notFullDouble", "KcCluster must be a full double array"},
    });
}

// ---------------- rukLowestRanked ----------------

namespace {
// Values, positions and shape of one ranking call. P stays empty unless two outputs were
// requested.
struct RankCall {
    std::vector<double> Y, P;
    std::size_t rows, cols;
};
// Runs a call that is expected to succeed and checks on the way that inputs, slots and array count
// are in order. The checks are EXPECT because a fatal ASSERT cannot be used in a function that
// returns a value. After a failure it returns an empty result, so the outputs are not read.
RankCall rankCall(const Module& m, int nlhs, const mxArray* X, const mxArray* k, const mxArray* d) {
    CallResult r = m.call(nlhs, {X, k, d});
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(r.modifiedInputs);
    EXPECT_FALSE(r.wroteBeyondSlots);
    EXPECT_EQ(r.arraysLeftOver, 0u);
    RankCall c{{}, {}, 0, 0};
    if (!r.ok) return c;
    c.Y = values(r.out(0));
    c.rows = rows(r.out(0));
    c.cols = cols(r.out(0));
    if (nlhs == 2) {
        c.P = values(r.out(1));
        // Positions must have the shape of the values, since the two are read as pairs.
        EXPECT_EQ(rows(r.out(1)), c.rows);
        EXPECT_EQ(cols(r.out(1)), c.cols);
    }
    return c;
}
}  // namespace

TEST(RukLowestRanked, RanksColumnsOrRowsWithPositions) {
    Module m("rukLowestRanked");
    // The value 1 occurs at positions 2 and 4, and equal values are listed by ascending position.
    // A rank of 3 appends the 2 from position 3.
    auto col = columnVector({3, 1, 2, 1});
    auto two = scalar(2), three = scalar(3), one = scalar(1);
    RankCall r = rankCall(m, 2, col.get(), two.get(), one.get());
    EXPECT_EQ(r.Y, (std::vector<double>{1, 1}));
    EXPECT_EQ(r.P, (std::vector<double>{2, 4}));
    r = rankCall(m, 2, col.get(), three.get(), one.get());
    EXPECT_EQ(r.Y, (std::vector<double>{1, 1, 2}));
    EXPECT_EQ(r.P, (std::vector<double>{2, 4, 3}));
    // X = [5 1 4; 2 6 0]: rows with k = 2 give a 2-by-2 result.
    auto X = fullDouble(2, 3, {5, 2, 1, 6, 4, 0});
    auto dim2 = scalar(2);
    r = rankCall(m, 2, X.get(), two.get(), dim2.get());
    EXPECT_EQ(r.rows, 2u);
    EXPECT_EQ(r.cols, 2u);
    // The result is column-major: the first column holds the least of each row, 1 and 0, the
    // second the next ones, 4 and 2. Row 2 reads 0 from column 3 and 2 from column 1, which
    // explains the second and fourth positions below.
    EXPECT_EQ(r.Y, (std::vector<double>{1, 0, 4, 2}));
    EXPECT_EQ(r.P, (std::vector<double>{2, 3, 3, 1}));
    // No requested output, or one, gives the values only.
    for (int nlhs : {0, 1}) {
        r = rankCall(m, nlhs, X.get(), one.get(), one.get());
        // With rank 1 along the columns, the result is one row with the least value of each
        // column.
        EXPECT_EQ(r.Y, (std::vector<double>{2, 1, 0}));
        EXPECT_EQ(r.rows, 1u);
        EXPECT_EQ(r.cols, 3u);
    }
}

TEST(RukLowestRanked, RoundsRankAndDimension) {
    Module m("rukLowestRanked");
    // The matrix is square, so the same ranks are valid in both directions and the output shape
    // alone tells how rank and dimension were rounded.
    auto X = fullDouble(4, 4, {4, 3, 2, 1, 8, 7, 6, 5, 1, 1, 1, 1, 0, 9, 0, 9});
    std::int32_t i3 = 3;
    std::uint8_t u2 = 2;
    auto int3 = numeric(mxINT32_CLASS, {1, 1}, &i3), uint2 = numeric(mxUINT8_CLASS, {1, 1}, &u2);
    // Ranking along dimension 1 gives k rows, along dimension 2 k columns. A rank of 2.5 becomes 3
    // and 2.49 becomes 2; a dimension of 1.5 becomes 2 and turns the 1-by-4 result into 4-by-1.
    // Integer classes are accepted for both arguments.
    struct Case {
        Array k, d;
        std::size_t rows, cols;
    };
    Case cases[] = {
        {scalar(2.5), scalar(1), 3, 4}, {scalar(2.49), scalar(1), 2, 4}, {scalar(1), scalar(0.5), 1, 4},
        {scalar(1), scalar(1.49), 1, 4}, {scalar(1), scalar(1.5), 4, 1}, {duplicate(int3.get()), duplicate(uint2.get()), 4, 3},
    };
    for (const Case& c : cases) {
        RankCall r = rankCall(m, 1, X.get(), c.k.get(), c.d.get());
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_EQ(r.cols, c.cols);
    }
}

TEST(RukLowestRanked, EmptyLinesAndLines) {
    Module m("rukLowestRanked");
    auto noCols = fullDouble(3, 0, {}), noRows = fullDouble(0, 3, {});
    auto two = scalar(2), one = scalar(1), dim2 = scalar(2);
    // The rank is measured against the length of a line, not the number of lines. Columns of
    // length 3 allow k = 2 even when there are none of them, and the result keeps the shape
    // 2-by-0. The next call does the same for rows and gives 0-by-2.
    RankCall r = rankCall(m, 2, noCols.get(), two.get(), one.get());
    EXPECT_EQ(r.rows, 2u);
    EXPECT_EQ(r.cols, 0u);
    r = rankCall(m, 2, noRows.get(), two.get(), dim2.get());
    EXPECT_EQ(r.rows, 0u);
    EXPECT_EQ(r.cols, 2u);
}

TEST(RukLowestRanked, ConvertsOtherNumericClasses) {
    Module m("rukLowestRanked");
    // These small whole numbers are exact in single, int8 and int64, so converting them loses
    // nothing and the double result can serve as the expected one. The first column 5, -2, 7 gives
    // the values -2, 5 at positions 2, 1.
    const std::vector<double> v = {5, -2, 7, 7, -9, 0, 3, 1, -2};
    const float f[] = {5, -2, 7, 7, -9, 0, 3, 1, -2};
    const std::int8_t i8[] = {5, -2, 7, 7, -9, 0, 3, 1, -2};
    const std::int64_t i64[] = {5, -2, 7, 7, -9, 0, 3, 1, -2};
    auto X = fullDouble(3, 3, v);
    auto two = scalar(2), one = scalar(1), dim2 = scalar(2);
    for (int d = 1; d <= 2; ++d) {
        auto dim = scalar(d);
        RankCall want = rankCall(m, 2, X.get(), two.get(), dim.get());
        const Array others[] = {numeric(mxSINGLE_CLASS, {3, 3}, f), numeric(mxINT8_CLASS, {3, 3}, i8),
                                numeric(mxINT64_CLASS, {3, 3}, i64)};
        for (const Array& other : others) {
            RankCall got = rankCall(m, 2, other.get(), two.get(), dim.get());
            EXPECT_EQ(got.Y, want.Y);
            EXPECT_EQ(got.P, want.P);
        }
    }
    // A complex matrix is ranked by its real parts.
    auto Z = fullDouble(3, 3, v, std::vector<double>(9, -50.0));
    EXPECT_EQ(rankCall(m, 1, Z.get(), two.get(), one.get()).Y, rankCall(m, 1, X.get(), two.get(), one.get()).Y);
}

TEST(RukLowestRanked, LinesWithNaNStillYieldKEntries) {
    Module m("rukLowestRanked");
    // Only two numbers are present for a rank of 3, so the third entry has to be a NaN. Numbers
    // come first, 2 from position 4 and 4 from position 2, followed by the NaN with the lower
    // position, 1.
    auto X = columnVector({kNaN, 4, kNaN, 2});
    auto three = scalar(3), one = scalar(1);
    RankCall r = rankCall(m, 2, X.get(), three.get(), one.get());
    ASSERT_EQ(r.Y.size(), 3u);
    EXPECT_EQ(r.Y[0], 2);
    EXPECT_EQ(r.Y[1], 4);
    // NaN compares unequal to itself, so this entry cannot be part of a vector comparison like the
    // one for the positions.
    EXPECT_TRUE(std::isnan(r.Y[2]));
    EXPECT_EQ(r.P, (std::vector<double>{4, 2, 1}));
}

TEST(RukLowestRanked, RefusesBadCallsInTheDocumentedOrder) {
    Module m("rukLowestRanked");
    auto X = fullDouble(3, 2, {1, 2, 3, 4, 5, 6});
    auto one = scalar(1), two = scalar(2), three = scalar(3), four = scalar(4), zero = scalar(0);
    auto half = scalar(0.49), dimHalf = scalar(2.5), dimLow = scalar(0.4), nan = scalar(kNaN), inf = scalar(kInf);
    auto pair = rowVector({1, 2}), cube = numeric(mxDOUBLE_CLASS, {1, 1, 2});
    std::vector<Array> element;
    element.push_back(scalar(1));
    // The logical, the character and the cell array are all 1-by-1, so they are refused for their
    // class and not for their size.
    auto logicalTrue = logical(1, 1, {1}), text = string("a"), c = cell(1, 1, std::move(element));
    auto noRows = fullDouble(0, 3, {});
    auto sp = sparseDouble(3, 2, {0, 1, 2}, {0, 1}, {1.0, 2.0});
    const char* argsMsg = "Arguments should be the matrix of columns and the rank of the desired element.";
    // Calls with several faults fix the order: a bad second argument is reported before a bad
    // third, a rank of 0 before a dimension of 3, and a rank of 4 before the surplus third output.
    // The limit follows the dimension: 3 fits the columns of this 3-by-2 matrix but not its rows.
    // A rank of 0.49 rounds to 0, and the dimensions 2.5 and 0.4 round to 3 and 0.
    expectRefusals(m, {
        {1, {X.get(), one.get()}, "wrongInputCount", argsMsg},
        {1, {X.get(), one.get(), one.get(), one.get()}, "wrongInputCount", argsMsg},
        {1, {logicalTrue.get(), one.get(), one.get()}, "notNumeric", "First argument must be a numeric matrix."},
        {1, {text.get(), one.get(), one.get()}, "notNumeric", "First argument must be a numeric matrix."},
        {1, {c.get(), one.get(), one.get()}, "notNumeric", "First argument must be a numeric matrix."},
        {1, {X.get(), logicalTrue.get(), one.get()}, "notScalar", "Second argument must be a scalar."},
        {1, {X.get(), pair.get(), one.get()}, "notScalar", "Second argument must be a scalar."},
        {1, {X.get(), cube.get(), one.get()}, "notScalar", "Second argument must be a scalar."},
        {1, {X.get(), one.get(), text.get()}, "notScalar", "Third argument must be a scalar."},
        {1, {X.get(), pair.get(), text.get()}, "notScalar", "Second argument must be a scalar."},
        {1, {X.get(), zero.get(), one.get()}, "rankOutOfRange", "Rank is out of the range."},
        {1, {X.get(), half.get(), one.get()}, "rankOutOfRange", "Rank is out of the range."},
        {1, {X.get(), nan.get(), one.get()}, "rankOutOfRange", "Rank is out of the range."},
        {1, {X.get(), inf.get(), one.get()}, "rankOutOfRange", "Rank is out of the range."},
        {1, {X.get(), four.get(), one.get()}, "rankOutOfRange", "Rank is out of the range."},
        {1, {X.get(), three.get(), two.get()}, "rankOutOfRange", "Rank is out of the range."},
        {1, {X.get(), zero.get(), three.get()}, "rankOutOfRange", "Rank is out of the range."},
        {1, {noRows.get(), one.get(), one.get()}, "rankOutOfRange", "Rank is out of the range."},
        {1, {X.get(), one.get(), dimHalf.get()}, "badDim", "Dim should be 1 or 2."},
        {1, {X.get(), one.get(), dimLow.get()}, "badDim", "Dim should be 1 or 2."},
        {1, {X.get(), one.get(), nan.get()}, "badDim", "Dim should be 1 or 2."},
        {1, {sp.get(), one.get(), one.get()}, "sparse", "First argument must be a full numeric matrix."},
        {3, {X.get(), two.get(), one.get()}, "tooManyOutputs", "too many output!"},
        {3, {X.get(), four.get(), one.get()}, "rankOutOfRange", "Rank is out of the range."},
    });
}

TEST(RukLowestRanked, FailedCreationsAndARefusedHeapEndTheCallCleanly) {
    Module m("rukLowestRanked");
    auto X = fullDouble(3, 2, {1, 2, 3, 4, 5, 6});
    auto two = scalar(2), one = scalar(1);
    // The first round refuses the values, the second the positions, when the values already exist.
    for (long k = 1; k <= 2; ++k) {
        Faults f;
        f.failArrayCreation = k;
        CallResult r = m.call(2, {X.get(), two.get(), one.get()}, f);
        EXPECT_FALSE(r.ok) << k;
        EXPECT_FALSE(r.escapedException);
        EXPECT_EQ(r.message, "Out of memory: cannot create the output matrix");
    }
    // A 64-by-64 int32 matrix (16 KiB) needs 32 KiB as doubles; the host refuses
    // that block, and the call ends with a message, leaving nothing behind. (The
    // kernels themselves take no memory: a double input passes the same limit.)
    std::vector<std::int32_t> data(64 * 64);
    // 7919 leaves 93 modulo 301, and 93 shares no factor with 301, so any 301 consecutive entries
    // run through all values from -150 to 150 once. The first two are -150 and -57.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::int32_t>((i * 7919) % 301) - 150;
    auto I = numeric(mxINT32_CLASS, {64, 64}, data.data());
    auto k = scalar(5);
    for (int nlhs : {1, 2}) {
        Faults limited;
        // The limit lies between the 16384 bytes of the int32 data and the 32768 bytes of its
        // double copy, so the conversion is refused, while the 5-by-64 output of 2560 bytes would
        // fit.
        limited.allocationLimit = 20000;
        CallResult r = m.call(nlhs, {I.get(), k.get(), one.get()}, limited);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.escapedException);
        EXPECT_EQ(r.id, "linkseg:rukLowestRanked:outOfMemory");
        EXPECT_EQ(r.message, "Out of memory: cannot convert the first argument to double");
        EXPECT_FALSE(r.modifiedInputs);
        // Still alive, and right, once the heap gives again.
        RankCall again = rankCall(m, nlhs, I.get(), k.get(), one.get());
        EXPECT_EQ(again.Y.size(), 5u * 64u);
        std::vector<double> asDouble(data.begin(), data.end());
        auto D = fullDouble(64, 64, asDouble);
        // The same numbers as doubles need no copy, so this call succeeds under the limit that
        // stopped the int32 one, and it must rank them identically.
        CallResult plain = m.call(nlhs, {D.get(), k.get(), one.get()}, limited);
        EXPECT_TRUE(plain.ok) << plain.message;
        EXPECT_EQ(values(plain.out(0)), again.Y);
    }
}
