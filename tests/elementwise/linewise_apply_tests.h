// SPDX-License-Identifier: BSD-3-Clause
// linewise_apply_tests.h -- the cases of linewise_apply, run against the module
// named or located by LINEWISE_MODULE: by the 64-bit gateway test on the standalone
// build, and by the 32-bit test on the 32-bit deliverable itself. Results, the
// operation-code table, empty shapes, exact messages in their documented order,
// output slots, untouched inputs, a failing output creation, and the checksum of the
// deterministic cases that both builds must reproduce.
#ifndef LINKSEG_TESTS_ELEMENTWISE_LINEWISE_APPLY_TESTS_H
#define LINKSEG_TESTS_ELEMENTWISE_LINEWISE_APPLY_TESTS_H

#ifndef LINEWISE_MODULE
#error "define LINEWISE_MODULE (module name or path) before including this file"
#endif

#include "mxhost.h"
#include "elementwise/linewise_cases.h"
#include "elementwise/reference.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linewisetests {

using namespace mxhost;

using namespace support;

// Row and column counts of one test array, so the empty-shape table can name dimensions without
// building arrays first.
struct Shape {
    std::size_t m, n;
};

// Expected texts for refused calls, compared in full. The trailing newline in these four is part
// of the text, while the messages written inline further down have none.
const char* const kOutputs = "The number of outputs should not be larger than 1\n";
const char* const kInputs = "The number of inputs should be 4: X, vrow, vcol, opcode\n";
const char* const kRowVector = "The size of the row vector is illegal, it should be 1 x n.\n";
const char* const kColVector = "The size of the column vector is illegal, it should be m x 1.\n";

// Pins the basic arithmetic on a matrix small enough to check by hand. Values are listed column by
// column, so {1, 3, 2, 4} is the matrix with rows 1 2 and 3 4.
TEST(LinewiseApply, Examples) {
    Module m(LINEWISE_MODULE);
    auto X = fullDouble(2, 2, {1, 3, 2, 4});
    auto r = rowVector({10, 20});
    auto c1 = columnVector({100, 200}), c2 = columnVector({1, 2});
    auto add = scalar(1), mul = scalar(2);
    CallResult a = m.call(1, {X.get(), r.get(), c1.get(), add.get()});
    ASSERT_TRUE(a.ok) << a.message;
    // Each element gets its column's entry of r and its row's entry of c1: 1+10+100 = 111,
    // 3+10+200 = 213, 2+20+100 = 122, 4+20+200 = 224.
    EXPECT_EQ(values(a.out(0)), (std::vector<double>{111, 213, 122, 224}));
    CallResult b = m.call(1, {X.get(), r.get(), c2.get(), mul.get()});
    ASSERT_TRUE(b.ok) << b.message;
    // The same pairing with products: 1*10*1 = 10, 3*10*2 = 60, 2*20*1 = 40, 4*20*2 = 160.
    EXPECT_EQ(values(b.out(0)), (std::vector<double>{10, 60, 40, 160}));
    EXPECT_FALSE(b.modifiedInputs);
    EXPECT_EQ(b.arraysLeftOver, 0u);
    EXPECT_EQ(rows(b.out(0)), 2u);
    EXPECT_EQ(cols(b.out(0)), 2u);
}

// Fixes how an opcode value selects the operation: its fraction is dropped, 1 adds, 2 multiplies,
// and the other values tried here succeed with a result of zeros instead of an error.
TEST(LinewiseApply, OperationCodeTable) {
    Module m(LINEWISE_MODULE);
    auto X = fullDouble(2, 2, {1, 3, 2, 4});
    auto r = rowVector({10, 20});
    auto c = columnVector({1, 2});
    const std::vector<double> added{12, 15, 23, 26}, multiplied{10, 60, 40, 160}, zeros(4, 0.0);
    const std::int32_t i32two = 2;
    const std::uint8_t yes = 1;
    const float f = 2.5f;
    // One opcode array and the result it must give. The pointer refers to one of the three vectors
    // above, so those must outlive the case list.
    struct Case {
        Array code;
        const std::vector<double>* want;
    };
    std::vector<Case> cases;
    // Truncation, not rounding: 1.999999 still means 1 and adds.
    for (double v : {1.0, 1.7, 1.999999})
        cases.push_back({scalar(v), &added});
    for (double v : {2.0, 2.9})
        cases.push_back({scalar(v), &multiplied});
    // Values that must select no operation. 0.99 and -0.5 truncate to 0. 4294967297 and 4294967298
    // are 2^32+1 and 2^32+2, so a conversion that kept only the low 32 bits would wrongly add or
    // multiply. 9.3e18 lies above 2^63, beyond a signed 64-bit integer, and NaN and the infinities
    // have no integer value at all.
    for (double v : {0.0, 0.99, -0.0, -0.5, -1.0, -1.5, 3.0, kNaN, kInf, -kInf, 1e300, -1e300, 4294967297.0,
                     4294967298.0, 9.3e18})
        cases.push_back({scalar(v), &zeros});
    // The opcode need not be a double: int32, logical and single are accepted too, and the single
    // 2.5 truncates to 2 just as a double would.
    cases.push_back({numeric(mxINT32_CLASS, {1, 1}, &i32two), &multiplied});
    cases.push_back({logical(1, 1, {yes}), &added});
    cases.push_back({numeric(mxSINGLE_CLASS, {1, 1}, &f), &multiplied});
    cases.push_back({fullDouble(1, 2, {1, 2}), &added});                  // the first element decides
    cases.push_back({fullDouble(1, 1, {2}, {7}), &multiplied});           // its real part decides
    for (const Case& cs : cases) {
        CallResult res = m.call(1, {X.get(), r.get(), c.get(), cs.code.get()});
        ASSERT_TRUE(res.ok) << res.message;
        // An opcode without an operation is silent: zeros come back, but nothing is printed.
        EXPECT_EQ(res.printed, "");
        EXPECT_EQ(values(res.out(0)), *cs.want) << "code " << mxGetScalar(cs.code.get());
    }
}

// Empty matrices are valid input as long as the vectors still match: a 2-by-0 X needs a 1-by-0 row
// and a 2-by-1 column.
TEST(LinewiseApply, EmptyShapes) {
    Module m(LINEWISE_MODULE);
    auto code = scalar(1);
    struct Case {
        Shape x, r, c;
    } cases[] = {
        {{2, 0}, {1, 0}, {2, 1}}, {{0, 3}, {1, 3}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}};
    for (const Case& cs : cases) {
        auto X = fullDouble(cs.x.m, cs.x.n, std::vector<double>(cs.x.m * cs.x.n, 1.0));
        auto r = fullDouble(cs.r.m, cs.r.n, std::vector<double>(cs.r.n, 2.0));
        auto c = fullDouble(cs.c.m, cs.c.n, std::vector<double>(cs.c.m, 3.0));
        CallResult res = m.call(1, {X.get(), r.get(), c.get(), code.get()});
        ASSERT_TRUE(res.ok) << res.message;
        // Both dimensions are checked because an empty result must keep its shape; a 2-by-0 input
        // may not come back as 0-by-0.
        EXPECT_EQ(rows(res.out(0)), cs.x.m);
        EXPECT_EQ(cols(res.out(0)), cs.x.n);
    }
}

TEST(LinewiseApply, RefusesBadCallsInDocumentedOrder) {
    Module m(LINEWISE_MODULE);
    auto X = fullDouble(2, 3, std::vector<double>(6, 1.0));
    auto r = rowVector({1, 2, 3});
    auto c = columnVector({1, 2});
    auto code = scalar(1);
    auto rowAsColumn = columnVector({1, 2, 3});
    auto colAsRow = rowVector({1, 2});
    auto shortRow = rowVector({1, 2});
    auto longCol = columnVector({1, 2, 3});
    // A 0-by-0 array has the right length for an empty side but the wrong orientation, since a row
    // vector must have exactly one row and a column vector exactly one column. It must be refused,
    // unlike the 1-by-0 and 0-by-1 arrays of the empty-shape test.
    auto empty00 = fullDouble(0, 0, {});
    auto X20 = fullDouble(2, 0, {});
    auto X02 = fullDouble(0, 2, {});
    auto r10 = fullDouble(1, 0, {});
    auto c01 = fullDouble(0, 1, {});
    auto c2 = columnVector({1, 2});
    auto r2 = rowVector({1, 2});
    auto oneByOne = scalar(1);
    // This and the next two arrays have the correct shape for a 2-by-3 X, so only their class or
    // storage can cause the refusal.
    auto singleX = numeric(mxSINGLE_CLASS, {2, 3});
    auto int32Row = numeric(mxINT32_CLASS, {1, 3});
    auto sparseCol = sparseDouble(2, 1, {0, 1}, {0}, {1.0});
    auto text = string("1");
    auto noCode = fullDouble(0, 0, {});
    auto cellCode = cell(0, 0, {});
    auto sparseCode = sparseDouble(1, 1, {0, 1}, {0}, {1.0});
    // Each entry gives the requested output count, the inputs, the error name and the message.
    // Where a call has two faults, the expected error shows which check comes first: output count
    // before input count, and row vector before column vector.
    expectRefusals(m, {
        {2, {X.get(), r.get(), c.get(), code.get()}, "tooManyOutputs", kOutputs},
        {2, {X.get(), r.get(), c.get()}, "tooManyOutputs", kOutputs},  // outputs are checked first
        {1, {X.get(), r.get(), c.get()}, "wrongInputCount", kInputs},
        {1, {X.get(), r.get(), c.get(), code.get(), code.get()}, "wrongInputCount", kInputs},
        {0, {}, "wrongInputCount", kInputs},
        {1, {X.get(), rowAsColumn.get(), c.get(), code.get()}, "badRowVector", kRowVector},
        {1, {X.get(), shortRow.get(), c.get(), code.get()}, "badRowVector", kRowVector},
        {1, {X.get(), r.get(), colAsRow.get(), code.get()}, "badColumnVector", kColVector},
        {1, {X.get(), r.get(), longCol.get(), code.get()}, "badColumnVector", kColVector},
        {1, {X.get(), shortRow.get(), longCol.get(), code.get()}, "badRowVector", kRowVector},
        {1, {X20.get(), empty00.get(), c2.get(), code.get()}, "badRowVector", kRowVector},
        {1, {X02.get(), r2.get(), empty00.get(), code.get()}, "badColumnVector", kColVector},
        {1, {oneByOne.get(), r10.get(), oneByOne.get(), code.get()}, "badRowVector", kRowVector},
        {1, {oneByOne.get(), oneByOne.get(), c01.get(), code.get()}, "badColumnVector", kColVector},
        {1, {singleX.get(), r.get(), c.get(), code.get()}, "notFullDouble", "X must be a full double array"},
        {1, {X.get(), int32Row.get(), c.get(), code.get()}, "notFullDouble", "vrow must be a full double array"},
        {1, {X.get(), r.get(), sparseCol.get(), code.get()}, "notFullDouble", "vcol must be a full double array"},
        {1, {X.get(), r.get(), c.get(), cellCode.get()}, "notNumber", "opcode must be a number"},
        {1, {X.get(), r.get(), c.get(), noCode.get()}, "empty", "opcode must not be empty"},
    });
    // Still serving calls afterwards.
    CallResult ok = m.call(1, {X.get(), r.get(), c.get(), code.get()});
    EXPECT_TRUE(ok.ok);
    // The code is read as the host's scalar read reads it: a char '1' is 49 (no
    // operation, zeros) and a sparse 1 adds.
    CallResult asText = m.call(1, {X.get(), r.get(), c.get(), text.get()});
    ASSERT_TRUE(asText.ok);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(mxGetPr(asText.out(0))[k], 0.0);
    CallResult asSparse = m.call(1, {X.get(), r.get(), c.get(), sparseCode.get()});
    ASSERT_TRUE(asSparse.ok);
    CallResult asDouble = m.call(1, {X.get(), r.get(), c.get(), code.get()});
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(mxGetPr(asSparse.out(0))[k], mxGetPr(asDouble.out(0))[k]);
}

// A call that requests no outputs must still produce its result in the first slot and touch no
// slot after it. A failed creation of the output must end in a reported error with no array left
// behind.
TEST(LinewiseApply, FillsSlotOneEvenWithoutOutputsAndReportsFailedCreation) {
    Module m(LINEWISE_MODULE);
    auto X = fullDouble(1, 2, {1, 2});
    auto r = rowVector({1, 1});
    auto c = columnVector({1});
    auto code = scalar(2);
    CallResult res = m.call(0, {X.get(), r.get(), c.get(), code.get()});
    ASSERT_TRUE(res.ok);
    EXPECT_FALSE(res.wroteBeyondSlots);
    EXPECT_EQ(values(res.out(0)), (std::vector<double>{1, 2}));
    Faults f;
    f.failArrayCreation = 1;
    CallResult bad = m.call(1, {X.get(), r.get(), c.get(), code.get()}, f);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.id, "linkseg:linewise_apply:outOfMemory");
    EXPECT_EQ(bad.message, "Out of memory: cannot create the output matrix");
    EXPECT_EQ(bad.arraysLeftOver, 0u);
}

// The deterministic cases the 32-bit test also runs: each result equals the literal
// kernels bit for bit, and the checksum of all of them is the constant that the
// 32-bit build must reproduce.
TEST(LinewiseApply, DeterministicCasesMatchLiteralKernelsAndChecksum) {
    Module m(LINEWISE_MODULE);
    // The checksum runs on through all cases, both opcodes and every result value, so the constant
    // at the end belongs to exactly this sequence. Changing the case list or the loop order calls
    // for a new constant, in the 32-bit test as well.
    std::uint64_t h = linewisecases::kFoldStart;
    for (const auto& cs : linewisecases::cases()) {
        auto X = fullDouble(cs.m, cs.n, cs.X);
        auto r = fullDouble(1, cs.n, cs.vrow);
        auto c = fullDouble(cs.m, 1, cs.vcol);
        for (double code : {1.0, 2.0}) {
            auto op = scalar(code);
            CallResult res = m.call(1, {X.get(), r.get(), c.get(), op.get()});
            ASSERT_TRUE(res.ok) << res.message;
            std::vector<double> want(cs.X.size());
            if (code == 1.0) reference::addRowCol(cs.X.data(), cs.vrow.data(), cs.vcol.data(), want.data(), cs.m, cs.n);
            else reference::multiplyRowCol(cs.X.data(), cs.vrow.data(), cs.vcol.data(), want.data(), cs.m, cs.n);
            const auto got = values(res.out(0));
            EXPECT_TRUE(sameValues(got, want, NaNs::AnyMatches)) << cs.m << "x" << cs.n << " code " << code;
            // Folds what the module returned, not the reference values, so the checksum describes
            // the build under test.
            for (double v : got) h = linewisecases::fold(h, v);
        }
    }
    EXPECT_EQ(h, 0xAB5228943E7DC7B8ull) << std::hex << h;
}

TEST(LinewiseApply, IntermediatesAreRoundedToDoubles) {
    // (1e308 + 1e308) overflows before -1e308 is added; 1e-200 * 1e-200 underflows
    // before the column entry scales it back.
    Module m(LINEWISE_MODULE);
    // Each want differs from what wider intermediates, such as x87 extended registers, would give.
    // They would yield 1e308, 1e200, 1e-200 and 1 in turn. In the last case doubles near 1e16 are
    // 2 apart, so 1 + 1e16 rounds back to 1e16 and adding -1e16 leaves 0.
    struct Case {
        double x, r, c, code, want;
    } cases[] = {{1e308, 1e308, -1e308, 1, kInf}, {1e200, 1e200, 1e-200, 2, kInf},
                 {1e-200, 1e-200, 1e200, 2, 0.0}, {1.0, 1e16, -1e16, 1, 0.0}};
    for (const Case& cs : cases) {
        // With a 1-by-1 X, plain scalars serve as both the row and the column vector.
        auto X = scalar(cs.x), r = scalar(cs.r), c = scalar(cs.c), op = scalar(cs.code);
        CallResult res = m.call(1, {X.get(), r.get(), c.get(), op.get()});
        ASSERT_TRUE(res.ok);
        EXPECT_TRUE(sameValues(values(res.out(0)), {cs.want}, NaNs::AnyMatches)) << cs.x << " " << cs.r << " " << cs.c;
    }
}

}  // namespace linewisetests

#endif
