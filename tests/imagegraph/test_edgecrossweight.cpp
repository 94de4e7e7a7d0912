// SPDX-License-Identifier: BSD-3-Clause
// edgecrossweight's shipped gateway through the standalone host: the one-row
// example with and without a scale (the printed text exactly), the hand-over from
// gridlinks, messages in order, malformed index pairs, slots, a failed creation.
#include "mxhost.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace mxhost;
using namespace support;

namespace {
// The IndexPair gridlinks gives for one row of five pixels at radius [0 4]: every pair.
std::vector<std::uint32_t> allIdx() {
    // j only repeats the run 0 ... 4 once per pixel, 25 entries in all.
    std::vector<std::uint32_t> v;
    for (int j = 0; j < 5; ++j)
        for (std::uint32_t i = 0; i < 5; ++i) v.push_back(i);
    return v;
}
// Start of each run of five, closed by the total of 25.
const std::vector<std::uint32_t> kAllStart = {0, 5, 10, 15, 20, 25};

// Copies the closing entry as well, hence one more value than there are columns.
std::vector<std::size_t> jcOf(const mxArray* a) {
    const mwIndex* jc = mxGetJc(a);
    return std::vector<std::size_t>(jc, jc + cols(a) + 1);
}
// The length comes from the last column pointer, not from nzmax, so spare capacity would not be
// read as entries.
std::vector<std::size_t> irOf(const mxArray* a) {
    const mwIndex* ir = mxGetIr(a);
    return std::vector<std::size_t>(ir, ir + mxGetJc(a)[cols(a)]);
}
}  // namespace

TEST(Edgecrossweight, OneRowExample) {
    Module m("edgecrossweight");
    // The phase changes between pixels 1 and 2, with strength 2 + 3 = 5, and between 3 and 4, with
    // strength 4 + 5 = 9.
    auto mag = rowVector({1, 2, 3, 4, 5}), phase = rowVector({0, 0, 1, 1, 0});
    auto idx = uint32Column(allIdx()), start = uint32Column(kAllStart), sigma = scalar(2);
    CallResult r = m.call(1, {mag.get(), phase.get(), idx.get(), start.get(), sigma.get()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.printed, "");
    EXPECT_FALSE(r.modifiedInputs);
    EXPECT_EQ(r.arraysLeftOver, 0u);
    const mxArray* W = r.out(0);
    ASSERT_TRUE(mxIsSparse(W));
    EXPECT_EQ(rows(W), 5u);
    EXPECT_EQ(cols(W), 5u);
    // The allocation matches the 25 listed pairs, with no spare room.
    EXPECT_EQ(mxGetNzmax(W), 25u);
    EXPECT_EQ(jcOf(W), (std::vector<std::size_t>{0, 5, 10, 15, 20, 25}));
    std::vector<double> v = values(W);
    // Half the strength, squared, over 2 * sigma^2: 2.5^2 / 8 = 25/32 and 4.5^2 / 8 = 81/32.
    const double e25 = std::exp(-25.0 / 32), e81 = std::exp(-81.0 / 32);
    // From pixel 0, pixel 1 is reached without a crossing, 2 and 3 over strength 5, and 4 over
    // both, where the larger 9 counts.
    const double column0[] = {1, 1, e25, e25, e81};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(irOf(W)[k], static_cast<std::size_t>(k));
        EXPECT_TRUE(sameBits(v[k], column0[k], NaNs::Strict)) << k;
    }
    // Weights are symmetric here: column 4 mirrors row 4.
    for (int j = 0; j < 5; ++j) EXPECT_TRUE(sameBits(v[j * 5 + 4], v[4 * 5 + j], NaNs::Strict)) << j;

    // Four inputs: the scale is the largest magnitude / 6, printed with no line break.
    CallResult d = m.call(1, {mag.get(), phase.get(), idx.get(), start.get()});
    ASSERT_TRUE(d.ok) << d.message;
    // The largest magnitude is 5, and 5/6 shows five decimals.
    EXPECT_EQ(d.printed, "sigma = 0.83333");
    // Passing 5/6 itself must give the same bits, which shows that the weights use the full value
    // and not the rounded one in the printed text.
    auto fiveSixths = scalar(5.0 / 6.0);
    CallResult same = m.call(1, {mag.get(), phase.get(), idx.get(), start.get(), fiveSixths.get()});
    std::vector<double> a = values(d.out(0)), b = values(same.out(0));
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_TRUE(sameBits(a[k], b[k], NaNs::Strict));

    // Inputs after the fifth are ignored.
    CallResult extra = m.call(1, {mag.get(), phase.get(), idx.get(), start.get(), sigma.get(), mag.get()});
    ASSERT_TRUE(extra.ok);
    std::vector<double> c = values(extra.out(0));
    for (std::size_t k = 0; k < v.size(); ++k) EXPECT_TRUE(sameBits(c[k], v[k], NaNs::Strict));
}

TEST(Edgecrossweight, DerivedScaleOfNothingPositive) {
    // No magnitude above 0 (NaN passed over): sigma 0, printed as 0.00000; self
    // pairs weigh 1, every other pair NaN.
    Module m("edgecrossweight");
    // The two phase changes have strengths -2 + NaN and -0 + 0, neither above 0. So B stays 0 for
    // every pair, and 0 times the infinite factor of sigma 0 is NaN.
    auto mag = rowVector({0, -2, kNaN, -0.0, 0}), phase = rowVector({0, 0, 1, 1, 0});
    auto idx = uint32Column(allIdx()), start = uint32Column(kAllStart);
    CallResult r = m.call(1, {mag.get(), phase.get(), idx.get(), start.get()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.printed, "sigma = 0.00000");
    std::vector<double> v = values(r.out(0));
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            if (i == j)
                EXPECT_TRUE(sameBits(v[j * 5 + i], 1.0, NaNs::Strict));
            else
                EXPECT_TRUE(std::isnan(v[j * 5 + i])) << j << "," << i;
        }
    // NaN among positive magnitudes is passed over by the scale.
    auto magNaN = rowVector({kNaN, 3, 12, 1, 0});
    CallResult s = m.call(1, {magNaN.get(), phase.get(), idx.get(), start.get()});
    // The largest magnitude that is not NaN is 12, and 12 / 6 = 2.
    EXPECT_EQ(s.printed, "sigma = 2.00000");
}

// Both outputs of gridlinks go in as they are, which pins down that the two modules agree on
// class, shape and zero-based indices.
TEST(Edgecrossweight, TakesGridlinksOutputUnchanged) {
    Module grid("gridlinks"), weigh("edgecrossweight");
    auto size = rowVector({6, 7}), radius = rowVector({2, 3});
    CallResult g = grid.call(2, {size.get(), radius.get()});
    ASSERT_TRUE(g.ok);
    std::vector<double> mag(42), phase(42);
    for (int p = 0; p < 42; ++p) {
        // Magnitudes are multiples of 0.25 from 0 to 2.5.
        mag[p] = (p * 37 % 11) * 0.25;
        // p % 6 is the row and p / 6 the column, so the phase splits the image into four blocks
        // valued 0 to 3, cut below row 2 and after column 3.
        phase[p] = (p % 6 > 2) + 2 * (p / 6 > 3);
    }
    auto M = fullDouble(6, 7, mag), P = fullDouble(6, 7, phase), sigma = scalar(0.8);
    CallResult r = weigh.call(1, {M.get(), P.get(), g.out(0), g.out(1), sigma.get()});
    ASSERT_TRUE(r.ok) << r.message;
    const mxArray* W = r.out(0);
    EXPECT_EQ(rows(W), 42u);
    EXPECT_EQ(mxGetNzmax(W), rows(g.out(0)));
    const std::uint32_t* idx = static_cast<const std::uint32_t*>(mxGetData(g.out(0)));
    const std::uint32_t* start = static_cast<const std::uint32_t*>(mxGetData(g.out(1)));
    std::vector<std::size_t> jc = jcOf(W), ir = irOf(W);
    // Runs to 42 inclusive to cover the closing entry, which is the number of pairs.
    for (int j = 0; j <= 42; ++j) EXPECT_EQ(jc[j], start[j]);
    for (std::size_t k = 0; k < ir.size(); ++k) EXPECT_EQ(ir[k], idx[k]);
    for (double w : values(W)) {
        // Strictly positive is a fair demand here: the strength is at most 2.5 + 2.5 = 5, so the
        // exponent is no lower than -6.25 / 1.28, about -4.9, far from underflow.
        EXPECT_GT(w, 0.0);
        EXPECT_LE(w, 1.0);
    }
}

TEST(Edgecrossweight, RefusesWithItsMessagesInOrder) {
    Module m("edgecrossweight");
    auto mag = fullDouble(2, 2, {1, 2, 3, 4}), phase = fullDouble(2, 2, {0, 1, 0, 1});
    // `wide` has as many elements as the 2-by-2 image, so its refusal shows that the shape is
    // compared and not the element count.
    auto wide = fullDouble(1, 4, {0, 1, 0, 1}), empty = fullDouble(0, 0, {}), noCols = fullDouble(3, 0, {});
    auto single = numeric(mxSINGLE_CLASS, {2, 2}), sp = sparseDouble(2, 2, {0, 1, 2}, {0, 1}, {1, 1});
    auto idx = uint32Column({0, 1, 0, 1, 2, 3, 2, 3}), start = uint32Column({0, 2, 4, 6, 8});
    auto dIdx = columnVector({0, 1}), dStart = columnVector({0, 2, 4, 6, 8});
    // `i32` has the right length but a signed class. `short_` has the right class but four
    // entries, where four pixels need five.
    auto i32 = numeric(mxINT32_CLASS, {5, 1}), short_ = uint32Column({0, 2, 4, 6});
    // A sigma that is passed but empty is refused; it does not fall back to the derived scale.
    auto sigma = scalar(1), noSigma = fullDouble(0, 0, {});
    std::vector<Array> els;
    els.push_back(scalar(1));
    auto cellSigma = cell(1, 1, std::move(els));
    const char* sizeMsg = "Edge magnitude and phase shall be of the same image size";
    const char* uint32Msg = "Index pair shall be of type UINT32";
    // Some rows break two rules to fix the order of the checks. The empty images do not fit the
    // five-entry pairStart either, yet the size message comes first, and `dIdx` is too short as
    // well as double, yet its type is reported.
    expectRefusals(m, {
        {1, {}, "wrongInputCount", "Four input arguments required"},
        {1, {mag.get(), phase.get(), idx.get()}, "wrongInputCount", "Four input arguments required"},
        {2, {mag.get(), phase.get(), idx.get(), start.get()}, "tooManyOutputs", "Too many output arguments"},
        {1, {empty.get(), empty.get(), idx.get(), start.get()}, "sizeMismatch", sizeMsg},
        {1, {noCols.get(), noCols.get(), idx.get(), start.get()}, "sizeMismatch", sizeMsg},
        {1, {mag.get(), wide.get(), idx.get(), start.get()}, "sizeMismatch", sizeMsg},
        {1, {single.get(), phase.get(), idx.get(), start.get()}, "notFullDouble", "edgeMag must be a full double array"},
        {1, {mag.get(), sp.get(), idx.get(), start.get()}, "notFullDouble", "edgePhase must be a full double array"},
        {1, {mag.get(), phase.get(), dIdx.get(), start.get()}, "notUint32", uint32Msg},
        {1, {mag.get(), phase.get(), idx.get(), dStart.get()}, "notUint32", uint32Msg},
        {1, {mag.get(), phase.get(), idx.get(), i32.get()}, "notUint32", uint32Msg},
        {1, {mag.get(), phase.get(), idx.get(), short_.get()}, "badPairStart", "Wrong index representation"},
        {1, {mag.get(), phase.get(), idx.get(), start.get(), noSigma.get()}, "empty", "sigma must not be empty"},
        {1, {mag.get(), phase.get(), idx.get(), start.get(), cellSigma.get()}, "notNumber", "sigma must be a number"},
    });
}

TEST(Edgecrossweight, RefusesMalformedIndexPairs) {
    // A 2-by-2 image; each case edits the full pattern the way a caller might.
    Module m("edgecrossweight");
    auto mag = fullDouble(2, 2, {1, 2, 3, 4}), phase = fullDouble(2, 2, {0, 1, 0, 1});
    using U = std::vector<std::uint32_t>;
    const char* startMsg = "pairStart must start at 0 and never decrease";
    const char* rangeMsg = "pairIdx holds a pixel index outside 0 ... 3";
    const char* ascendMsg = "each run of pairIdx must strictly ascend";
    // The starts either begin at 1, fall from 2 to 1, or list 8 entries where 4 exist. The run {7,
    // 1} is both out of range and descending, and range wins. 4294967295 would pass for -1 if read
    // as signed. {1, 1} shows that a repeat inside a run is refused too.
    const struct {
        U idx, start;
        const char* reason;
        const char* message;
    } cases[] = {
        {{0, 1, 0, 1}, {1, 2, 3, 4, 4}, "badPairStart", startMsg},
        {{0, 1, 0, 1}, {0, 2, 1, 3, 4}, "badPairStart", startMsg},
        {{0, 1, 0, 1}, {0, 2, 4, 6, 8}, "shortPairIdx", "pairIdx has fewer entries than pairStart lists"},
        {{0, 1, 0, 4}, {0, 2, 4, 4, 4}, "pairOutOfRange", rangeMsg},
        {{7, 1}, {0, 2, 2, 2, 2}, "pairOutOfRange", rangeMsg},
        {{0, 4294967295u}, {0, 0, 0, 0, 2}, "pairOutOfRange", rangeMsg},
        {{1, 0}, {0, 2, 2, 2, 2}, "runNotAscending", ascendMsg},
        {{0, 1, 1}, {0, 1, 3, 3, 3}, "runNotAscending", ascendMsg},
    };
    // The table below keeps only raw pointers, so this vector has to hold the arrays until
    // expectRefusals has run.
    std::vector<Array> pairs;
    std::vector<Refusal> table;
    for (const auto& c : cases) {
        pairs.push_back(uint32Column(c.idx));
        pairs.push_back(uint32Column(c.start));
        // The last two arrays pushed are this case's pairIdx and pairStart, in that order.
        table.push_back({1, {mag.get(), phase.get(), pairs[pairs.size() - 2].get(), pairs.back().get()}, c.reason,
                         c.message});
    }
    expectRefusals(m, table);
    // Runs may be empty, and pairIdx may hold more than pairStart lists; across
    // runs the indices need not ascend.
    auto idx = uint32Column({3, 0, 1, 9, 9}), start = uint32Column({0, 1, 1, 3, 3});
    auto sigma = scalar(1);
    CallResult r = m.call(1, {mag.get(), phase.get(), idx.get(), start.get(), sigma.get()});
    ASSERT_TRUE(r.ok) << r.message;
    // The runs are {3}, {}, {0, 1} and {}. The two trailing 9s lie outside the image but belong to
    // no run, so they are neither refused nor copied.
    EXPECT_EQ(jcOf(r.out(0)), (std::vector<std::size_t>{0, 1, 1, 3, 3}));
    EXPECT_EQ(irOf(r.out(0)), (std::vector<std::size_t>{3, 0, 1}));
}

TEST(Edgecrossweight, SlotsAndFailedCreation) {
    Module m("edgecrossweight");
    auto mag = rowVector({1, 2, 3, 4, 5}), phase = rowVector({0, 0, 1, 1, 0});
    auto idx = uint32Column(allIdx()), start = uint32Column(kAllStart);
    // With nlhs 0 MATLAB still takes a first output, for ans, so slot 0 must be filled in both
    // cases and nothing after it.
    for (int nlhs : {0, 1}) {
        CallResult r = m.call(nlhs, {mag.get(), phase.get(), idx.get(), start.get()});
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.wroteBeyondSlots);
        EXPECT_TRUE(mxIsSparse(r.out(0)));
    }
    Faults f;
    f.failArrayCreation = 1;
    CallResult r = m.call(1, {mag.get(), phase.get(), idx.get(), start.get()}, f);
    EXPECT_FALSE(r.ok);
    // The failure has to arrive as an error with an id and a message, not as a C++ exception
    // leaving the module.
    EXPECT_FALSE(r.escapedException);
    EXPECT_EQ(r.id, "linkseg:edgecrossweight:outOfMemory");
    EXPECT_EQ(r.message, "Not enough memory for the output matrix");
    // Four inputs would normally print the derived sigma, so the empty text shows that nothing is
    // printed when the output matrix cannot be created.
    EXPECT_EQ(r.printed, "");
}
