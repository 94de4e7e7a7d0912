// SPDX-License-Identifier: BSD-3-Clause
// dropsmall's shipped gateway through the standalone host: the documented cases,
// the usage rule, refused arguments, a failing creation, and random matrices
// against a plain dense selection.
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

CallResult drop(const mxArray* mx, double thres, const Faults& f = Faults()) {
    // Static, so the module is set up at the first call and shared by the later ones.
    static const Module m("dropsmall");
    // t owns the threshold array, which has to live until the call returns.
    auto t = scalar(thres);
    return m.call(1, {mx, t.get()}, f);
}
}  // namespace

TEST(Dropsmall, DocumentedCases) {
    // The table below holds plain pointers, so the arrays need named owners that outlive it.
    auto negatives = rowVector({-3, 1, 2});
    auto zeros = fullDouble(3, 2, std::vector<double>(6, 0.0));
    auto zerosNaN = rowVector({0.0, -0.0, kNaN, 2, -1});
    auto infs = rowVector({2, -2, kInf, -kInf});
    // The magnitude of 3+4i is exactly 5: it passes 4.9 but not 5, because the comparison is
    // strict.
    auto c345 = fullDouble(1, 1, {3}, {4});
    // The first element has a true magnitude of about 1.4e200, below the 1e300 threshold, yet its
    // squares overflow to Inf and it is kept. The squares of the second underflow to 0, which is
    // not above a threshold of 0.
    auto huge = fullDouble(1, 2, {1e200, 1e-200}, {1e200, 1e-200});
    auto empty03 = fullDouble(0, 3, {});
    auto empty30 = fullDouble(3, 0, {});
    struct Case {
        const char* what;
        const mxArray* mx;
        double thres;
        // jc has one element more than there are columns and holds running totals. In the first
        // case |-3| and |2| pass 1.5 and 1 does not, so the totals go 0, 1, 1, 2.
        std::vector<std::size_t> jc, ir;
        std::vector<double> re, im;
        bool complex;
    } cases[] = {
        {"signs", negatives.get(), 1.5, {0, 1, 1, 2}, {0, 0}, {-3, 2}, {}, false},
        {"zeros kept below 0", zeros.get(), -1, {0, 3, 6}, {0, 1, 2, 0, 1, 2}, {0, 0, 0, 0, 0, 0}, {}, false},
        {"threshold 0", zerosNaN.get(), 0, {0, 0, 0, 0, 1, 2}, {0, 0}, {2, -1}, {}, false},
        {"threshold NaN", negatives.get(), kNaN, {0, 0, 0, 0}, {}, {}, {}, false},
        {"threshold Inf", negatives.get(), kInf, {0, 0, 0, 0}, {}, {}, {}, false},
        {"equal dropped, infinities kept", infs.get(), 2, {0, 0, 0, 1, 2}, {0, 0}, {kInf, -kInf}, {}, false},
        {"3+4i above 4.9", c345.get(), 4.9, {0, 1}, {0}, {3}, {4}, true},
        {"3+4i at 5", c345.get(), 5, {0, 0}, {}, {}, {}, true},
        {"overflowing square kept", huge.get(), 1e300, {0, 1, 1}, {0}, {1e200}, {1e200}, true},
        {"underflowing squares dropped", huge.get(), 0, {0, 1, 1}, {0}, {1e200}, {1e200}, true},
        {"0-by-3", empty03.get(), -1, {0, 0, 0, 0}, {}, {}, {}, false},
        {"3-by-0", empty30.get(), -1, {0}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        CallResult r = drop(c.mx, c.thres);
        // The assertion stops the test here, because a failed call leaves no output to read.
        ASSERT_TRUE(r.ok) << c.what << ": " << r.message;
        expectCleanCall(r);
        const Sparse s = readSparse(r.out(0));
        EXPECT_TRUE(mxIsSparse(r.out(0)) && mxIsDouble(r.out(0))) << c.what;
        EXPECT_EQ(s.m, mxGetM(c.mx)) << c.what;
        EXPECT_EQ(s.n, mxGetN(c.mx)) << c.what;
        EXPECT_EQ(s.complex, c.complex) << c.what;
        EXPECT_EQ(s.jc, c.jc) << c.what;
        EXPECT_EQ(s.ir, c.ir) << c.what;
        EXPECT_TRUE(sameValues(s.re, c.re, NaNs::AnyMatches)) << c.what;
        EXPECT_TRUE(sameValues(s.im, c.im, NaNs::AnyMatches)) << c.what;
        // An empty result is left out because the host keeps a capacity of at least 1 even then.
        if (!c.ir.empty()) {
            EXPECT_EQ(s.nzmax, c.ir.size()) << c.what << ": exact capacity";
        }
    }
}

TEST(Dropsmall, SparseInputCountsEveryValueSlot) {
    // 2-by-2 with (0,0) = 5 and (1,1) = 0.1 stored, and two spare slots holding 9 and 0.
    auto s = sparseDouble(2, 2, {0, 1, 2}, {0, 1}, {5, 0.1}, {}, 4);
    // jc ends at 2, so slot 2 lies past the stored entries. Writing there changes no matrix
    // element, only what a count over all slots sees.
    mxGetPr(s.get())[2] = 9;
    CallResult r = drop(s.get(), 1);
    ASSERT_TRUE(r.ok) << r.message;
    Sparse out = readSparse(r.out(0));
    EXPECT_EQ(out.nzmax, 2u);  // 5 and the spare 9
    // The capacity is counted over all four slots, but the entries are taken only from the column
    // ranges. 0.1 fails the threshold and the spare 9 is not an entry, so one entry sits in room
    // for two.
    EXPECT_EQ(out.jc, (std::vector<std::size_t>{0, 1, 1}));
    EXPECT_EQ(out.ir, (std::vector<std::size_t>{0}));
    EXPECT_EQ(out.re, (std::vector<double>{5}));

    // A negative threshold keeps every stored entry; the capacity is the input's.
    r = drop(s.get(), -1);
    ASSERT_TRUE(r.ok);
    out = readSparse(r.out(0));
    // The magnitudes 5, 0.1, 9 and 0 all exceed -1, so four slots are counted although only two
    // entries are written.
    EXPECT_EQ(out.nzmax, 4u);
    EXPECT_EQ(out.jc, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(out.re, (std::vector<double>{5, 0.1}));

    // Complex sparse: parts kept together, and an empty result stays complex.
    auto z = sparseDouble(3, 1, {0, 2}, {0, 2}, {3, 0.5}, {-4, 0.5});
    r = drop(z.get(), 1);
    ASSERT_TRUE(r.ok);
    out = readSparse(r.out(0));
    EXPECT_TRUE(out.complex);
    EXPECT_EQ(out.ir, (std::vector<std::size_t>{0}));
    EXPECT_EQ(out.re, (std::vector<double>{3}));
    EXPECT_EQ(out.im, (std::vector<double>{-4}));
    r = drop(z.get(), 10);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(mxIsComplex(r.out(0)));
    EXPECT_EQ(readSparse(r.out(0)).jc, (std::vector<std::size_t>{0, 0}));
}

TEST(Dropsmall, UsageAndRefusedArguments) {
    const Module m("dropsmall");
    auto mx = rowVector({1, 2});
    auto t = scalar(1);
    auto logicalSparse = sparseLogical(2, 2, {0, 1, 1}, {0});
    auto i32 = numeric(mxINT32_CLASS, {2, 2});
    auto single = numeric(mxSINGLE_CLASS, {2, 2});
    auto tInt = numeric(mxINT32_CLASS, {1, 1});
    auto tEmpty = fullDouble(0, 0, {});
    auto tSparse = sparseDouble(1, 1, {0, 1}, {0}, {1});
    // A sparse array with no entries can have 2^31 rows without storage for them. That is the
    // first size a signed 32-bit integer cannot hold.
    auto tall = sparseDouble(std::size_t{1} << 31, 1, {0, 0}, {}, {});
    // No elements at all, yet 2^32 + 1 columns. A check on the element count would see 0, and one
    // made after cutting the size to 32 bits would see 1, so the full size has to be tested.
    auto wide = fullDouble(0, (std::size_t{1} << 32) + 1, {});
    const char* usage = "usage: SPMX = DROPSMALL(MX, THRES).";
    const char* tooLarge = "MX is too large: sizes of 2^31 or more are not supported";
    // A row gives the number of outputs asked for, the arguments, the last part of the error
    // identifier and the message. The usage rows cover too few and too many of both.
    expectRefusals(m, {
        {1, {mx.get()}, "usage", usage},
        {1, {mx.get(), t.get(), t.get()}, "usage", usage},
        {0, {mx.get(), t.get()}, "usage", usage},
        {2, {mx.get(), t.get()}, "usage", usage},
        {1, {}, "usage", usage},
        {1, {logicalSparse.get(), t.get()}, "notDouble", "MX must be a double array"},
        {1, {i32.get(), t.get()}, "notDouble", "MX must be a double array"},
        {1, {single.get(), t.get()}, "notDouble", "MX must be a double array"},
        {1, {mx.get(), tEmpty.get()}, "empty", "THRES must not be empty"},
        {1, {tall.get(), t.get()}, "tooLarge", tooLarge},
        {1, {wide.get(), t.get()}, "tooLarge", tooLarge},
    });
    // THRES of another class, or sparse, is read through the scalar read: an int32
    // zero (numeric() fills zeros) keeps both entries, a sparse 1 keeps only the 2.
    for (const auto& [thres, kept] : {std::pair<const mxArray*, std::size_t>{tInt.get(), 2}, {tSparse.get(), 1}}) {
        // The input is 1, 2. Both magnitudes exceed 0, but only the 2 exceeds 1, since equality
        // does not pass.
        CallResult r = m.call(1, {mx.get(), thres});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(readSparse(r.out(0)).jc.back(), kept);
    }
}

TEST(Dropsmall, FailedCreationReportsTheMemoryMessage) {
    auto kept = rowVector({1, 2, 3});
    auto sp = sparseDouble(2, 1, {0, 1}, {1}, {4}, {1});
    for (const mxArray* mx : {kept.get(), sp.get()}) {
        for (double thres : {0.0, 100.0}) {  // a result with entries, and an empty one
            // Faults is built anew for each call, so every combination of input and threshold
            // meets its own failing creation.
            Faults f;
            f.failArrayCreation = 1;
            CallResult r = drop(mx, thres, f);
            EXPECT_FALSE(r.ok);
            // The failure must come back as a reported error; a C++ exception must not leave the
            // gateway.
            EXPECT_FALSE(r.escapedException);
            EXPECT_EQ(r.id, "linkseg:dropsmall:outOfMemory");
            // The newline belongs to the message, and the comparison is exact.
            EXPECT_EQ(r.message, "Could not allocate enough memory!\n");
        }
    }
}

// Random matrices, full and sparse, real and complex, against a plain selection over
// the dense matrix in column-major order.
TEST(Dropsmall, RandomMatricesMatchDenseSelection) {
    std::mt19937 rng(5);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const double special[] = {0.0, -0.0, 1.0, -1.0, 0.5, kNaN, kInf, -kInf, 1e200, 1e-200};
    auto value = [&]() {
        // About one value in three comes from the list of ten, and pick(10) has to match its
        // length.
        return pick(3) == 0 ? special[pick(10)] : std::uniform_real_distribution<double>(-2, 2)(rng);
    };
    // Thresholds are drawn with pick(6), which must match this list. -1 keeps every stored entry
    // whose magnitude is not NaN, and NaN keeps none.
    const double thresholds[] = {0.0, 1.0, 0.5, -1.0, kNaN, 1e-300};
    for (int trial = 0; trial < 200; ++trial) {
        // Sizes run from 0 to 11, so matrices without rows or columns occur too.
        const std::size_t m = static_cast<std::size_t>(pick(12)), n = static_cast<std::size_t>(pick(12));
        // Four trials in a row cover the four kinds: full real, full complex, sparse real, sparse
        // complex.
        const bool complex = trial % 2, sparse = (trial / 2) % 2;
        std::vector<double> re(m * n), im(m * n);
        // A full matrix has all its positions stored. For a sparse one the flags start false and
        // are set as entries are picked.
        std::vector<bool> stored(m * n, !sparse);
        std::vector<std::size_t> jc{0}, ir;
        std::vector<double> sre, sim;
        for (std::size_t c = 0; c < n; ++c) {
            for (std::size_t r = 0; r < m; ++r) {
                const std::size_t p = r + c * m;
                re[p] = value();
                im[p] = complex ? value() : 0.0;
                if (sparse && pick(2)) {
                    stored[p] = true;
                    ir.push_back(r);
                    sre.push_back(re[p]);
                    sim.push_back(im[p]);
                }
            }
            jc.push_back(ir.size());
        }
        // An empty imaginary vector is how the host helper is told to make a real array.
        if (!complex) sim.clear();
        Array mx = sparse ? sparseDouble(m, n, jc, ir, sre, sim) : fullDouble(m, n, re, complex ? im : std::vector<double>());
        const double thres = thresholds[pick(6)];
        const bool complexInput = mxIsComplex(mx.get());  // a host array with no elements is real

        Sparse want;
        want.jc.push_back(0);
        for (std::size_t c = 0; c < n; ++c) {
            for (std::size_t r = 0; r < m; ++r) {
                const std::size_t p = r + c * m;
                // This repeats the plain square root of squares. A scaled formula such as
                // std::hypot would disagree where the squares of 1e200 overflow or those of 1e-200
                // underflow.
                const double mag = complex ? std::sqrt(re[p] * re[p] + im[p] * im[p]) : std::fabs(re[p]);
                // re and im also hold random values at positions that were not stored. The stored
                // flag keeps them out, which matters most for the threshold -1, where nearly any
                // value passes.
                if (stored[p] && mag > thres) {
                    want.ir.push_back(r);
                    want.re.push_back(re[p]);
                    if (complexInput) want.im.push_back(im[p]);
                }
            }
            want.jc.push_back(want.ir.size());
        }
        CallResult r = drop(mx.get(), thres);
        ASSERT_TRUE(r.ok) << r.message;
        expectCleanCall(r);
        const Sparse got = readSparse(r.out(0));
        EXPECT_EQ(got.m, m);
        EXPECT_EQ(got.n, n);
        EXPECT_EQ(got.complex, complexInput);
        EXPECT_EQ(got.jc, want.jc) << "trial " << trial;
        EXPECT_EQ(got.ir, want.ir) << "trial " << trial;
        EXPECT_TRUE(sameValues(got.re, want.re, NaNs::AnyMatches)) << "trial " << trial;
        EXPECT_TRUE(sameValues(got.im, want.im, NaNs::AnyMatches)) << "trial " << trial;
        // No spare slots in the input: capacity = entries (the host keeps at least 1).
        EXPECT_EQ(got.nzmax, std::max<std::size_t>(want.ir.size(), 1)) << "trial " << trial;
    }
}
