// SPDX-License-Identifier: BSD-3-Clause
// mirrormatvec's shipped gateway through the standalone host: the documented
// cases, the count checks, refused arguments, a failing creation, and random
// matrices against the dense symmetric product formed in the documented order.
#include "mxhost.h"
#include "sparse_results.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace mxhost;
using namespace sparsetest;
using namespace support;

namespace {

// The Module is a function-local static, so it is built on the first call and shared by every
// later product() call in this program. The defaults give the plain case, one output and no
// injected fault, and the fault test overrides f.
CallResult product(const std::vector<const mxArray*>& in, int nlhs = 1, const Faults& f = Faults()) {
    static const Module m("mirrormatvec");
    return m.call(nlhs, in, f);
}
}  // namespace

TEST(Mirrormatvec, DocumentedCases) {
    // Arguments after the sizes are column starts, row indices and values. Column 0 owns entries 0
    // and 1, rows 0 and 1 with values 2 and 1, and column 1 owns entry 2, row 1 with value 3. With
    // x = {1, 1}, y[0] = 2 + 1 = 3, where the 1 is the mirrored entry, and y[1] = 1 + 3 = 4.
    auto lower = sparseDouble(2, 2, {0, 2, 3}, {0, 1, 1}, {2, 1, 3});
    // Adds (0,1) = 1 to the lower case. The expected result stays {3, 4}; counting that entry as
    // well would give {4, 5}.
    auto both = sparseDouble(2, 2, {0, 2, 4}, {0, 1, 0, 1}, {2, 1, 1, 3});
    auto upper = sparseDouble(2, 2, {0, 1, 3}, {0, 0, 1}, {2, 1, 3});
    auto noEntries = sparseDouble(3, 3, {0, 0, 0, 0}, {}, {});
    // The only entry is (2,0) = NaN. It reaches y[2] through x[0] and y[0] through x[2], while
    // y[1] has no contribution and stays 0.
    auto nanBelow = sparseDouble(3, 3, {0, 1, 1, 1}, {2}, {kNaN});
    auto zeroOrder = sparseDouble(0, 0, {0}, {}, {});
    // The third element, 99, lies past the two columns of W and must leave the result at {3, 4}.
    auto ones = columnVector({1, 1}), onesRow = rowVector({1, 1}), longer = rowVector({1, 1, 99});
    auto x3 = columnVector({1, 2, 3}), none = fullDouble(0, 0, {});
    auto extra = string("not read");
    // The cases hold raw pointers borrowed from the arrays above, so those arrays must stay alive
    // until the loop has finished.
    struct Case {
        const char* what;
        std::vector<const mxArray*> in;
        std::vector<double> y;
    } cases[] = {
        {"lower triangle", {ones.get(), lower.get()}, {3, 4}},
        {"both triangles", {ones.get(), both.get()}, {3, 4}},
        {"upper triangle: the diagonal only", {ones.get(), upper.get()}, {2, 3}},
        {"row vector x", {onesRow.get(), lower.get()}, {3, 4}},
        {"longer x", {longer.get(), lower.get()}, {3, 4}},
        {"four inputs", {ones.get(), lower.get(), extra.get(), none.get()}, {3, 4}},
        {"no entries", {x3.get(), noEntries.get()}, {0, 0, 0}},
        {"NaN below the diagonal", {x3.get(), nanBelow.get()}, {kNaN, 0, kNaN}},
        {"order 0", {none.get(), zeroOrder.get()}, {}},
    };
    for (const Case& c : cases) {
        CallResult r = product(c.in);
        // A fatal check, because the lines below read output 0, which a refused call need not
        // have.
        ASSERT_TRUE(r.ok) << c.what << ": " << r.message;
        expectCleanCall(r);
        const mxArray* y = r.out(0);
        EXPECT_TRUE(mxIsDouble(y) && !mxIsSparse(y) && !mxIsComplex(y)) << c.what;
        EXPECT_EQ(rows(y), c.y.size()) << c.what;
        EXPECT_EQ(cols(y), 1u) << c.what;
        // NaN is unequal to itself, so a plain vector comparison would fail the NaN case even when
        // the result is right.
        EXPECT_TRUE(sameValues(values(y), c.y, NaNs::AnyMatches)) << c.what;
    }
    CallResult r = product({ones.get(), lower.get()}, 0);  // no output requested: slot 0 all the same
    ASSERT_TRUE(r.ok);
    expectCleanCall(r);
    EXPECT_EQ(values(r.out(0)), (std::vector<double>{3, 4}));
}

// Each row gives the number of outputs, the inputs, the last part of the error id and the message.
// One input with two outputs reports the input count, so that check comes before the output check.
// Two inputs are enough to pass it, as the documented cases show.
TEST(Mirrormatvec, CountChecksAndRefusedArguments) {
    const Module m("mirrormatvec");
    auto W = sparseDouble(2, 2, {0, 2, 3}, {0, 1, 1}, {2, 1, 3});
    auto x = columnVector({1, 1}), shortX = scalar(1);
    auto fullW = fullDouble(2, 2, {2, 1, 1, 3});
    auto logicalW = sparseLogical(2, 2, {0, 1, 1}, {0});
    // Has three columns against the two elements of x, so it breaks both the shape rule and the
    // length rule. The expected notSquare shows that the shape is checked first.
    auto wideW = sparseDouble(2, 3, {0, 0, 0, 0}, {}, {});
    auto sparseX = sparseDouble(2, 1, {0, 2}, {0, 1}, {1, 1});
    // Two elements, as W needs, so that the class is the only reason for the refusal.
    auto singleX = numeric(mxSINGLE_CLASS, {2, 1});
    auto cellX = cell(1, 0, {});
    expectRefusals(m, {
        {1, {}, "wrongInputCount", "Four input arguments required !"},
        {1, {x.get()}, "wrongInputCount", "Four input arguments required !"},
        {2, {x.get()}, "wrongInputCount", "Four input arguments required !"},
        {2, {x.get(), W.get()}, "tooManyOutputs", "Too many output arguments."},
        {1, {sparseX.get(), W.get()}, "notFullDouble", "x must be a full double array"},
        {1, {singleX.get(), W.get()}, "notFullDouble", "x must be a full double array"},
        {1, {cellX.get(), W.get()}, "notFullDouble", "x must be a full double array"},
        {1, {x.get(), fullW.get()}, "notSparseDouble", "W must be a sparse double matrix"},
        {1, {x.get(), logicalW.get()}, "notSparseDouble", "W must be a sparse double matrix"},
        {1, {x.get(), wideW.get()}, "notSquare", "W must be a square matrix"},
        {1, {shortX.get(), W.get()}, "xTooShort", "x must have at least as many elements as W has columns"},
    });
}

// The fault travels with the call, so the inputs built before it are not affected. The failure
// must come back as an ordinary error result with its id and message, not as a C++ exception
// leaving the gateway.
TEST(Mirrormatvec, FailedCreationEndsTheCallCleanly) {
    auto W = sparseDouble(2, 2, {0, 2, 3}, {0, 1, 1}, {2, 1, 3});
    auto x = columnVector({1, 1});
    Faults f;
    f.failArrayCreation = 1;
    CallResult r = product({x.get(), W.get()}, 1, f);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.escapedException);
    EXPECT_EQ(r.id, "linkseg:mirrormatvec:outOfMemory");
    EXPECT_EQ(r.message, "Out of memory: cannot create the output matrix");
}

// Random matrices holding entries in both triangles (the upper ones must be
// skipped) against a dense walk of the lower triangle in column-major order that
// updates y as documented; only stored entries take part.
TEST(Mirrormatvec, RandomMatricesMatchDenseLowerTriangle) {
    // The fixed seed makes the generator give the same sequence in each run, so a failing trial
    // number can be looked up again.
    std::mt19937 rng(21);
    // Gives 0 to n - 1, so n must be above zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Only about one value in 40 comes from the special list. A NaN spreads into each sum it
    // touches, and a higher share would leave few finite results to compare.
    auto value = [&]() {
        const double special[] = {0.0, -0.0, 1.0, -1.0, kNaN, kInf};
        return pick(40) == 0 ? special[pick(6)] : std::uniform_real_distribution<double>(-2, 2)(rng);
    };
    for (int trial = 0; trial < 200; ++trial) {
        const std::size_t n = static_cast<std::size_t>(pick(40));
        std::vector<double> dense(n * n, 0.0);
        // Kept apart from dense because a stored zero is not the same as no entry: 0 times
        // infinity is NaN, while a position without an entry adds nothing.
        std::vector<bool> stored(n * n, false);
        std::vector<std::size_t> jc{0}, ir;
        std::vector<double> re;
        for (std::size_t c = 0; c < n; ++c) {
            for (std::size_t r = 0; r < n; ++r)
                if (pick(3) == 0) {
                    stored[r + c * n] = true;
                    dense[r + c * n] = value();
                    ir.push_back(r);
                    re.push_back(dense[r + c * n]);
                }
            // Closes column c. With the leading 0 this gives n + 1 column starts, also for an
            // empty column or n = 0.
            jc.push_back(ir.size());
        }
        std::vector<double> xv(n);
        for (double& v : xv) v = value();
        Array W = sparseDouble(n, n, jc, ir, re);
        Array x = pick(2) ? rowVector(xv) : columnVector(xv);

        std::vector<double> want(n, 0.0);
        // Starting at r = c leaves out the upper triangle, though W holds entries there.
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t r = c; r < n; ++r) {
                if (!stored[r + c * n]) continue;
                const double a = dense[r + c * n];
                // A diagonal entry is its own mirror image and is added once; sending it through
                // the other branch would count it twice.
                if (r == c) {
                    const double t = xv[c] * a;
                    want[c] = t + want[c];
                } else {
                    // The entry at (r, c) updates y[r] first and then y[c], its mirrored place.
                    // The order of additions is part of the expected result, since floating-point
                    // sums round differently when regrouped.
                    const double t1 = xv[c] * a;
                    want[r] = t1 + want[r];
                    const double t2 = xv[r] * a;
                    want[c] = t2 + want[c];
                }
            }
        CallResult r = product({x.get(), W.get()});
        ASSERT_TRUE(r.ok) << r.message;
        expectCleanCall(r);
        EXPECT_EQ(rows(r.out(0)), n);
        EXPECT_TRUE(sameValues(values(r.out(0)), want, NaNs::AnyMatches)) << "trial " << trial;
    }
}
