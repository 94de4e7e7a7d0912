// SPDX-License-Identifier: BSD-3-Clause
// Search kernels: the worked cases of scan order, ties, bounds and candidate
// conversion, and differential checks of every kernel, at every instruction-set
// level this machine runs, against the literal loops of reference.h (and of the
// ranking kernels against a plain full sort) on random tables with many ties,
// NaN, infinities and signed zeros. The kernels take no heap memory: every call
// here runs with the heap refusing all requests.
#include "search/leastnear.h"
#include "search/leastupper.h"
#include "search/lowestranked.h"
#include "search/reference.h"

#include "support/cpu_levels.h"
#include "support/refusing_heap.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace linkseg;
using namespace support;

namespace {

// Runs f with the heap refusing every request.
template <class F>
void withoutHeap(F f) {
    // The vectors f uses must be built before this call, since a request made inside f is refused.
    // f must also return normally, because only the call after it turns the heap back on for the
    // checks that follow.
    refuseHeapFrom(1);
    f();
    refuseHeapFrom(0);
}

// One result of a least-entry kernel: the value and its 0-based row and column. Keeping the three
// together lets one EXPECT_EQ check and print them all.
struct Least {
    double value;
    std::int32_t row, col;
};
// A plain == on the values would not do: it is false for two NaNs and true for +0 against -0,
// while the cases below need the sign of a zero to count.
bool operator==(const Least& a, const Least& b) {
    return sameBits(a.value, b.value, NaNs::AnyMatches) && a.row == b.row && a.col == b.col;
}
// gtest finds this operator and prints both sides of a failed EXPECT_EQ with it, rather than as
// raw bytes.
std::ostream& operator<<(std::ostream& o, const Least& l) { return o << "(" << l.value << ", " << l.row << ", " << l.col << ")"; }

// The row and column start at -1, which is not an expected result anywhere, not even where nothing
// is found (0, 0). A kernel that leaves an output unwritten therefore fails the comparison.
Least upper(const std::vector<double>& T, std::int32_t M, std::int32_t n) {
    Least r{0, -1, -1};
    withoutHeap([&] { findLeastUpper(T.data(), M, n, &r.value, &r.row, &r.col); });
    return r;
}
Least block(const std::vector<double>& T, std::int32_t M, std::int32_t n) {
    Least r{0, -1, -1};
    withoutHeap([&] { findLeastInBlock(T.data(), M, n, &r.value, &r.row, &r.col); });
    return r;
}
// L holds K candidates for column 0, then K for column 1, and so on. They are row numbers counted
// from 1 and stored as doubles, while the row that comes back counts from 0.
Least near(const std::vector<double>& T, std::int32_t M, std::int32_t n, const std::vector<double>& L, std::int32_t K) {
    Least r{0, -1, -1};
    withoutHeap([&] { findLeastAmongNear(T.data(), M, n, L.data(), K, &r.value, &r.row, &r.col); });
    return r;
}

// An M-by-M table of v with the given (row, column, value) entries set.
std::vector<double> table(std::int32_t M, double v, std::initializer_list<std::tuple<int, int, double>> set) {
    // The cast comes first so that the product is formed in size_t rather than in 32 bits.
    std::vector<double> T(static_cast<std::size_t>(M) * M, v);
    // Storage is column-major: with M = 4 the entry (1, 2) goes to T[1 + 2 * 4] = T[9].
    for (auto& e : set) T[std::get<0>(e) + std::get<1>(e) * M] = std::get<2>(e);
    return T;
}

// The result when no examined entry is strictly below 1e10. Its row and column are 0, so only the
// value tells it from a hit at (0, 0).
const Least kNothing{1e10, 0, 0};

}  // namespace

// The cases pin down a scan by columns, top to bottom above the diagonal, where only a strictly
// smaller value replaces the least so far. With -5 at both (0, 3) and (1, 2), column 2 is reached
// before column 3, so (1, 2) wins although its row is larger.
TEST(LeastUpper, ScanOrderTiesAndBounds) {
    struct Case {
        const char* what;
        std::vector<double> T;
        // M is the column stride of the table and n the number of live rows and columns, so n may
        // be smaller. In the dead block case M = 4 and n = 3: row 3 and column 3 are out of play,
        // and of (0, 1) = 7, (0, 2) = 3 and (1, 2) = 7 the 3 wins.
        std::int32_t M, n;
        Least want;
    } cases[] = {
        {"n = 0", table(3, -1, {}), 3, 0, kNothing},
        {"n = 1", table(3, -1, {}), 3, 1, kNothing},
        {"negative n", table(3, -1, {}), 3, -2, kNothing},
        {"ties across columns", table(4, 0, {{0, 3, -5}, {1, 2, -5}}), 4, 4, {-5, 1, 2}},
        {"ties within a column", table(4, 0, {{0, 2, -5}, {1, 2, -5}}), 4, 4, {-5, 0, 2}},
        {"1e10 is never reported", table(3, 1e10, {}), 3, 3, kNothing},
        {"Inf and NaN never pass", table(3, kNaN, {{0, 1, kInf}, {1, 2, kNaN}}), 3, 3, kNothing},
        {"just below the bound", table(3, 1e10, {{1, 2, std::nextafter(1e10, 0)}}), 3, 3,
         {std::nextafter(1e10, 0), 1, 2}},
        {"diagonal, lower triangle and dead block ignored",
         table(4, 7, {{0, 0, -1e10}, {2, 2, -1e10}, {2, 0, -9}, {1, 0, -9}, {0, 3, -20}, {3, 3, -20}, {0, 2, 3}}), 4, 3,
         {3, 0, 2}},
        {"-0 does not replace an earlier +0", table(3, 1, {{0, 1, 0.0}, {0, 2, -0.0}}), 3, 3, {0.0, 0, 1}},
        {"-1e10 entries are found", table(3, 1, {{1, 2, -1e10}}), 3, 3, {-1e10, 1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(upper(c.T, c.M, c.n), c.want) << c.what;
}

// Here the whole live n-by-n block counts, diagonal and lower triangle included. The symmetric
// case has -5 at (3, 0), (2, 1), (1, 2) and (0, 3); column 0 is scanned first and holds its -5 in
// row 3, so the answer is (3, 0).
TEST(LeastInBlock, ScanOrderTiesAndBounds) {
    struct Case {
        const char* what;
        std::vector<double> T;
        // In the dead rows case M = 4 and n = 3, so the -9 entries at (3, 0) and (0, 3) lie
        // outside the block and 0.5 at (1, 2) is the least.
        std::int32_t M, n;
        Least want;
    } cases[] = {
        {"n = 0", table(2, -1, {}), 2, 0, kNothing},
        {"negative n", table(2, -1, {}), 2, -3, kNothing},
        {"symmetric ties: column 0 first, its row 3",
         table(4, 0, {{0, 3, -5}, {3, 0, -5}, {1, 2, -5}, {2, 1, -5}}), 4, 4, {-5, 3, 0}},
        {"the diagonal counts", table(3, 1, {{1, 1, -2}}), 3, 3, {-2, 1, 1}},
        {"unsymmetric: (2, 0)", table(3, 1, {{2, 0, -4}}), 3, 3, {-4, 2, 0}},
        {"dead rows and columns ignored", table(4, 1, {{3, 0, -9}, {0, 3, -9}, {1, 2, 0.5}}), 4, 3, {0.5, 1, 2}},
        {"all 1e10, Inf or NaN", table(3, kNaN, {{0, 0, 1e10}, {1, 0, kInf}}), 3, 3, kNothing},
    };
    for (const Case& c : cases) EXPECT_EQ(block(c.T, c.M, c.n), c.want) << c.what;
}

TEST(LeastAmongNear, OnlyListedCandidatesInListedOrder) {
    // 4-by-4 table, live 4; T(3, 0) is the smallest entry but column 0 does not list row 4.
    const auto T = table(4, 5, {{3, 0, -9}, {0, 3, -1}, {1, 2, -3}, {2, 2, -3}});
    // In the first case columns 0 and 1 list rows 2 and 3, and columns 2 and 3 list row 1 twice.
    // The kernel meets 5 at (1, 0) first, then finds nothing smaller until T(0, 3) = -1. The -9 at
    // (3, 0) and the -3 entries in column 2 are not listed and must not show up.
    struct Case {
        const char* what;
        std::vector<double> L;
        std::int32_t K;
        // Ties go to the candidate met first, not to the smaller row. Column 2 has -3 in rows 1
        // and 2, so the list 3, 2 gives row 2 and the list 2, 3 gives row 1.
        Least want;
    } cases[] = {
        {"unlisted rows are never examined, the mirror only where listed", {2, 3, 2, 3, 1, 1, 1, 1}, 2, {-1, 0, 3}},
        {"ties within a column: the one listed first wins", {1, 1, 1, 1, 3, 2, 1, 1}, 2, {-3, 2, 2}},
        {"ties within a column, other order", {1, 1, 1, 1, 2, 3, 1, 1}, 2, {-3, 1, 2}},
        {"candidates may repeat and name the diagonal", {1, 1, 2, 2, 3, 3, 4, 4}, 2, {-3, 2, 2}},
        {"the earlier column wins a tie across columns", {2, 2, 2, 2, 4, 4, 2, 2}, 2, {5, 1, 0}},
        {"a column whose candidates are all skipped", {kNaN, -1, 0.5, 9, 2, 5, 1, 1}, 2, {-3, 1, 2}},
        {"no candidates at all", {}, 0, kNothing},
    };
    // With K = 0 the list is empty and its data() must not be read, so the kernel has to return
    // kNothing without touching it.
    for (const Case& c : cases) EXPECT_EQ(near(T, 4, 4, c.L, c.K), c.want) << c.what;
}

TEST(LeastAmongNear, CandidateConversion) {
    // Column 0 of a 3-by-3 table (live 3) holds 10, 20, 30; K = 1 candidate per column,
    // the other columns list nothing usable. The candidate names the row.
    std::vector<double> T = {10, 20, 30, 99, 99, 99, 99, 99, 99};
    // The expected rows follow rounding to the nearest integer with halves away from zero: 1.49
    // gives 1 and row 0, 1.5 gives 2 and row 1, 3.49 gives 3 and row 2, and 3.5 gives 4, beyond
    // the 3 live rows. A candidate that rounds to zero, such as 0 or -0.4, still names row 0, but
    // -0.5 rounds to -1 and is skipped.
    struct Case {
        double candidate;
        Least want;
    } cases[] = {
        {1, {10, 0, 0}},     {0, {10, 0, 0}},    {1.49, {10, 0, 0}},  {-0.4, {10, 0, 0}},
        {0.75, {10, 0, 0}},  {1.5, {20, 1, 0}},  {2.49, {20, 1, 0}},  {3.49, {30, 2, 0}},
        {-0.5, kNothing},    {-1, kNothing},     {3.5, kNothing},     {4, kNothing},
        {kNaN, kNothing},    {kInf, kNothing},   {-kInf, kNothing},   {1e300, kNothing},
        {4294967297.0, kNothing}, {-2147483649.0, kNothing},
    };
    // The large candidates catch a conversion that narrows before it checks the range: 4294967297
    // is 2^32 + 1, and keeping only its low 32 bits would give 1 and so row 0. Converting an
    // out-of-range double to a 32-bit integer is undefined in C++.
    for (const Case& c : cases) {
        // The -7 candidates are skipped, so columns 1 and 2 contribute nothing and the result
        // depends on the one candidate of column 0.
        std::vector<double> L = {c.candidate, -7, -7};
        EXPECT_EQ(near(T, 3, 3, L, 1), c.want) << "candidate " << c.candidate;
    }
}

namespace {

// Random values from a small pool, so that ties are common, with NaN, +-Inf, +-0,
// 1e10 and -1e10 among them.
double pooled(std::mt19937& rng) {
    static const double pool[] = {-3, -2, -1, -0.0, 0.0, 0.5, 1, 2, 1e10, -1e10, kNaN, kInf, -kInf, 7.25, -7.25};
    std::uniform_int_distribution<int> pick(0, 20);
    int p = pick(rng);
    // pick gives 21 equally likely numbers, so 15 draws in 21 come from the pool and 6 are
    // uniform. The 15 must stay equal to the number of pool entries.
    if (p < 15) return pool[p];
    return std::uniform_real_distribution<double>(-100, 100)(rng);
}

// Pooled values bring many ties, which test the order of positions. The uniform values hardly ever
// tie, so there the order rests on the values alone.
std::vector<double> randomMatrix(std::mt19937& rng, std::int32_t m, std::int32_t n, bool pooledValues) {
    std::vector<double> X(static_cast<std::size_t>(m) * n);
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    for (double& x : X) x = pooledValues ? pooled(rng) : u(rng);
    return X;
}

}  // namespace

TEST(LeastEntry, MatchesTheLiteralLoopsOnRandomTables) {
  atEveryLevel([](cpu::Level) {
    // The generator is created inside the lambda, so each level starts from the same seed and sees
    // the same tables, and a trial number in a failure message names the same data at any level.
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 400; ++trial) {
        std::int32_t M = std::uniform_int_distribution<std::int32_t>(0, 70)(rng);
        // The range from -2 to M covers zero and negative counts as well as live blocks smaller
        // than the table.
        std::int32_t n = std::uniform_int_distribution<std::int32_t>(-2, M)(rng);
        bool pooledValues = trial % 3 != 0;
        auto T = randomMatrix(rng, M, M, pooledValues);
        // Storage order is also scan order, so the answer is the last eligible entry. For M = n =
        // 3 the upper scan ends at (1, 2), which holds -7, and the block scan at (2, 2), which
        // holds -8.
        if (trial % 5 == 0)  // a decreasing table: every entry improves on the last
            for (std::size_t i = 0; i < T.size(); ++i) T[i] = -static_cast<double>(i);
        // The three reference calls share this variable, so each comparison has to come before the
        // next call overwrites it.
        Least want{0, -1, -1};
        reference::findLeastUpper(T.data(), M, n, &want.value, &want.row, &want.col);
        EXPECT_EQ(upper(T, M, n), want) << "upper, trial " << trial;
        reference::findLeastInBlock(T.data(), M, n, &want.value, &want.row, &want.col);
        EXPECT_EQ(block(T, M, n), want) << "block, trial " << trial;

        std::int32_t K = std::uniform_int_distribution<std::int32_t>(0, 40)(rng);
        // A negative n converted to size_t would ask for an enormous vector, hence the 0.
        std::vector<double> L(static_cast<std::size_t>(K) * (n > 0 ? n : 0));
        std::uniform_int_distribution<int> kind(0, 9);
        // For n of 0 or less L is empty and the body does not run. That matters because
        // uniform_int_distribution(1, n) requires n to be at least 1.
        for (double& e : L) {
            // Six kinds in ten give a valid row number, two give a fraction between -1 and n + 1,
            // which can fall outside at either end, and two give a pooled value such as NaN or an
            // infinity.
            int c = kind(rng);
            e = c < 6 ? std::uniform_int_distribution<int>(1, n)(rng)
                      : c < 8 ? std::uniform_real_distribution<double>(-1, n + 1)(rng) : pooled(rng);
        }
        reference::findLeastAmongNear(T.data(), M, n, L.data(), K, &want.value, &want.row, &want.col);
        EXPECT_EQ(near(T, M, n, L, K), want) << "near, trial " << trial;
    }
  });
}

namespace {

// Values and their positions in the line, counted from 1 and stored as doubles. P stays empty when
// a kernel ran without positions.
struct Ranked {
    std::vector<double> Y, P;
};

// Runs one kernel (d = 1 by columns, 2 by rows) with or without positions, into
// outputs surrounded by guard values that must survive.
Ranked ranked(const std::vector<double>& X, std::int32_t M, std::int32_t N, std::int32_t k, int d, bool positions) {
    // By columns the output is k-by-N, by rows it is M-by-k.
    const std::size_t count = static_cast<std::size_t>(k) * (d == 1 ? N : M);
    const std::size_t guard = 3;
    // Both vectors are allocated here, before the heap starts refusing. The kernels get pointers 3
    // elements in, so a write just before or just after the output changes a guard value.
    std::vector<double> Y(count + 2 * guard, -123.0), P(count + 2 * guard, -456.0);
    const std::vector<double> before = X;
    withoutHeap([&] {
        if (positions) {
            if (d == 1) selectLowestByColumnWithPositions(X.data(), Y.data() + guard, P.data() + guard, k, M, N);
            else selectLowestByRowWithPositions(X.data(), Y.data() + guard, P.data() + guard, k, M, N);
        } else {
            if (d == 1) selectLowestByColumn(X.data(), Y.data() + guard, k, M, N);
            else selectLowestByRow(X.data(), Y.data() + guard, k, M, N);
        }
    });
    for (std::size_t g = 0; g < guard; ++g) {
        EXPECT_EQ(Y[g], -123.0);
        EXPECT_EQ(Y[guard + count + g], -123.0);
        EXPECT_EQ(P[g], -456.0);
        EXPECT_EQ(P[guard + count + g], -456.0);
    }
    // An input that was only read keeps its exact bits, so the strict NaN comparison is right
    // here, while the results are compared with any NaN matching.
    EXPECT_TRUE(sameValues(X, before, NaNs::Strict)) << "X was written";
    Ranked r;
    r.Y.assign(Y.begin() + guard, Y.begin() + guard + count);
    if (positions) r.P.assign(P.begin() + guard, P.begin() + guard + count);
    return r;
}

std::string show(const std::vector<double>& v) {
    std::string s;
    // signbit separates -0 from +0, for which x == 0 is true alike.
    for (double x : v) s += (std::signbit(x) && x == 0 ? std::string("-0") : std::to_string(x)) + " ";
    return s;
}

}  // namespace

TEST(LowestRanked, TiesTakeTheirPositionsInOrder) {
    const std::vector<double> col = {3, 1, 2, 1};
    struct Case {
        std::int32_t k;
        std::vector<double> Y, P;
    } cases[] = {
        {1, {1}, {2}},
        {2, {1, 1}, {2, 4}},
        {3, {1, 1, 2}, {2, 4, 3}},
        {4, {1, 1, 2, 3}, {2, 4, 3, 1}},
    };
    for (const Case& c : cases) {
        // The same line as a column (d = 1) and as a row (d = 2).
        Ranked byCol = ranked(col, 4, 1, c.k, 1, true);
        // A 4-by-1 and a 1-by-4 matrix have the same storage, and so do their outputs for a single
        // line, so one expected answer serves both directions.
        Ranked byRow = ranked(col, 1, 4, c.k, 2, true);
        EXPECT_EQ(byCol.Y, c.Y) << "k " << c.k;
        EXPECT_EQ(byCol.P, c.P) << "k " << c.k;
        EXPECT_EQ(byRow.Y, c.Y) << "k " << c.k;
        EXPECT_EQ(byRow.P, c.P) << "k " << c.k;
        EXPECT_EQ(ranked(col, 4, 1, c.k, 1, false).Y, c.Y) << "k " << c.k;
        EXPECT_EQ(ranked(col, 1, 4, c.k, 2, false).Y, c.Y) << "k " << c.k;
    }
}

TEST(LowestRanked, LayoutOfColumnsAndRows) {
    // X = [5 1 4; 2 6 0] (2-by-3), column-major.
    const std::vector<double> X = {5, 2, 1, 6, 4, 0};
    // The columns are (5, 2), (1, 6) and (4, 0), with their minima in rows 2, 1 and 2.
    Ranked c = ranked(X, 2, 3, 1, 1, true);  // minimum of each column: 1-by-3
    EXPECT_EQ(c.Y, (std::vector<double>{2, 1, 0}));
    EXPECT_EQ(c.P, (std::vector<double>{2, 1, 2}));
    // Row 1 gives 1 and 4 at positions 2 and 3, row 2 gives 0 and 2 at positions 3 and 1. Stored
    // by columns, the lowest of both rows come first (1, 0), then the second lowest (4, 2).
    Ranked r = ranked(X, 2, 3, 2, 2, true);  // two lowest of each row: 2-by-2, column-major
    EXPECT_EQ(r.Y, (std::vector<double>{1, 0, 4, 2}));
    EXPECT_EQ(r.P, (std::vector<double>{2, 3, 3, 1}));
    // No lines: nothing is read or written.
    EXPECT_TRUE(ranked({}, 3, 0, 2, 1, true).Y.empty());
    EXPECT_TRUE(ranked({}, 0, 3, 2, 2, false).Y.empty());
}

TEST(LowestRanked, NaNComesAfterEveryNumber) {
    const std::vector<double> line = {kNaN, 2, kNaN, -kInf, kInf, 1, kNaN};
    // With k equal to the line length the whole order shows: the NaNs follow even +Inf and keep
    // their line order 1, 3, 7.
    Ranked all = ranked(line, 7, 1, 7, 1, true);
    EXPECT_TRUE(sameValues(all.Y, {-kInf, 1, 2, kInf, kNaN, kNaN, kNaN}, NaNs::AnyMatches)) << show(all.Y);
    EXPECT_EQ(all.P, (std::vector<double>{4, 6, 2, 5, 1, 3, 7}));
    Ranked three = ranked(line, 1, 7, 3, 2, true);
    EXPECT_TRUE(sameValues(three.Y, {-kInf, 1, 2}, NaNs::AnyMatches));
    EXPECT_EQ(three.P, (std::vector<double>{4, 6, 2}));
    const std::vector<double> mostlyNaN = {kNaN, kNaN, 3, kNaN};
    // Only one number is available for k = 2, so the second place must be filled by the first NaN,
    // at position 1.
    Ranked two = ranked(mostlyNaN, 4, 1, 2, 1, true);
    EXPECT_TRUE(sameValues(two.Y, {3, kNaN}, NaNs::AnyMatches));
    EXPECT_EQ(two.P, (std::vector<double>{3, 1}));
    EXPECT_TRUE(sameValues(ranked(mostlyNaN, 4, 1, 2, 1, false).Y, {3, kNaN}, NaNs::AnyMatches));
}

TEST(LowestRanked, SignedZeros) {
    // The two families of kernels order zeros differently, so the values-only result cannot be had
    // by dropping the positions from the other. For k = 3 one gives +0, -0, -0 and the other -0,
    // -0, +0.
    const std::vector<double> line = {0.0, -0.0, 1, -0.0, 0.0};
    // With positions equal values keep their line order.
    Ranked p = ranked(line, 5, 1, 3, 1, true);
    EXPECT_TRUE(sameValues(p.Y, {0.0, -0.0, -0.0}, NaNs::AnyMatches));
    EXPECT_EQ(p.P, (std::vector<double>{1, 2, 4}));
    // Values only: -0 before +0.
    EXPECT_TRUE(sameValues(ranked(line, 5, 1, 3, 1, false).Y, {-0.0, -0.0, 0.0}, NaNs::AnyMatches));
    EXPECT_TRUE(sameValues(ranked(line, 1, 5, 5, 2, false).Y, {-0.0, -0.0, 0.0, 0.0, 1}, NaNs::AnyMatches));
}

namespace {

// Plain full sort of every line under the documented orders, first k kept.
Ranked fullSort(const std::vector<double>& X, std::int32_t M, std::int32_t N, std::int32_t k, int d) {
    // d = 1 takes the columns as lines, each M long; d = 2 takes the rows, each N long.
    const std::int32_t lines = d == 1 ? N : M, L = d == 1 ? M : N;
    Ranked r;
    r.Y.resize(static_cast<std::size_t>(k) * lines);
    r.P.resize(r.Y.size());
    std::vector<double> Yv(r.Y.size());
    for (std::int32_t t = 0; t < lines; ++t) {
        std::vector<RankedEntry> e;
        std::vector<double> v;
        for (std::int32_t j = 0; j < L; ++j) {
            double x = d == 1 ? X[j + static_cast<std::size_t>(t) * M] : X[t + static_cast<std::size_t>(j) * M];
            e.push_back({x, j + 1});
            v.push_back(x);
        }
        // std::sort is not stable, so equal values can get their line order only through the
        // position held in each entry.
        std::sort(e.begin(), e.end(), reference::entryBefore);
        // The values are sorted apart from the entries because the two orders differ on signed
        // zeros. A plain < would not do with NaN present, as it breaks the strict weak ordering
        // std::sort requires.
        std::sort(v.begin(), v.end(), reference::valueBefore);
        // k must not exceed the line length L, or this reads past the end of e and v.
        for (std::int32_t j = 0; j < k; ++j) {
            std::size_t at = d == 1 ? j + static_cast<std::size_t>(t) * k : t + static_cast<std::size_t>(j) * M;
            r.Y[at] = e[j].value;
            r.P[at] = e[j].position;
            Yv[at] = v[j];
        }
    }
    r.Y.insert(r.Y.end(), Yv.begin(), Yv.end());  // positions' values, then values-only
    return r;
}

}  // namespace

TEST(LowestRanked, MatchesTheLiteralLoopsAndAFullSort) {
  atEveryLevel([](cpu::Level) {
    // Seeded per level, so each level is checked on the same matrices.
    std::mt19937 rng(77);
    for (int trial = 0; trial < 300; ++trial) {
        const std::int32_t M = std::uniform_int_distribution<std::int32_t>(1, 60)(rng);
        const std::int32_t N = std::uniform_int_distribution<std::int32_t>(1, 60)(rng);
        const auto X = randomMatrix(rng, M, N, trial % 4 != 0);
        for (int d = 1; d <= 2; ++d) {
            const std::int32_t L = d == 1 ? M : N, lines = d == 1 ? N : M;
            // The sizes include both ends of the valid range 1 to L. The min keeps the 2 within a
            // line of length 1, where all four sizes are 1.
            const std::int32_t ks[] = {1, std::min<std::int32_t>(L, 2), std::uniform_int_distribution<std::int32_t>(1, L)(rng), L};
            for (std::int32_t k : ks) {
                const std::size_t count = static_cast<std::size_t>(k) * lines;
                std::vector<double> refY(count), refP(count), refV(count);
                if (d == 1) {
                    reference::selectLowestByColumnWithPositions(X.data(), refY.data(), refP.data(), k, M, N);
                    reference::selectLowestByColumn(X.data(), refV.data(), k, M, N);
                } else {
                    reference::selectLowestByRowWithPositions(X.data(), refY.data(), refP.data(), k, M, N);
                    reference::selectLowestByRow(X.data(), refV.data(), k, M, N);
                }
                Ranked sorted = fullSort(X, M, N, k, d);
                // sorted.Y is twice as long as the other results, and count marks where its second
                // half begins.
                std::vector<double> sortedY(sorted.Y.begin(), sorted.Y.begin() + count);
                std::vector<double> sortedV(sorted.Y.begin() + count, sorted.Y.end());
                Ranked p = ranked(X, M, N, k, d, true);
                Ranked v = ranked(X, M, N, k, d, false);
                const std::string at = "trial " + std::to_string(trial) + " d " + std::to_string(d) + " k " + std::to_string(k);
                // The kernels are compared with the literal loops, and the loops in turn with the
                // full sort, so a mistake in the loops does not go unnoticed just because a kernel
                // shares it.
                EXPECT_TRUE(sameValues(p.Y, refY, NaNs::AnyMatches)) << at;
                EXPECT_EQ(p.P, refP) << at;
                EXPECT_TRUE(sameValues(v.Y, refV, NaNs::AnyMatches)) << at;
                EXPECT_TRUE(sameValues(refY, sortedY, NaNs::AnyMatches)) << at;
                EXPECT_EQ(refP, sorted.P) << at;
                EXPECT_TRUE(sameValues(refV, sortedV, NaNs::AnyMatches)) << at;
            }
        }
    }
  });
}
