// SPDX-License-Identifier: BSD-3-Clause
// linewise_apply, peaktotal and peaktotalhalf through the standalone host: results,
// exact messages in their documented order, output slots, untouched inputs and a
// failing output creation. The linewise_apply cases are shared with the 32-bit test.
#define LINEWISE_MODULE "linewise_apply"
#include "elementwise/linewise_apply_tests.h"

using namespace mxhost;
using namespace linewisetests;

namespace {
const char* const kTwoInputs = "There should be 2 inputs to call this function!\n";
const char* const kNotSquare = "Input matrixes are not square matrix!\n";
const char* const kNotEqual = "Dimension of the 2 input matrixes are not equal!\n";
}  // namespace

// ---------------------------------------------------------------- peaktotal, peaktotalhalf

TEST(PeakTotal, Examples) {
    Module whole("peaktotal"), half("peaktotalhalf");
    auto A = fullDouble(2, 2, {1, 2, 5, 0});
    auto B = fullDouble(2, 2, {3, 4, 1, 6});
    CallResult w = whole.call(1, {A.get(), B.get()});
    ASSERT_TRUE(w.ok) << w.message;
    EXPECT_EQ(values(w.out(0)), (std::vector<double>{8, 7, 7, 8}));
    CallResult h = half.call(1, {A.get(), B.get()});
    ASSERT_TRUE(h.ok) << h.message;
    EXPECT_EQ(values(h.out(0)), (std::vector<double>{0, 0, 7, 0}));
    EXPECT_FALSE(h.modifiedInputs);

    auto A2 = fullDouble(2, 2, {1, 0, 2, 0});
    auto B2 = fullDouble(2, 2, {0, 0, 1 - 1e-9, 1});
    EXPECT_EQ(values(half.call(1, {A2.get(), B2.get()}).out(0))[2], (1 - 1e-9) + 2);
    EXPECT_EQ(values(whole.call(1, {A2.get(), B2.get()}).out(0))[2], 3.0);
}

TEST(PeakTotal, SmallShapesAndNaN) {
    Module whole("peaktotal"), half("peaktotalhalf");
    struct Case {
        double a, b, want;
    } ones[] = {{2, 3, 3}, {3, 2, 3}, {kNaN, 4, 4}, {4, kNaN, kNaN}};
    for (const Case& cs : ones) {
        auto A = scalar(cs.a), B = scalar(cs.b);
        EXPECT_TRUE(sameValues(values(whole.call(1, {A.get(), B.get()}).out(0)), {cs.want}, NaNs::AnyMatches));
        EXPECT_EQ(values(half.call(1, {A.get(), B.get()}).out(0)), std::vector<double>{0.0});
    }
    auto E = fullDouble(0, 0, {});
    for (const Module* mod : {&whole, &half}) {
        CallResult r = mod->call(1, {E.get(), E.get()});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(rows(r.out(0)), 0u);
        EXPECT_EQ(cols(r.out(0)), 0u);
    }
    // A NaN in A is passed over; a NaN in B spoils its column.
    auto A = fullDouble(2, 2, {kNaN, 1, 1, 1});
    auto B = fullDouble(2, 2, {0, 0, 0, kNaN});
    EXPECT_TRUE(sameValues(values(whole.call(1, {A.get(), B.get()}).out(0)), {1, 2, kNaN, kNaN}, NaNs::AnyMatches));
    EXPECT_TRUE(sameValues(values(half.call(1, {A.get(), B.get()}).out(0)), {0, 0, kNaN, 0}, NaNs::AnyMatches));
}

TEST(PeakTotal, MatchesLiteralKernelsOnRandomInputs) {
    Module whole("peaktotal"), half("peaktotalhalf");
    std::uint64_t s = 99;
    for (std::int32_t n : {3, 17, 40}) {
        std::vector<double> a(static_cast<std::size_t>(n) * n), b(a.size());
        for (double& v : a) v = static_cast<double>(linewisecases::next(s) % 5) * 0.25;  // many ties
        for (double& v : b) v = static_cast<double>(linewisecases::next(s) % 5) * 0.25;
        auto A = fullDouble(n, n, a), B = fullDouble(n, n, b);
        std::vector<double> want(a.size());
        reference::sumMaxProduct(a.data(), b.data(), want.data(), n);
        EXPECT_TRUE(sameValues(values(whole.call(1, {A.get(), B.get()}).out(0)), want, NaNs::AnyMatches)) << n;
        reference::sumMaxProductUpper(a.data(), b.data(), want.data(), n);
        EXPECT_TRUE(sameValues(values(half.call(1, {A.get(), B.get()}).out(0)), want, NaNs::AnyMatches)) << n;
    }
}

TEST(PeakTotal, RefusesBadCallsInDocumentedOrder) {
    auto A3 = fullDouble(3, 3, std::vector<double>(9, 1.0));
    auto A23 = fullDouble(2, 3, std::vector<double>(6, 1.0));
    auto B23 = fullDouble(2, 3, std::vector<double>(6, 1.0));
    auto B32 = fullDouble(3, 2, std::vector<double>(6, 1.0));
    auto B34 = fullDouble(3, 4, std::vector<double>(12, 1.0));
    auto cube = numeric(mxDOUBLE_CLASS, {3, 3, 2});
    auto single3 = numeric(mxSINGLE_CLASS, {3, 3});
    auto sparse3 = sparseDouble(3, 3, {0, 1, 1, 1}, {0}, {1.0});
    auto E = fullDouble(0, 0, {});
    auto E01 = fullDouble(0, 1, {});
    const std::vector<support::Refusal> table = {
        {1, {}, "wrongInputCount", kTwoInputs},
        {1, {A3.get()}, "wrongInputCount", kTwoInputs},
        {1, {A3.get(), A3.get(), A3.get()}, "wrongInputCount", kTwoInputs},
        {1, {A23.get(), A3.get()}, "notSquare", kNotSquare},
        {1, {A23.get(), B23.get()}, "notSquare", kNotSquare},
        {1, {cube.get(), A3.get()}, "notSquare", kNotSquare},
        {1, {A3.get(), B23.get()}, "sizeMismatch", kNotEqual},
        {1, {A3.get(), E.get()}, "sizeMismatch", kNotEqual},
        {1, {A3.get(), B32.get()}, "notSquare", kNotSquare},  // B would be read beyond its end
        {1, {A3.get(), B34.get()}, "notSquare", kNotSquare},
        {1, {E.get(), E01.get()}, "notSquare", kNotSquare},
        {1, {single3.get(), A3.get()}, "notFullDouble", "A must be a full double array"},
        {1, {A3.get(), sparse3.get()}, "notFullDouble", "B must be a full double array"},
    };
    for (const char* name : {"peaktotal", "peaktotalhalf"}) {
        expectRefusals(Module(name), table);
        EXPECT_TRUE(Module(name).call(1, {A3.get(), A3.get()}).ok);
    }
}

TEST(PeakTotal, FillsOnlySlotOneAndReportsFailedCreation) {
    auto A = fullDouble(2, 2, {1, 2, 5, 0});
    auto B = fullDouble(2, 2, {3, 4, 1, 6});
    for (const char* name : {"peaktotal", "peaktotalhalf"}) {
        Module m(name);
        CallResult extra = m.call(2, {A.get(), B.get()});
        EXPECT_FALSE(extra.ok) << name;
        EXPECT_EQ(extra.id, std::string("linkseg:") + name + ":tooManyOutputs");
        EXPECT_EQ(extra.message, "Too many output arguments.");
        EXPECT_EQ(extra.arraysCreated, 0);
        for (int nlhs : {0, 1}) {
            CallResult r = m.call(nlhs, {A.get(), B.get()});
            ASSERT_TRUE(r.ok) << name;
            EXPECT_FALSE(r.wroteBeyondSlots);
            EXPECT_NE(r.out(0), nullptr);
            for (std::size_t k = 1; k < r.outputs.size(); ++k) EXPECT_EQ(r.out(k), nullptr);
            EXPECT_EQ(r.arraysLeftOver, 0u);
        }
        Faults f;
        f.failArrayCreation = 1;
        CallResult bad = m.call(1, {A.get(), B.get()}, f);
        EXPECT_FALSE(bad.ok);
        EXPECT_EQ(bad.id, std::string("linkseg:") + name + ":outOfMemory");
        EXPECT_EQ(bad.message, "Out of memory: cannot create the output matrix");
    }
}
