// SPDX-License-Identifier: BSD-3-Clause
// sidescale's shipped gateway through the standalone host: the documented cases,
// the checks in their order, refused arguments, a failing creation, and random
// matrices against plain dense scaling.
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

// 3-by-4 with (0,0)=1, (2,0)=2, (1,1)=3, (0,3)=4, (2,3)=5 and one spare slot.
Array example(bool complex = false) {
    // Left empty, it makes a real matrix. For a complex one each imaginary part is the negated
    // real part, so a mix-up of the two parts shows in the sign.
    std::vector<double> im;
    if (complex) im = {-1, -2, -3, -4, -5};
    // Column starts {0, 2, 3, 3, 5} leave column 2 empty, since its start and end are both 3. The
    // final 6 is the capacity, one more than the five entries.
    return sparseDouble(3, 4, {0, 2, 3, 3, 5}, {0, 2, 1, 0, 2}, {1, 2, 3, 4, 5}, im, 6);
}
// A 0-by-0 factor asks for no scaling on its side; given for both sides, it turns the call into a
// copy.
Array empty() { return fullDouble(0, 0, {}); }

// Wraps the gateway for calls with exactly three inputs and reuses one Module, built at the first
// call. Tests that need another number of inputs hold their own Module.
CallResult scale(const mxArray* s, const mxArray* rowF, const mxArray* colF, int nlhs = 1,
                 const Faults& f = Faults()) {
    static const Module m("sidescale");
    return m.call(nlhs, {s, rowF, colF}, f);
}
}  // namespace

// Expected values follow storage order, down each column in turn. In the case with both factors,
// the entry 2 at (2,0) becomes 2 * 3 * 10 = 60 and the entry 5 at (2,3) becomes 5 * 3 * 40 = 600.
TEST(Sidescale, DocumentedCases) {
    auto S = example(), Z = example(true);
    auto none = empty();
    auto rowsRow = rowVector({1, 2, 3}), rowsCol = columnVector({1, 2, 3});
    auto cols = rowVector({10, 20, 30, 40});
    // Factor 0 applies to row 0 and changes entries 0 and 3 in storage order. The NaN applies to
    // row 1, which holds just one entry, so the other four values must stay finite.
    auto zeroRow = rowVector({0, 2, 3}), nanRow = rowVector({1, kNaN, 3});
    auto block = fullDouble(2, 3, {1, 2, 3, 4, 5, 6});      // larger dimension 3; 1, 2, 3 used
    auto noneButRows = fullDouble(0, 3, {});                // holds nothing: no row scaling
    auto complexRows = fullDouble(1, 3, {1, 2, 3}, {7, 7, 7});  // imaginary parts not used
    struct Case {
        const char* what;
        const mxArray* s;
        const mxArray* rowF;
        const mxArray* colF;
        std::vector<double> re, im;
    } cases[] = {
        {"copy", S.get(), none.get(), none.get(), {1, 2, 3, 4, 5}, {}},
        {"rows, row vector", S.get(), rowsRow.get(), none.get(), {1, 6, 6, 4, 15}, {}},
        {"rows, column vector", S.get(), rowsCol.get(), none.get(), {1, 6, 6, 4, 15}, {}},
        {"columns", S.get(), none.get(), cols.get(), {10, 20, 60, 160, 200}, {}},
        {"both", S.get(), rowsRow.get(), cols.get(), {10, 60, 120, 160, 600}, {}},
        {"zero factor keeps stored zeros", S.get(), zeroRow.get(), none.get(), {0, 6, 6, 0, 15}, {}},
        {"NaN factor", S.get(), nanRow.get(), none.get(), {1, 6, kNaN, 4, 15}, {}},
        {"2-by-3 factors", S.get(), block.get(), none.get(), {1, 6, 6, 4, 15}, {}},
        {"0-by-3 factors", S.get(), noneButRows.get(), cols.get(), {10, 20, 60, 160, 200}, {}},
        {"complex S", Z.get(), rowsRow.get(), cols.get(), {10, 60, 120, 160, 600}, {-10, -60, -120, -160, -600}},
        {"complex factors", S.get(), complexRows.get(), none.get(), {1, 6, 6, 4, 15}, {}},
    };
    for (const Case& c : cases) {
        CallResult r = scale(c.s, c.rowF, c.colF);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.message;
        expectCleanCall(r);
        // Reading the input back gives the pattern to compare with. Scaling may change values
        // only, so column starts and row indices must match even where a product is zero.
        const Sparse in = readSparse(c.s), got = readSparse(r.out(0));
        EXPECT_EQ(got.m, 3u) << c.what;
        EXPECT_EQ(got.n, 4u) << c.what;
        // The output keeps the capacity of S, 6, and is not trimmed to the five entries.
        EXPECT_EQ(got.nzmax, 6u) << c.what;
        EXPECT_EQ(got.complex, in.complex) << c.what;
        EXPECT_EQ(got.jc, in.jc) << c.what;
        EXPECT_EQ(got.ir, in.ir) << c.what;
        EXPECT_TRUE(sameValues(got.re, c.re, NaNs::AnyMatches)) << c.what;
        EXPECT_TRUE(sameValues(got.im, c.im, NaNs::AnyMatches)) << c.what;
        EXPECT_EQ(got.spareRe, std::vector<double>{0.0}) << c.what << ": the spare slot is left alone";
    }
}

TEST(Sidescale, EmptyMatricesAndNoOutputRequested) {
    auto none = empty();
    // Room for four entries but none stored. The row factor still has to fit the three rows,
    // although there is nothing to multiply.
    auto noEntries = sparseDouble(3, 2, {0, 0, 0}, {}, {}, {}, 4);
    // Without columns the column starts shrink to the single leading 0, and the result must keep
    // both that and the three rows.
    auto noColumns = sparseDouble(3, 0, {0}, {}, {});
    auto three = rowVector({1, 2, 3});
    CallResult r = scale(noEntries.get(), three.get(), none.get());
    ASSERT_TRUE(r.ok) << r.message;
    Sparse got = readSparse(r.out(0));
    EXPECT_EQ(got.nzmax, 4u);
    EXPECT_EQ(got.jc, (std::vector<std::size_t>{0, 0, 0}));
    r = scale(noColumns.get(), none.get(), none.get());
    ASSERT_TRUE(r.ok);
    got = readSparse(r.out(0));
    EXPECT_EQ(got.m, 3u);
    EXPECT_EQ(got.n, 0u);
    EXPECT_EQ(got.jc, std::vector<std::size_t>{0});
    // nlhs 0 still fills the one slot the host provides.
    auto S = example();
    r = scale(S.get(), three.get(), none.get(), 0);
    ASSERT_TRUE(r.ok);
    expectCleanCall(r);
    EXPECT_EQ(readSparse(r.out(0)).re, (std::vector<double>{1, 6, 6, 4, 15}));
}

// Several rows break more than one rule at once, and the reported error shows which check comes
// first. The full S with a sparse factor fails as tooManyOutputs when two outputs are asked for
// and as notSparse when one is.
TEST(Sidescale, ChecksInTheirOrder) {
    const Module m("sidescale");
    auto S = example();
    auto none = empty();
    auto full = fullDouble(3, 4, std::vector<double>(12, 1.0));
    auto spRow = sparseDouble(1, 3, {0, 1, 1, 1}, {0}, {1});
    // Passing two and three together breaks both lengths, since S is 3-by-4; the row mismatch is
    // the one reported. The vector three alone fits the rows but not the columns.
    auto two = rowVector({1, 2}), three = rowVector({1, 2, 3}), five = rowVector({1, 2, 3, 4, 5});
    // Holds no elements, yet its larger dimension is 5 and does not match three rows. The accepted
    // 0-by-3 factor of the documented cases differs only in that length.
    auto zeroByFive = fullDouble(0, 5, {});
    auto logicalS = sparseLogical(3, 4, {0, 1, 1, 1, 1}, {0});
    // These wrong-class factors have fitting lengths, 3 for the rows and 4 for the columns, so
    // nothing but the class can cause the refusal.
    auto i32 = numeric(mxINT32_CLASS, {1, 3});
    auto single = numeric(mxSINGLE_CLASS, {1, 4});
    auto strRow = string("abc");
    // One past the largest 32-bit signed integer, 2147483647. Having no entries keeps the array
    // small despite its row count, and the shift is done in std::size_t because it would not fit a
    // 32-bit int.
    auto tall = sparseDouble(std::size_t{1} << 31, 1, {0, 0}, {}, {});
    // Its length does not match the rows of S either, so the expected tooLarge shows that the size
    // limit is checked before the row mismatch.
    auto hugeFactor = fullDouble(0, std::size_t{1} << 31, {});
    expectRefusals(m, {
        {1, {S.get(), none.get()}, "wrongInputCount", "Three input arguments required"},
        {2, {S.get(), none.get()}, "wrongInputCount", "Three input arguments required"},
        {1, {S.get(), none.get(), none.get(), none.get()}, "wrongInputCount", "Three input arguments required"},
        {2, {S.get(), none.get(), none.get()}, "tooManyOutputs", "Too many output arguments."},
        {2, {full.get(), spRow.get(), none.get()}, "tooManyOutputs", "Too many output arguments."},
        {1, {full.get(), spRow.get(), none.get()}, "notSparse", "Input argument #1 must be of type sparse"},
        {1, {S.get(), spRow.get(), none.get()}, "notFull", "Input argument #2 & #3 must be of type full"},
        {1, {S.get(), none.get(), spRow.get()}, "notFull", "Input argument #2 & #3 must be of type full"},
        {1, {logicalS.get(), none.get(), none.get()}, "notDouble", "S must be a double array"},
        {1, {S.get(), i32.get(), none.get()}, "notFullDouble", "rowFactors must be a full double array"},
        {1, {S.get(), strRow.get(), none.get()}, "notFullDouble", "rowFactors must be a full double array"},
        {1, {S.get(), none.get(), single.get()}, "notFullDouble", "colFactors must be a full double array"},
        {1, {S.get(), two.get(), three.get()}, "rowMismatch", "Row multiplication dimension mismatch."},
        {1, {S.get(), zeroByFive.get(), none.get()}, "rowMismatch", "Row multiplication dimension mismatch."},
        {1, {S.get(), three.get(), three.get()}, "columnMismatch", "Column multiplication dimension mismatch."},
        {1, {S.get(), none.get(), five.get()}, "columnMismatch", "Column multiplication dimension mismatch."},
        {1, {tall.get(), none.get(), none.get()}, "tooLarge", "S is too large: sizes of 2^31 or more are not supported"},
        {1, {S.get(), hugeFactor.get(), none.get()}, "tooLarge",
         "rowFactors is too large: sizes of 2^31 or more are not supported"},
    });
}

// Uses a complex S, so the output being created would need imaginary storage too. The call must
// end with the gateway's own id and message and let no exception out.
TEST(Sidescale, FailedCreationReportsItsMessage) {
    auto S = example(true);
    auto none = empty();
    Faults f;
    f.failArrayCreation = 1;
    CallResult r = scale(S.get(), none.get(), none.get(), 1, f);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.escapedException);
    EXPECT_EQ(r.id, "linkseg:sidescale:outOfMemory");
    EXPECT_EQ(r.message, "Not enough space for the output matrix.");
}

// Random matrices and factors (NaN, signed zeros, infinities among them) against the
// dense product diag(rowF) * S * diag(colF), element by element, at the stored positions.
TEST(Sidescale, RandomMatricesMatchDenseScaling) {
    std::mt19937 rng(9);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // The two extreme magnitudes make products overflow to infinity or underflow to zero, for
    // instance 1e300 * 1e300 and 1e-300 * 1e-300.
    const double special[] = {0.0, -0.0, 1.0, -1.0, kNaN, kInf, -kInf, 1e300, 1e-300};
    // Special values can be as common as one in four here, because an entry is only multiplied and
    // never summed with others; a NaN spoils just its own result.
    auto value = [&]() { return pick(4) == 0 ? special[pick(9)] : std::uniform_real_distribution<double>(-2, 2)(rng); };
    for (int trial = 0; trial < 200; ++trial) {
        const std::size_t m = static_cast<std::size_t>(pick(10)), n = static_cast<std::size_t>(pick(10));
        const bool complex = trial % 2;
        // Column-major, with entry (r, c) at r + c * m. Both parts are drawn for every trial, and
        // the imaginary list is dropped later when the matrix is real.
        std::vector<double> dre(m * n, 0.0), dim(m * n, 0.0);
        std::vector<std::size_t> jc{0}, ir;
        std::vector<double> re, im;
        for (std::size_t c = 0; c < n; ++c) {
            for (std::size_t r = 0; r < m; ++r)
                if (pick(2)) {
                    dre[r + c * m] = value();
                    dim[r + c * m] = value();
                    ir.push_back(r);
                    re.push_back(dre[r + c * m]);
                    im.push_back(dim[r + c * m]);
                }
            jc.push_back(ir.size());
        }
        if (!complex) im.clear();
        Array S = sparseDouble(m, n, jc, ir, re, im);
        std::vector<double> rowF(m), colF(n);
        for (double& v : rowF) v = value();
        for (double& v : colF) v = value();
        // (a 1-by-0 factor has length 1: not a way to give no factors to a matrix without rows)
        const bool useRows = pick(2) && m > 0, useCols = pick(2) && n > 0;
        // The first draw decides whether there are row factors and the second their orientation,
        // which must not affect the result.
        Array rowA = useRows ? (pick(2) ? rowVector(rowF) : columnVector(rowF)) : empty();
        Array colA = useCols ? (pick(2) ? rowVector(colF) : columnVector(colF)) : empty();

        Sparse want;
        // Walks the stored entries in the order the output keeps them, so the lists can be
        // compared directly, stored zeros included.
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t k = jc[c]; k < jc[c + 1]; ++k) {
                const std::size_t p = ir[k] + c * m;
                double a = dre[p], b = dim[p];
                // Row factor first, then column factor, one multiplication at a time. With a =
                // 1e300, row factor 1e300 and column factor 1e-300 this gives infinity, while
                // multiplying the two factors first would give about 1e300. The factors are real,
                // so each part of a complex value is scaled on its own.
                if (useRows) { a = a * rowF[ir[k]]; b = b * rowF[ir[k]]; }
                if (useCols) { a = a * colF[c]; b = b * colF[c]; }
                want.re.push_back(a);
                if (complex) want.im.push_back(b);
            }
        CallResult r = scale(S.get(), rowA.get(), colA.get());
        ASSERT_TRUE(r.ok) << r.message;
        expectCleanCall(r);
        const Sparse got = readSparse(r.out(0));
        EXPECT_EQ(got.jc, jc) << "trial " << trial;
        EXPECT_EQ(got.ir, ir) << "trial " << trial;
        // A matrix without entries still reports a capacity of one slot.
        EXPECT_EQ(got.nzmax, std::max<std::size_t>(ir.size(), 1));
        EXPECT_TRUE(sameValues(got.re, want.re, NaNs::AnyMatches)) << "trial " << trial;
        EXPECT_TRUE(sameValues(got.im, want.im, NaNs::AnyMatches)) << "trial " << trial;
    }
}
