// SPDX-License-Identifier: BSD-3-Clause
// gridlinks' shipped gateway through the standalone host: the examples, how the
// arguments are read, sampling switched on and off, slots, messages, faults.
#include "mxhost.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace mxhost;
using namespace support;

namespace {
// Runs gridlinks through the host and checks the two uint32 columns it returns: pixel k's
// neighbours are idx[start[k]] up to but not including idx[start[k+1]], with pixels counted from 0
// down the columns. Tests of the pattern itself go through call, which loads a module for each run
// and demands a clean success before copying the outputs out. The tests of slots, refusals and
// failed allocations keep one module and read the raw CallResult, since they need its counters or
// expect a failure.
std::vector<std::uint32_t> u32(const mxArray* a) {
    EXPECT_TRUE(mxIsUint32(a));
    EXPECT_EQ(cols(a), 1u);
    const std::uint32_t* d = static_cast<const std::uint32_t*>(mxGetData(a));
    return std::vector<std::uint32_t>(d, d + rows(a));
}
using U = std::vector<std::uint32_t>;

struct Pattern {
    U idx, start;
};
// A failed run is recorded and yields an empty Pattern, so the outputs are read only after
// success. The copies in Pattern outlive both r and the module.
Pattern call(const std::vector<const mxArray*>& in) {
    Module m("gridlinks");
    CallResult r = m.call(2, in);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.arraysLeftOver, 0u);
    EXPECT_EQ(r.callocsLeftOver, 0u);
    EXPECT_FALSE(r.modifiedInputs);
    EXPECT_TRUE(r.printed.empty());
    if (!r.ok) return {};
    return {u32(r.out(0)), u32(r.out(1))};
}
}  // namespace

TEST(Gridlinks, Examples) {
    auto three = scalar(3), one = scalar(1);
    Pattern p = call({three.get(), one.get()});
    // On a 3-by-3 image at radius 1, corners have 4 neighbours, edges 6 and the centre 9, own
    // pixel included: 4*4 + 4*6 + 9 = 49, the last offset.
    EXPECT_EQ(p.start, (U{0, 4, 10, 14, 20, 29, 35, 39, 45, 49}));
    EXPECT_EQ(U(p.idx.begin(), p.idx.begin() + 4), (U{0, 1, 3, 4}));
    EXPECT_EQ(U(p.idx.begin() + 20, p.idx.begin() + 29), (U{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(U(p.idx.begin() + 45, p.idx.end()), (U{4, 5, 7, 8}));

    auto size23 = rowVector({2, 3}), rad01 = rowVector({0, 1});
    // Row radius 0 and column radius 1 link pixels along a row only. Neighbouring columns are 2
    // indices apart, so pixel 2 gets 0, 2, 4, while the end columns get two entries each.
    p = call({size23.get(), rad01.get()});
    EXPECT_EQ(p.idx, (U{0, 2, 1, 3, 0, 2, 4, 1, 3, 5, 2, 4, 3, 5}));
    EXPECT_EQ(p.start, (U{0, 2, 4, 7, 10, 12, 14}));

    // A column [2; 3] reads the same; [2.9 3.9] truncates to 2-by-3.
    auto col23 = columnVector({2, 3}), frac = rowVector({2.9, 3.9}), rad01c = columnVector({0.7, 1.99});
    Pattern q = call({col23.get(), rad01.get()});
    EXPECT_EQ(q.idx, p.idx);
    // The radii 0.7 and 1.99 truncate to 0 and 1, so this must equal the pattern of rad01.
    q = call({frac.get(), rad01c.get()});
    EXPECT_EQ(q.idx, p.idx);
    EXPECT_EQ(q.start, p.start);

    auto size32 = rowVector({3, 2}), five = scalar(5), huge = scalar(1e300), inf = scalar(kInf);
    // 1e300 and infinity fit no integer type, so they must be limited to the image. All six pixels
    // then fall in each run, giving 36 entries.
    for (const mxArray* r : {five.get(), huge.get(), inf.get()}) {
        p = call({size32.get(), r});
        EXPECT_EQ(p.start, (U{0, 6, 12, 18, 24, 30, 36}));
    }
    // Radius 0, and a negative radius acting as 0: every run is its own pixel.
    auto size45 = rowVector({4, 5}), zero = scalar(0), neg = rowVector({-3, -0.5}), ninf = scalar(-kInf);
    for (const mxArray* r : {zero.get(), neg.get(), ninf.get()}) {
        p = call({size45.get(), r});
        ASSERT_EQ(p.start.size(), 21u);
        ASSERT_EQ(p.idx.size(), 20u);
        for (std::uint32_t k = 0; k < 20; ++k) EXPECT_EQ(p.idx[k], k);
        for (std::uint32_t k = 0; k <= 20; ++k) EXPECT_EQ(p.start[k], k);
    }
    // Elements beyond the second are ignored; a 3-D size reads its first two.
    auto long_ = rowVector({2, 3, 99}), cube = numeric(mxDOUBLE_CLASS, {1, 1, 2});
    static_cast<double*>(mxGetData(cube.get()))[0] = 2;
    static_cast<double*>(mxGetData(cube.get()))[1] = 3;
    EXPECT_EQ(call({long_.get(), rad01.get()}).start, (U{0, 2, 4, 7, 10, 12, 14}));
    EXPECT_EQ(call({cube.get(), rad01.get()}).start, (U{0, 2, 4, 7, 10, 12, 14}));
}

TEST(Gridlinks, ImageWithNoPixels) {
    auto radius = scalar(2);
    std::vector<Array> sizes;
    sizes.push_back(rowVector({0, 5}));
    sizes.push_back(rowVector({7, 0}));
    sizes.push_back(scalar(0));
    sizes.push_back(rowVector({0.99, 3}));
    // 0.99 rows truncate to 0, and the scalar 0 means 0 by 0. With no pixels, start still has its
    // one closing entry.
    for (const Array& sz : sizes) {
        Pattern p = call({sz.get(), radius.get()});
        EXPECT_TRUE(p.idx.empty());
        EXPECT_EQ(p.start, U{0});
    }
}

TEST(Gridlinks, SamplingOnlyForAValueBelowOne) {
    // A third input of 1 or more, NaN, with no rows or no elements, or four inputs:
    // the two-input result.
    auto size = rowVector({9, 8}), radius = scalar(2);
    Pattern full = call({size.get(), radius.get()});
    auto one = scalar(1), big = scalar(7), nan = scalar(kNaN), noRows = fullDouble(0, 3, {}),
         noCols = fullDouble(1, 0, {}), half = scalar(0.5), yes = logical(1, 1, {1});
    // NaN fails the test for a value below one, and logical true reads as 1. In the four-input
    // case 0.5 alone would sample, so it is the extra input that switches sampling off. Exact
    // comparison works because nothing random enters the full pattern.
    for (std::vector<const mxArray*> in : std::vector<std::vector<const mxArray*>>{
             {size.get(), radius.get(), one.get()},
             {size.get(), radius.get(), big.get()},
             {size.get(), radius.get(), nan.get()},
             {size.get(), radius.get(), noRows.get()},
             {size.get(), radius.get(), noCols.get()},
             {size.get(), radius.get(), yes.get()},
             {size.get(), radius.get(), half.get(), one.get()},
         }) {
        Pattern p = call(in);
        EXPECT_EQ(p.idx, full.idx);
        EXPECT_EQ(p.start, full.start);
    }
}

TEST(Gridlinks, SampledPatternIsSymmetricAscendingAndCapped) {
    // f = 0.5 at radius 1: cap 5. Seeded from the clock, so only properties are checked.
    auto size = rowVector({50, 40}), radius = scalar(1), half = scalar(0.5);
    Pattern p = call({size.get(), radius.get(), half.get()});
    const std::uint32_t N = 2000;
    ASSERT_EQ(p.start.size(), N + 1);
    ASSERT_EQ(p.start[N], p.idx.size());
    for (std::uint32_t q = 0; q < N; ++q) {
        auto b = p.idx.begin() + p.start[q], e = p.idx.begin() + p.start[q + 1];
        // The cap is ceil(9 * 0.5) = 5. At radius 1 a pixel has at most 4 neighbours with lower
        // indices, so those plus itself still fit; a smaller fraction would not give this
        // guarantee.
        ASSERT_LE(e - b, 5);
        // Finding no neighbouring pair with x >= y proves the run strictly ascending, hence free
        // of duplicates. The binary searches below depend on that order.
        ASSERT_TRUE(std::adjacent_find(b, e, [](std::uint32_t x, std::uint32_t y) { return x >= y; }) == e);
        ASSERT_TRUE(std::binary_search(b, e, q));
        for (auto it = b; it != e; ++it) {
            auto b2 = p.idx.begin() + p.start[*it], e2 = p.idx.begin() + p.start[*it + 1];
            ASSERT_TRUE(std::binary_search(b2, e2, q));
        }
    }
    // The full pattern lists 148*118 pairs; about half of the forward pairs survive.
    EXPECT_GT(p.idx.size(), 0.3 * 148 * 118);
    // The full pattern has 17464 entries, 2000 of them own pixels that always stay. Halving the
    // other 15464 leaves about 9732 before the cap trims some, well inside the bounds of roughly
    // 5239 and 12225.
    EXPECT_LT(p.idx.size(), 0.7 * 148 * 118);

    // A fraction of 0 or less keeps each pixel alone.
    auto zero = scalar(0), neg = scalar(-3), ninf = scalar(-kInf);
    for (const mxArray* f : {zero.get(), neg.get(), ninf.get()}) {
        Pattern s = call({size.get(), radius.get(), f});
        ASSERT_EQ(s.idx.size(), N);
        for (std::uint32_t k = 0; k < N; ++k) EXPECT_EQ(s.idx[k], k);
    }
}

TEST(Gridlinks, OutputSlots) {
    Module m("gridlinks");
    auto three = scalar(3), one = scalar(1);
    // Both arrays are created whatever nlhs is. With 0 or 1 requested, the first still goes into
    // its slot, and the second must neither be written past the slots nor be left over.
    for (int nlhs : {0, 1, 2}) {
        CallResult r = m.call(nlhs, {three.get(), one.get()});
        ASSERT_TRUE(r.ok) << nlhs;
        EXPECT_FALSE(r.wroteBeyondSlots) << nlhs;
        EXPECT_EQ(r.arraysLeftOver, 0u) << nlhs;
        EXPECT_EQ(r.callocsLeftOver, 0u) << nlhs;
        EXPECT_EQ(rows(r.out(0)), 49u);
        // Without sampling the outputs are all the memory taken.
        EXPECT_EQ(r.callocs, 0) << nlhs;
        EXPECT_EQ(r.arraysCreated, 2) << nlhs;
    }
    // Sampling takes one scratch table and releases it.
    auto half = scalar(0.5);
    CallResult r = m.call(2, {three.get(), one.get(), half.get()});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.callocs, 1);
    EXPECT_EQ(r.callocsLeftOver, 0u);
}

TEST(Gridlinks, RefusesWithItsMessages) {
    Module m("gridlinks");
    auto three = scalar(3), one = scalar(1), empty = fullDouble(0, 0, {});
    auto i32 = numeric(mxINT32_CLASS, {1, 2}), sp = sparseDouble(1, 1, {0, 1}, {0}, {3.0});
    auto nan = scalar(kNaN), nanPair = rowVector({3, kNaN}), negSize = rowVector({3, -1});
    std::vector<Array> inCell;
    inCell.push_back(scalar(0.5));
    auto cellArg = cell(1, 1, std::move(inCell));
    // 65536 * 32768 is exactly 2^31, the smallest refused pixel count. 46341 * 46340 = 2147441940
    // stays below it, so that size reaches the later check, where radius 1 gives 139021 * 139018
    // pairs, far more than 2^32.
    auto tooMany = rowVector({65536, 32768}), inf = scalar(kInf), ok = rowVector({46341, 46340});
    auto radius1 = scalar(1);
    const char* badSize = "imageSize must hold row and column counts of 0 or more";
    const char* tooManyPixels = "imageSize is too large: an image must have fewer than 2^31 pixels";
    expectRefusals(m, {
        {1, {}, "wrongInputCount", "Two input arguments required"},
        {1, {three.get()}, "wrongInputCount", "Two input arguments required"},
        {3, {three.get(), one.get()}, "tooManyOutputs", "Too many output arguments."},
        {1, {empty.get(), one.get()}, "empty", "imageSize must not be empty"},
        {1, {three.get(), empty.get()}, "empty", "radius must not be empty"},
        {1, {i32.get(), one.get()}, "notFullDouble", "imageSize must be a full double array"},
        {1, {three.get(), sp.get()}, "notFullDouble", "radius must be a full double array"},
        {1, {nan.get(), one.get()}, "badSize", badSize},
        {1, {negSize.get(), one.get()}, "badSize", badSize},
        {1, {three.get(), nanPair.get()}, "badRadius", "radius must not be NaN"},
        {1, {tooMany.get(), one.get()}, "tooLarge", tooManyPixels},
        {1, {inf.get(), one.get()}, "tooLarge", tooManyPixels},
        {1, {ok.get(), radius1.get()}, "tooLarge",
         "imageSize and radius give more pairs than a uint32 index can address"},
        {1, {three.get(), one.get(), cellArg.get()}, "notNumber", "sampleFraction must be a number"},
    });
}

TEST(Gridlinks, FailedAllocationsEndTheCallCleanly) {
    Module m("gridlinks");
    auto size = rowVector({30, 20}), radius = scalar(2), half = scalar(0.5);
    // The null entry stands for the two-input call, the other for the sampled one.
    for (const mxArray* f : {static_cast<const mxArray*>(nullptr), static_cast<const mxArray*>(half.get())}) {
        std::vector<const mxArray*> in = {size.get(), radius.get()};
        if (f) in.push_back(f);
        // A run without faults first tells how many creations and callocs there are, so that the
        // loops can make each of them fail in turn, counted from 1.
        CallResult ok = m.call(2, in);
        ASSERT_TRUE(ok.ok);
        for (long k = 1; k <= ok.arraysCreated; ++k) {
            Faults faults;
            faults.failArrayCreation = k;
            CallResult r = m.call(2, in, faults);
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.escapedException);
            EXPECT_EQ(r.id, "linkseg:gridlinks:outOfMemory");
            EXPECT_EQ(r.message, "Not enough space for the output matrix.");
        }
        // Without sampling callocs is 0 and this loop does nothing; with it, the scratch table is
        // the one allocation to fail.
        for (long k = 1; k <= ok.callocs; ++k) {
            Faults faults;
            faults.failCalloc = k;
            CallResult r = m.call(2, in, faults);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, "Not enough space for my computation.");
        }
    }
}
