// SPDX-License-Identifier: BSD-3-Clause
// regiontree's shipped gateway through the standalone host: the example of its
// help, the merge list against the segments at every K, K segments whatever the
// image (flat, noise, K = every pixel), channels, slots, refusals and faults.
#include "mxhost.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

using namespace mxhost;
using namespace support;

namespace {
// Checks regiontree mostly against its own results: regions labels the pixels before merging,
// merges lists how those regions join up, and segments is the labelling at the requested K. The
// helper call turns a clean run into a Tree of copied vectors, and cut replays a merge list on the
// regions to predict the segments at another K, which the tests compare with a real call. Images
// are passed as one row per pixel, counted down the columns, and one column per channel; labels
// start at 1.
std::vector<double> valuesOf(const mxArray* a) {
    const double* d = mxGetPr(a);
    return std::vector<double>(d, d + mxGetNumberOfElements(a));
}

// With R regions, merges is an (R-1)-by-3 matrix stored by columns: first all the first partners,
// then all the second partners, then all the costs. Partners up to R are original regions, and R+m
// is the region made by merge m, counted from 1.
struct Tree {
    std::vector<double> segments, regions, merges;
};
// Outputs not requested leave their vectors empty, so a Tree given to cut must come from a call
// with all three. After a failed run an empty Tree is returned and the outputs are not read.
Tree call(const Module& m, const std::vector<const mxArray*>& in, int nlhs = 3) {
    CallResult r = m.call(nlhs, in);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.arraysLeftOver, 0u);
    EXPECT_FALSE(r.modifiedInputs);
    EXPECT_FALSE(r.wroteBeyondSlots);
    EXPECT_TRUE(r.printed.empty());
    if (!r.ok) return {};
    Tree t;
    t.segments = valuesOf(r.out(0));
    if (nlhs >= 2) t.regions = valuesOf(r.out(1));
    if (nlhs >= 3) t.merges = valuesOf(r.out(2));
    return t;
}

// The segments after the first R-k merges, numbered by first appearance: what a
// user re-cutting from the merge list computes.
std::vector<double> cut(const Tree& t, std::size_t k) {
    // Each merge removes one region, so R is the number of rows plus one: 6 stored values make 2
    // rows and 3 regions. An empty list means a single region.
    const std::size_t count = t.merges.size() / 3 + 1;
    // up holds the parent of each region. Labels run from 1 to 2R-1, so 2R cells are enough and 0
    // is free to mean that a region has no parent yet.
    std::vector<std::size_t> up(2 * count, 0);
    // Replays the first R-k rows. Writing the test as a sum avoids an unsigned wrap when k exceeds
    // R. With R = 3 and k = 2 only row 0 is applied, giving both its partners the parent 4.
    for (std::size_t m = 0; m + k < count; ++m) {
        up[static_cast<std::size_t>(t.merges[m])] = count + m + 1;
        up[static_cast<std::size_t>(t.merges[count - 1 + m])] = count + m + 1;
    }
    std::vector<double> number(2 * count, 0.0), out;
    double next = 0;
    for (const double r : t.regions) {
        // Climbs from the pixel's original region to the last region that contains it. Parents
        // have higher labels than their children, so the climb ends.
        std::size_t top = static_cast<std::size_t>(r);
        while (up[top] != 0) top = up[top];
        // A 0 marks a top region not met so far; it takes the next number, so labels follow the
        // order in which pixels are visited.
        if (number[top] == 0) number[top] = ++next;
        out.push_back(number[top]);
    }
    return out;
}

std::size_t distinct(const std::vector<double>& v) { return std::set<double>(v.begin(), v.end()).size(); }
}  // namespace

TEST(Regiontree, Example) {
    Module m("regiontree");
    std::vector<double> img;
    for (const double v : {0.0, 0.0, 0.0, 0.0, 0.2, 0.2, 0.2, 0.2, 1.0, 1.0, 1.0, 1.0})
        for (int row = 0; row < 3; ++row) img.push_back(v);
    auto values = columnVector(img), size = rowVector({3, 12}), three = scalar(3), two = scalar(2), zero = scalar(0),
         four = scalar(4);
    Tree t = call(m, {values.get(), size.get(), three.get(), zero.get(), four.get()});
    std::vector<double> want;
    for (const double v : {1.0, 1.0, 1.0, 1.0, 2.0, 2.0, 2.0, 2.0, 3.0, 3.0, 3.0, 3.0})
        for (int row = 0; row < 3; ++row) want.push_back(v);
    EXPECT_EQ(t.segments, want);
    EXPECT_EQ(t.regions, want);
    // The weaker step (0 to 0.2) joins first, then the stronger one (the costs
    // themselves are checked bit for bit against a transcription in
    // test_regionmerge.cpp).
    ASSERT_EQ(t.merges.size(), 6u);
    EXPECT_EQ(t.merges[0], 1);
    EXPECT_EQ(t.merges[1], 3);
    EXPECT_EQ(t.merges[2], 2);
    EXPECT_EQ(t.merges[3], 4);
    EXPECT_GT(t.merges[4], 0.0);
    EXPECT_GT(t.merges[5], t.merges[4]);
    Tree t2 = call(m, {values.get(), size.get(), two.get(), zero.get(), four.get()}, 1);
    EXPECT_EQ(t2.segments, cut(t, 2));
    EXPECT_EQ(t2.segments[4 * 3], 1);
    EXPECT_EQ(t2.segments[8 * 3], 2);
}

// The sixth input: each cost times 1 + w*log(1 + 1024*min(|A|,|B|)/pixels). On
// the example both merges have a 12-pixel side, so the order stays and both
// costs grow by the same factor. On a small spot in the left half of a faint
// step, K = 2 gives the halves and not the spot, with w = 0 (the merge cost
// grows with the sizes joined) and more so with w = 1.
TEST(Regiontree, AreaWeight) {
    Module m("regiontree");
    std::vector<double> img;
    for (const double v : {0.0, 0.0, 0.0, 0.0, 0.2, 0.2, 0.2, 0.2, 1.0, 1.0, 1.0, 1.0})
        for (int row = 0; row < 3; ++row) img.push_back(v);
    auto values = columnVector(img), size = rowVector({3, 12}), three = scalar(3), zero = scalar(0), four = scalar(4),
         half = scalar(0.5), none = scalar(0);
    const Tree plain = call(m, {values.get(), size.get(), three.get(), zero.get(), four.get()});
    const Tree same = call(m, {values.get(), size.get(), three.get(), zero.get(), four.get(), none.get()});
    EXPECT_EQ(same.segments, plain.segments);
    EXPECT_EQ(same.merges, plain.merges);  // bit for bit
    const Tree weighted = call(m, {values.get(), size.get(), three.get(), zero.get(), four.get(), half.get()});
    const double factor = 1.0 + 0.5 * std::log1p(12.0 / (36.0 / 1024.0));
    ASSERT_EQ(weighted.merges.size(), 6u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(weighted.merges[i], plain.merges[i]);
    EXPECT_NEAR(weighted.merges[4], plain.merges[4] * factor, 1e-14);
    EXPECT_NEAR(weighted.merges[5], plain.merges[5] * factor, 1e-14);

    const std::int32_t nr = 16, nc = 32, npix = nr * nc;
    std::vector<double> step(npix, 0.0);
    for (std::int32_t p = 0; p < npix; ++p) {
        const std::int32_t row = p % nr, col = p / nr;
        if (col >= 16) step[static_cast<std::size_t>(p)] = 0.2;
        if (row >= 4 && row < 8 && col >= 4 && col < 8) step[static_cast<std::size_t>(p)] = 0.3;
    }
    auto stepValues = columnVector(step), stepSize = rowVector({nr, nc}), two = scalar(2), one = scalar(1);
    const Tree flat = call(m, {stepValues.get(), stepSize.get(), two.get(), zero.get(), four.get()});
    const Tree sized = call(m, {stepValues.get(), stepSize.get(), two.get(), zero.get(), four.get(), one.get()});
    ASSERT_EQ(distinct(flat.regions), 3u);  // the left half, the spot, the right half
    EXPECT_EQ(sized.regions, flat.regions);
    for (std::int32_t p = 0; p < npix; ++p) {
        const std::size_t i = static_cast<std::size_t>(p);
        EXPECT_EQ(flat.segments[i], p / nr < 16 ? 1.0 : 2.0) << p;
        EXPECT_EQ(sized.segments[i], p / nr < 16 ? 1.0 : 2.0) << p;
    }
    EXPECT_EQ(sized.merges[0], 1);  // the left half and the spot, then the halves
    EXPECT_EQ(sized.merges[2], 2);
    EXPECT_LT(sized.merges[4], sized.merges[5]);
    EXPECT_GT(sized.merges[5], flat.merges[5]);  // the factor: above 1 for two halves
    // The largest areaWeight keeps every cost finite, on noise and on values
    // of 1e150.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> noisy(400), huge(400);
    for (std::size_t i = 0; i < noisy.size(); ++i) {
        noisy[i] = u(gen);
        huge[i] = (2 * u(gen) - 1) * 1e150;
    }
    for (const auto* pixels : {&noisy, &huge}) {
        auto vals = columnVector(*pixels), sz = rowVector({20, 20}), K = scalar(3), most = scalar(1e6);
        const Tree t = call(m, {vals.get(), sz.get(), K.get(), zero.get(), one.get(), most.get()});
        const std::size_t rowsM = t.merges.size() / 3;
        ASSERT_GT(rowsM, 0u);
        for (std::size_t i = 0; i < rowsM; ++i) EXPECT_TRUE(std::isfinite(t.merges[2 * rowsM + i])) << i;
    }
    // The tree does not depend on K: K = 3 and K = 1 give the same merges.
    for (const double k : {1.0, 3.0}) {
        auto K = scalar(k);
        const Tree t = call(m, {stepValues.get(), stepSize.get(), K.get(), zero.get(), four.get(), one.get()});
        EXPECT_EQ(t.merges, sized.merges) << k;
        EXPECT_EQ(t.segments, cut(sized, static_cast<std::size_t>(k))) << k;
    }
}

// On noise, drawn squares and flat images, in one and three channels: the
// merge list cut at every K gives the segments of a call at that K, with K
// segments, numbered by first appearance; repeated calls give the same bits.
TEST(Regiontree, EveryKFromTheMergeList) {
    Module m("regiontree");
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 0.02);
    const std::int32_t nr = 16, nc = 12, npix = nr * nc;
    // Image 0 is pure noise, image 1 adds a square to the noise, and image 2 has the square and a
    // corner rectangle without noise. The fixed seed gives the same images in each run.
    for (int image = 0; image < 3; ++image) {
        for (const int channels : {1, 3}) {
            std::vector<double> v(static_cast<std::size_t>(npix) * channels);
            for (std::int32_t c = 0; c < channels; ++c)
                for (std::int32_t p = 0; p < npix; ++p) {
                    const std::int32_t row = p % nr, col = p / nr;
                    double x = 0.0;
                    // The square's value rises by 0.1 per channel, so with three channels they do
                    // not simply repeat one another.
                    if (image >= 1 && row >= 3 && row < 9 && col >= 2 && col < 7) x = 0.5 + 0.1 * c;
                    if (image == 2 && row >= 11 && col >= 8) x = 0.9;
                    if (image < 2) x += noise(gen);
                    // Channels follow one another as whole columns, so channel c starts at c *
                    // npix.
                    v[static_cast<std::size_t>(c) * npix + p] = x;
                }
            auto values = fullDouble(static_cast<std::size_t>(npix), static_cast<std::size_t>(channels), v);
            auto size = rowVector({nr, nc}), scale = scalar(0.02), minSize = scalar(4);
            auto one = scalar(1);
            // K = 1 puts the whole image in one segment, and its merge list serves as the
            // reference for the other K.
            Tree all = call(m, {values.get(), size.get(), one.get(), scale.get(), minSize.get()});
            const std::size_t count = all.merges.size() / 3 + 1;
            // The labels in use must match the R taken from the list's length, as cut relies on
            // that for its numbering.
            ASSERT_EQ(distinct(all.regions), count);
            EXPECT_EQ(all.segments, std::vector<double>(npix, 1.0));
            // With more than 40 regions only every seventh K is tried, which keeps the number of
            // calls down. K stays within the region count, so regions and merges are expected to
            // be the same for each K.
            for (std::size_t k = 1; k <= count; k += (count > 40 ? 7 : 1)) {
                auto K = scalar(static_cast<double>(k));
                Tree t = call(m, {values.get(), size.get(), K.get(), scale.get(), minSize.get()});
                EXPECT_EQ(distinct(t.segments), k) << "image " << image << ", K " << k;
                EXPECT_EQ(t.segments.front(), 1);
                EXPECT_EQ(t.segments, cut(all, k)) << "image " << image << ", K " << k;
                EXPECT_EQ(t.regions, all.regions);
                EXPECT_EQ(t.merges, all.merges);
            }
            if (image == 2) {
                // the drawn rectangles come out at K = 3, all but corner pixels
                auto K = scalar(3);
                Tree t = call(m, {values.get(), size.get(), K.get(), scale.get(), minSize.get()});
                // The background holds pixel 0 and is 1; the square begins in column 2 and is 2;
                // the corner rectangle begins in column 8 and is 3.
                EXPECT_EQ(t.segments[4 + 3 * nr], 2);
                EXPECT_EQ(t.segments[15 + 11 * nr], 3);
                std::size_t inside = 0;
                for (std::int32_t p = 0; p < npix; ++p) {
                    const bool square = p % nr >= 3 && p % nr < 9 && p / nr >= 2 && p / nr < 7;
                    if (t.segments[static_cast<std::size_t>(p)] == 2) {
                        EXPECT_TRUE(square) << p;
                        ++inside;
                    }
                }
                // The square has 6 * 5 = 30 pixels, so 26 allows its four corners to be lost. The
                // check in the loop also forbids segment 2 to reach outside it.
                EXPECT_GE(inside, 26u);
            }
        }
    }
}

// K beyond what minSize leaves, and a flat image: the lowered minSize, then the
// tiled pass; K = every pixel gives every pixel its own segment.
TEST(Regiontree, AlwaysKSegments) {
    Module m("regiontree");
    const std::int32_t nr = 9, nc = 7, npix = nr * nc;
    std::vector<double> flat(npix, 0.25), ramp(npix);
    // Despite its name this image is a sine over the pixel index, so neighbours differ almost
    // everywhere, in contrast to the flat one.
    for (std::int32_t p = 0; p < npix; ++p) ramp[static_cast<std::size_t>(p)] = std::sin(0.7 * p);
    for (const auto* img : {&flat, &ramp}) {
        // A minSize of 1e9 exceeds the 63 pixels by far, so any K above 1 asks for more regions
        // than it would leave.
        auto values = columnVector(*img), size = rowVector({nr, nc}), scale = scalar(5), minSize = scalar(1e9);
        for (const int k : {1, 2, 5, 16, 40, npix}) {
            auto K = scalar(k);
            Tree t = call(m, {values.get(), size.get(), K.get(), scale.get(), minSize.get()});
            EXPECT_EQ(distinct(t.segments), static_cast<std::size_t>(k)) << k;
            // Segments are unions of regions, so there can never be fewer regions than segments.
            EXPECT_GE(distinct(t.regions), static_cast<std::size_t>(k)) << k;
        }
        auto K = scalar(npix);
        Tree t = call(m, {values.get(), size.get(), K.get(), scale.get(), minSize.get()});
        // With one pixel per segment, numbering by first appearance gives pixel p the label p + 1.
        for (std::int32_t p = 0; p < npix; ++p) EXPECT_EQ(t.segments[static_cast<std::size_t>(p)], p + 1);
    }
    // Extreme values: differences of 1e150, and weights so small that the
    // heaviest is subnormal, still give K segments.
    for (const double v : {1e150, 1e-315}) {
        // 1e150 is the largest magnitude accepted. Between v and -v the difference is 2e150, whose
        // square, 4e300, still fits a double. 1e-315 is itself subnormal and its square underflows
        // to 0.
        auto values = columnVector({0, v, -v, 0, v, 0}), size = rowVector({2, 3}), K = scalar(3), zero = scalar(0),
             one = scalar(1);
        Tree t = call(m, {values.get(), size.get(), K.get(), zero.get(), one.get()});
        EXPECT_EQ(distinct(t.segments), 3u) << v;
        for (const double c : t.merges) EXPECT_FALSE(std::isnan(c)) << v;
    }
    // A one-pixel image.
    auto one = scalar(0.5), size = rowVector({1, 1}), K = scalar(1), zero = scalar(0);
    // K is passed twice, the second time as a minSize of 1. One region leaves nothing to join, so
    // merges has no rows.
    Tree t = call(m, {one.get(), size.get(), K.get(), zero.get(), K.get()});
    EXPECT_EQ(t.segments, std::vector<double>{1});
    EXPECT_TRUE(t.merges.empty());
}

TEST(Regiontree, RefusesBadArguments) {
    Module m("regiontree");
    auto v = columnVector({0, 1, 0, 1}), size = rowVector({2, 2}), two = scalar(2), zero = scalar(0), one = scalar(1);
    auto single = numeric(mxSINGLE_CLASS, {4, 1}), empty = fullDouble(0, 1, {}), cplx = fullDouble(4, 1, {0, 1, 0, 1}, {1, 1, 1, 1});
    auto nan = columnVector({0, kNaN, 0, 1}), inf = columnVector({0, 1, kInf, 1}), huge = columnVector({0, 1, -2e150, 1});
    auto size3 = rowVector({2, 3}), sizeFrac = rowVector({2.5, 1.6}), size1 = scalar(4), sizeZero = rowVector({0, 2});
    auto k5 = scalar(5), kHalf = scalar(1.5), k0 = scalar(0), kNan = scalar(kNaN), cellK = cell(0, 0, {});
    auto negScale = scalar(-1), infScale = scalar(kInf), nanScale = scalar(kNaN), min0 = scalar(0), minFrac = scalar(2.5);
    auto aboveMax = scalar(1.5e6), pairK = rowVector({2, 5}), complexK = fullDouble(1, 1, {3}, {4}), text = string("a");
    auto pairScale = rowVector({0, 100}), pairMin = rowVector({1, 50}), complexSize = fullDouble(1, 2, {2, 2}, {1, 0});
    const char* sizeMsg = "imageSize must be [NR NC], whole numbers whose product is the rows of values";
    const char* kMsg = "K must be a whole number within 1 ... 4";
    const char* scaleMsg = "scale must be a finite number of 0 or more";
    const char* minMsg = "minSize must be a whole number of at least 1";
    const char* areaMsg = "areaWeight must be a number within 0 ... 1e6";
    const char* finiteMsg = "values must be finite, of magnitude at most 1e150";
    expectRefusals(m, {
        {1, {}, "wrongInputCount", "Five inputs are needed: values, imageSize, K, scale and minSize"},
        {1, {v.get(), size.get(), two.get(), zero.get()}, "wrongInputCount", "Five inputs are needed: values, imageSize, K, scale and minSize"},
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), zero.get(), zero.get(), zero.get()}, "wrongInputCount",
         "At most seven inputs: values, imageSize, K, scale, minSize, areaWeight and verbose"},
        {4, {v.get(), size.get(), two.get(), zero.get(), one.get()}, "tooManyOutputs", "Too many output arguments."},
        {1, {single.get(), size.get(), two.get(), zero.get(), one.get()}, "notFullDouble", "values must be a full double array"},
        {1, {cplx.get(), size.get(), two.get(), zero.get(), one.get()}, "notReal", "values must be real"},
        {1, {empty.get(), size.get(), two.get(), zero.get(), one.get()}, "empty", "values must not be empty"},
        {1, {v.get(), single.get(), two.get(), zero.get(), one.get()}, "notFullDouble", "imageSize must be a full double array"},
        {1, {v.get(), size3.get(), two.get(), zero.get(), one.get()}, "badSize", sizeMsg},
        {1, {v.get(), sizeFrac.get(), two.get(), zero.get(), one.get()}, "badSize", sizeMsg},
        {1, {v.get(), size1.get(), two.get(), zero.get(), one.get()}, "badSize", sizeMsg},
        {1, {v.get(), sizeZero.get(), two.get(), zero.get(), one.get()}, "badSize", sizeMsg},
        {1, {nan.get(), size.get(), two.get(), zero.get(), one.get()}, "notFinite", finiteMsg},
        {1, {inf.get(), size.get(), two.get(), zero.get(), one.get()}, "notFinite", finiteMsg},
        {1, {huge.get(), size.get(), two.get(), zero.get(), one.get()}, "notFinite", finiteMsg},
        {1, {v.get(), size.get(), k5.get(), zero.get(), one.get()}, "badK", kMsg},
        {1, {v.get(), size.get(), kHalf.get(), zero.get(), one.get()}, "badK", kMsg},
        {1, {v.get(), size.get(), k0.get(), zero.get(), one.get()}, "badK", kMsg},
        {1, {v.get(), size.get(), kNan.get(), zero.get(), one.get()}, "badK", kMsg},
        {1, {v.get(), size.get(), cellK.get(), zero.get(), one.get()}, "notNumber", "K must be a number"},
        {1, {v.get(), size.get(), two.get(), negScale.get(), one.get()}, "badScale", scaleMsg},
        {1, {v.get(), size.get(), two.get(), infScale.get(), one.get()}, "badScale", scaleMsg},
        {1, {v.get(), size.get(), two.get(), nanScale.get(), one.get()}, "badScale", scaleMsg},
        {1, {v.get(), size.get(), two.get(), zero.get(), min0.get()}, "badMinSize", minMsg},
        {1, {v.get(), size.get(), two.get(), zero.get(), minFrac.get()}, "badMinSize", minMsg},
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), negScale.get()}, "badAreaWeight", areaMsg},
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), infScale.get()}, "badAreaWeight", areaMsg},
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), nanScale.get()}, "badAreaWeight", areaMsg},
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), cellK.get()}, "notNumber", "areaWeight must be a number"},
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), aboveMax.get()}, "badAreaWeight", areaMsg},
        // one real number each: no vectors, complex values or text read as their first element
        {1, {v.get(), size.get(), pairK.get(), zero.get(), one.get()}, "notScalar", "K must be a single number"},
        {1, {v.get(), size.get(), complexK.get(), zero.get(), one.get()}, "notReal", "K must be real"},
        {1, {v.get(), size.get(), two.get(), text.get(), one.get()}, "notNumber", "scale must be a number"},
        {1, {v.get(), size.get(), two.get(), pairScale.get(), one.get()}, "notScalar", "scale must be a single number"},
        {1, {v.get(), size.get(), two.get(), zero.get(), pairMin.get()}, "notScalar", "minSize must be a single number"},
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), complexK.get()}, "notReal", "areaWeight must be real"},
        {1, {v.get(), complexSize.get(), two.get(), zero.get(), one.get()}, "notReal", "imageSize must be real"},
        // verbose: one real number, 0 or 1 (false or true)
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), zero.get(), kHalf.get()}, "badVerbose",
         "verbose must be true or false"},
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), zero.get(), text.get()}, "notNumber",
         "verbose must be a number"},
        {1, {v.get(), size.get(), two.get(), zero.get(), one.get(), zero.get(), pairK.get()}, "notScalar",
         "verbose must be a single number"},
    });
}

TEST(Regiontree, SlotsAndFailedCreation) {
    Module m("regiontree");
    auto v = columnVector({0, 0, 1, 1, 0, 0, 1, 1}), size = rowVector({2, 4}), two = scalar(2), zero = scalar(0),
         one = scalar(1);
    for (int nlhs : {0, 1, 2, 3}) {
        CallResult r = m.call(nlhs, {v.get(), size.get(), two.get(), zero.get(), one.get()});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_FALSE(r.wroteBeyondSlots);
        // Only requested outputs are created, except that nlhs = 0 still makes the first.
        EXPECT_EQ(r.arraysCreated, std::max(nlhs, 1));
        // The segments come back in the shape of the image, 2 by 4, although the values went in as
        // one column.
        EXPECT_EQ(mxGetM(r.out(0)), 2u);
        EXPECT_EQ(mxGetN(r.out(0)), 4u);
    }
    // Three outputs mean three creations, so k makes each fail in turn. When the second or third
    // fails, the arrays already made must be released, which the last check confirms.
    for (long k = 1; k <= 3; ++k) {
        Faults f;
        f.failArrayCreation = k;
        CallResult r = m.call(3, {v.get(), size.get(), two.get(), zero.get(), one.get()}, f);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.escapedException);
        EXPECT_EQ(r.id, "linkseg:regiontree:outOfMemory");
        EXPECT_EQ(r.message, "Out of memory: cannot create the output matrix");
        EXPECT_EQ(r.arraysLeftOver, 0u);
    }
}
