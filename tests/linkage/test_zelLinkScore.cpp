// SPDX-License-Identifier: BSD-3-Clause
// zelLinkScore's shipped gateway through the standalone host: outputs, slots,
// messages and identifiers, and a failing output creation.
#include "mxhost.h"
#include "support/support.h"

#include <gtest/gtest.h>

using namespace mxhost;
using namespace support;

namespace {
// Runs one small worked example and a table of bad calls through a loaded module and compares
// whole results, exact values included. The arrays are owned by locals in each test and lent to
// the call as raw pointers, so they have to outlive it. The CallResult carries back the outputs,
// the message and the host's bookkeeping on leftovers and writes past the slots. The 3-by-3 matrix
// built here is column-major with zero-based offsets, so offset 2 + 0 * 3 is W(3,1).
Array exampleW() {
    std::vector<double> W(9, 0.0);
    W[0 + 2 * 3] = 1; W[1 + 2 * 3] = 2; W[2 + 0 * 3] = 3; W[2 + 1 * 3] = 4;
    return fullDouble(3, 3, W);
}
}  // namespace

TEST(ZelLinkScore, ReturnsTotalAndParts) {
    Module m("zelLinkScore");
    auto W = exampleW();
    auto A = rowVector({1, 2});
    auto B = scalar(3);
    CallResult r = m.call(3, {W.get(), A.get(), B.get()});
    ASSERT_TRUE(r.ok) << r.message;
    // Exact comparison works because 5.25, 11 and their sum 16.25 = 65/4 all have finite binary
    // fractions, so no tolerance is needed.
    EXPECT_EQ(values(r.out(0)), std::vector<double>{65.0 / 4});
    EXPECT_EQ(values(r.out(1)), std::vector<double>{5.25});
    EXPECT_EQ(values(r.out(2)), std::vector<double>{11.0});
    EXPECT_EQ(r.arraysLeftOver, 0u);
    EXPECT_FALSE(r.modifiedInputs);
}

TEST(ZelLinkScore, WritesOnlyTheSlotsProvided) {
    Module m("zelLinkScore");
    auto W = exampleW();
    auto A = rowVector({1, 2});
    auto B = scalar(3);
    // With nlhs 0 the first output is still expected, as MATLAB provides a slot for ans; the count
    // must therefore not be taken as the number of slots.
    for (int nlhs : {0, 1, 2}) {
        CallResult r = m.call(nlhs, {W.get(), A.get(), B.get()});
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.wroteBeyondSlots) << "nlhs " << nlhs;
        EXPECT_EQ(r.arraysLeftOver, 0u) << "nlhs " << nlhs;
        EXPECT_EQ(values(r.out(0)), std::vector<double>{65.0 / 4});
    }
}

TEST(ZelLinkScore, RefusesBadInputsWithItsMessages) {
    Module m("zelLinkScore");
    auto W = exampleW();
    auto wide = fullDouble(2, 3, std::vector<double>(6, 1.0));
    auto cube = numeric(mxDOUBLE_CLASS, {2, 2, 2});
    auto sp = sparseLogical(3, 3, {0, 1, 1, 1}, {0});  // a sparse double graphW is taken
    // The pair [1 4] starts with a valid vertex, so a check that stopped at the first entry would
    // miss the 4.
    auto one = scalar(1), four = rowVector({1, 4}), nan = scalar(kNaN), inf = scalar(kInf);
    auto i32 = numeric(mxINT32_CLASS, {1, 1});
    expectRefusals(m, {
        {3, {}, "wrongInputCount", "Three inputs are needed: graphW, A and B"},
        {3, {W.get(), one.get()}, "wrongInputCount", "Three inputs are needed: graphW, A and B"},
        {3, {wide.get(), one.get(), one.get()}, "notSquare", "graphW is not a square matrix!"},
        {3, {cube.get(), one.get(), one.get()}, "notSquare", "graphW is not a square matrix!"},
        {3, {sp.get(), one.get(), one.get()}, "notDouble", "graphW must be a double matrix, full or sparse"},
        {3, {W.get(), four.get(), one.get()}, "vertexOutOfRange",
         "member vector A holds a vertex number outside 1 ... 3"},
        {3, {W.get(), one.get(), nan.get()}, "vertexOutOfRange",
         "member vector B holds a vertex number outside 1 ... 3"},
        {3, {W.get(), inf.get(), one.get()}, "vertexOutOfRange",
         "member vector A holds a vertex number outside 1 ... 3"},
        {3, {W.get(), i32.get(), one.get()}, "notFullDouble",
         "member vector A must be a full double array"},
    });
}

TEST(ZelLinkScore, FailedOutputCreationEndsTheCallCleanly) {
    Module m("zelLinkScore");
    auto W = exampleW();
    auto A = rowVector({1, 2});
    auto B = scalar(3);
    // A three-output call is failed at its first, second and third creation in turn, so the later
    // rounds stop with earlier outputs already made.
    for (long k = 1; k <= 3; ++k) {
        Faults f;
        f.failArrayCreation = k;
        CallResult r = m.call(3, {W.get(), A.get(), B.get()}, f);
        EXPECT_FALSE(r.ok) << k;
        EXPECT_EQ(r.message, "Out of memory: cannot create the output matrix");
    }
}
