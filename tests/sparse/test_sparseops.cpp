// SPDX-License-Identifier: BSD-3-Clause
// Sparse kernels against their literal references, bit for bit, on random inputs
// full of ties with the threshold, NaN, signed zeros, infinities and complex parts
// whose squares overflow or underflow; outputs are pre-filled with a marker so that
// slots a kernel must not write are seen too. Every instruction-set variant the
// machine runs is checked, besides the kernels as they choose one.
#include "reference.h"
#include "sparse/sparseops.h"
#include "sparse/sparseops_variants.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace linkseg;
using namespace support;

namespace {
const double kMarker = -123456.75;  // in slots nobody may write
// Fills index slots in the same way. It is far above any row index or entry count these tests
// produce, as sizes stop at 100 and a matrix at 10000 entries.
const std::size_t kMarkerWord = 0xABCDEFu;

// Values that make the keep rule and the products interesting.
struct Source {
    std::mt19937 rng;
    int specialOdds;  // one value in specialOdds is special
    explicit Source(unsigned seed, int odds = 3) : rng(seed), specialOdds(odds) {}
    // Gives 0 to n - 1 and needs n above zero.
    int below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // The list holds many of the thresholds, so values often sit exactly on the limit. Parts 3 and
    // 4 have magnitude 5, also a threshold. Squaring 1e200 overflows to infinity and squaring
    // 1e-200 underflows to zero, which tests how a magnitude is formed.
    double value() {
        static const double special[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.0, 3.0, 4.0, 5.0, kNaN, kInf, -kInf,
                                         1e200, -1e200, 1e-200, -1e-200, 5e-324, 1.5, -1.5};
        if (below(specialOdds) == 0) return special[below(sizeof special / sizeof *special)];
        return std::uniform_real_distribution<double>(-3.0, 3.0)(rng);
    }
    double threshold() {
        static const double t[] = {0.0, -0.0, -1.0, 0.5, 1.0, 1.5, 2.0, 5.0, kNaN, kInf, -kInf, 1e-300};
        return t[below(sizeof t / sizeof *t)];
    }
};

// A random compressed-column matrix: ascending rows per column, spare capacity
// whose value slots hold values as well.
struct RandomSparse {
    // nzmax is the capacity of the value and row arrays; the number of stored entries is jc[n],
    // which may be smaller.
    std::int32_t m = 0, n = 0, nzmax = 0;
    std::vector<double> re, im;
    std::vector<std::size_t> ir, jc;
    // Borrows the vectors' storage, so the RandomSparse must outlive the view and not be resized
    // meanwhile. A null imaginary pointer marks the matrix as real, although im is filled either
    // way.
    SparseMatrix view(bool complex) const {
        return SparseMatrix{re.data(), complex ? im.data() : nullptr, ir.data(), jc.data(), m, n, nzmax};
    }
};
// A density of 0 stores nothing and 100 stores every position, because below(100) stays under 100.
RandomSparse randomSparse(Source& src, std::int32_t m, std::int32_t n, int densityPercent, int spare) {
    RandomSparse s;
    s.m = m;
    s.n = n;
    s.jc.push_back(0);
    for (std::int32_t c = 0; c < n; ++c) {
        for (std::int32_t r = 0; r < m; ++r)
            if (src.below(100) < densityPercent) s.ir.push_back(static_cast<std::size_t>(r));
        s.jc.push_back(s.ir.size());
    }
    const std::size_t used = s.ir.size();
    s.nzmax = static_cast<std::int32_t>(used) + spare;
    if (s.nzmax == 0) s.nzmax = 1;  // hosts keep at least one slot
    // Spare row slots get the marker, so a kernel that took one for an entry would show an
    // impossible row index.
    s.ir.resize(static_cast<std::size_t>(s.nzmax), kMarkerWord);
    // Runs to the capacity, not to the number of entries, since counting kept values covers the
    // spare slots too.
    for (std::int32_t k = 0; k < s.nzmax; ++k) {
        s.re.push_back(src.value());
        s.im.push_back(src.value());
    }
    return s;
}

// Got and want start from identical markers, so a stray write to a slot that the reference left
// alone appears as a difference.
struct Output {
    std::vector<double> pr, pi;
    std::vector<std::size_t> ir, jc;
    Output(std::size_t capacity, std::int32_t n)
        : pr(capacity, kMarker), pi(capacity, kMarker), ir(capacity, kMarkerWord),
          jc(static_cast<std::size_t>(n) + 1, kMarkerWord) {}
    // For a real matrix the kernel gets no imaginary array, and pi must come back holding nothing
    // but markers.
    SparseOutput view(bool complex) { return SparseOutput{pr.data(), complex ? pi.data() : nullptr, ir.data(), jc.data()}; }
};

// Compares the arrays over their full length, which includes the slots past the last stored entry.
void expectSameOutput(const Output& got, const Output& want, const char* what, int trial) {
    EXPECT_TRUE(sameValues(got.pr, want.pr, NaNs::AnyMatches)) << what << " pr, trial " << trial;
    EXPECT_TRUE(sameValues(got.pi, want.pi, NaNs::AnyMatches)) << what << " pi, trial " << trial;
    EXPECT_EQ(got.ir, want.ir) << what << " ir, trial " << trial;
    EXPECT_EQ(got.jc, want.jc) << what << " jc, trial " << trial;
}

namespace sv = linkseg::sparsevariants;
using CountFn = std::int32_t (*)(const double*, const double*, std::int32_t, double);
using FillFullFn = void (*)(const FullMatrix&, double, const SparseOutput&);
using FillSparseFn = void (*)(const SparseMatrix&, double, const SparseOutput&);
using ScaleFn = void (*)(const SparseMatrix&, const double*, const double*, const SparseOutput&);
struct Variant {
    const char* name;
    CountFn count;
    FillFullFn fillFull;
    FillSparseFn fillSparse;
    ScaleFn scaleEntries;
};
// The plain kernels are in the list on every machine. The AVX2 ones need both a build that
// contains them and a processor that runs them; calling them elsewhere would hit an illegal
// instruction.
std::vector<Variant> variants() {
    std::vector<Variant> v = {{"plain", sv::countValuesPlain, sv::fillFullPlain, sv::fillSparsePlain,
                               sv::scaleEntriesPlain}};
#if LINKSEG_SPARSE_AVX2
    if (cpu::runs(cpu::Level::Avx2))
        v.push_back({"avx2", sv::countValuesAvx2, sv::fillFullAvx2, sv::fillSparseAvx2, sv::scaleEntriesAvx2});
#endif
    return v;
}

// An AVX2 register holds four doubles, so the sizes include multiples of four and lengths that
// leave one, two or three elements over, besides empty and very short inputs.
std::int32_t randomSize(Source& src) {
    static const std::int32_t sizes[] = {0, 1, 2, 3, 5, 7, 8, 15, 16, 17, 31, 64, 100};
    return sizes[src.below(sizeof sizes / sizeof *sizes)];
}
}  // namespace

TEST(SparseKernels, KeepFullMatchesLiteral) {
    Source src(11);
    for (int trial = 0; trial < 400; ++trial) {
        const std::int32_t m = randomSize(src), n = randomSize(src);
        const bool complex = trial % 2;
        std::vector<double> re(static_cast<std::size_t>(m) * n), im(re.size());
        for (double& v : re) v = src.value();
        for (double& v : im) v = src.value();
        const FullMatrix a{re.data(), complex ? im.data() : nullptr, m, n};
        const double thres = src.threshold();
        const std::int32_t count = reference::countKept(a, thres);
        // Fatal because the output capacity comes from this count; a kernel that keeps more values
        // than the reference could write past the arrays.
        ASSERT_EQ(countKept(a, thres), count) << "trial " << trial;
        // Two slots beyond the count keep their markers, so a fill that runs slightly too far is
        // caught inside the allocation.
        const std::size_t capacity = static_cast<std::size_t>(count) + 2;
        Output want(capacity, n);
        reference::fillKept(a, thres, want.view(complex));
        Output got(capacity, n);
        fillKept(a, thres, got.view(complex));
        expectSameOutput(got, want, "full", trial);
        for (const Variant& v : variants()) {
            EXPECT_EQ(v.count(a.pr, a.pi, m * n, thres), count) << v.name << ", trial " << trial;
            // Each variant gets a fresh output, so results of an earlier kernel cannot hide a slot
            // it failed to write.
            Output out(capacity, n);
            v.fillFull(a, thres, out.view(complex));
            expectSameOutput(out, want, v.name, trial);
        }
    }
}

TEST(SparseKernels, KeepSparseMatchesLiteral) {
    Source src(12);
    for (int trial = 0; trial < 400; ++trial) {
        const RandomSparse s = randomSparse(src, randomSize(src), randomSize(src), src.below(101), src.below(4));
        const bool complex = trial % 2;
        const SparseMatrix a = s.view(complex);
        const double thres = src.threshold();
        const std::int32_t count = reference::countKept(a, thres);
        ASSERT_EQ(countKept(a, thres), count) << "trial " << trial;
        // The count may include spare slots, so it is an upper bound for what the fill stores, and
        // marker slots may remain beyond the two added here.
        const std::size_t capacity = static_cast<std::size_t>(count) + 2;
        Output want(capacity, s.n);
        reference::fillKept(a, thres, want.view(complex));
        Output got(capacity, s.n);
        fillKept(a, thres, got.view(complex));
        expectSameOutput(got, want, "sparse", trial);
        for (const Variant& v : variants()) {
            EXPECT_EQ(v.count(a.pr, a.pi, a.nzmax, thres), count) << v.name << ", trial " << trial;
            Output out(capacity, s.n);
            v.fillSparse(a, thres, out.view(complex));
            expectSameOutput(out, want, v.name, trial);
        }
    }
}

TEST(SparseKernels, CountCoversSpareSlotsButFillStoresEntriesOnly) {
    // One stored entry 1 in a 2-by-1 matrix whose two spare slots hold 7 and 0.
    const double re[] = {1.0, 7.0, 0.0};
    const std::size_t ir[] = {1, 0, 0}, jc[] = {0, 1};
    const SparseMatrix a{re, nullptr, ir, jc, 2, 1, 3};
    // Of the three slots, 1 and 7 exceed 0.5 and 0 does not, so the count is 2, although the
    // column owns only slot 0.
    EXPECT_EQ(countKept(a, 0.5), 2);
    Output out(2, 1);
    fillKept(a, 0.5, out.view(false));
    EXPECT_EQ(out.jc, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(out.ir[0], 1u);
    EXPECT_EQ(out.pr[0], 1.0);
    // The 7 was counted but belongs to no column, so its place in the output stays untouched. jc
    // ends at 1, the true number of entries, not at the 2 that was allocated.
    EXPECT_EQ(out.pr[1], kMarker);
}

TEST(SparseKernels, ScaleMatchesLiteralInEveryMode) {
    Source src(13);
    for (int trial = 0; trial < 400; ++trial) {
        const RandomSparse s = randomSparse(src, randomSize(src), randomSize(src), src.below(101), src.below(4));
        const bool complex = trial % 2;
        std::vector<double> rowF(static_cast<std::size_t>(s.m)), colF(static_cast<std::size_t>(s.n));
        for (double& v : rowF) v = src.value();
        for (double& v : colF) v = src.value();
        // Bit 1 turns on row factors and bit 2 column factors. Halving the trial number separates
        // this from the real or complex choice, so eight trials in a row cover all combinations;
        // trial 5, for example, is complex with column factors only.
        const int mode = (trial / 2) % 4;
        const double* rf = (mode & 1) ? rowF.data() : nullptr;
        const double* cf = (mode & 2) ? colF.data() : nullptr;
        const SparseMatrix a = s.view(complex);
        // Scaling drops no entry, so the capacity of the input is enough for the output.
        Output got(static_cast<std::size_t>(s.nzmax), s.n), want(static_cast<std::size_t>(s.nzmax), s.n);
        scaleRowsAndColumns(a, rf, cf, got.view(complex));
        reference::scaleRowsAndColumns(a, rf, cf, want.view(complex));
        expectSameOutput(got, want, "scale", trial);
        for (const Variant& v : variants()) {  // the entries; jc is copied around them
            // With neither factor there is nothing to multiply, and that plain copy is tested
            // through scaleRowsAndColumns above.
            if (!rf && !cf) continue;
            Output out(static_cast<std::size_t>(s.nzmax), s.n);
            out.jc = want.jc;
            v.scaleEntries(a, rf, cf, out.view(complex));
            expectSameOutput(out, want, v.name, trial);
        }
    }
}

TEST(SparseKernels, SymmetricProductMatchesLiteral) {
    Source src(14, 60);  // rare NaN and infinities, or every sum would be NaN
    for (int trial = 0; trial < 400; ++trial) {
        const std::int32_t n = randomSize(src);
        // Entries fall in both triangles, so skipping the upper one is tested as well.
        const RandomSparse w = randomSparse(src, n, n, src.below(101), src.below(3));
        std::vector<double> x(static_cast<std::size_t>(n) + 1);
        for (double& v : x) v = src.value();
        // The vectors have n + 1 elements, and want is copied from got so that both begin with the
        // same markers. Slot n lies past the product.
        std::vector<double> got(static_cast<std::size_t>(n) + 1, kMarker), want(got);
        multiplySymmetricLower(n, w.re.data(), w.ir.data(), w.jc.data(), x.data(), got.data());
        reference::multiplySymmetricLower(n, w.re.data(), w.ir.data(), w.jc.data(), x.data(), want.data());
        EXPECT_TRUE(sameValues(got, want, NaNs::AnyMatches)) << "trial " << trial;
        // Checks the slot past the end against the marker itself, since the comparison above would
        // also pass if both functions wrote the same value there.
        EXPECT_EQ(bitsOf(got[static_cast<std::size_t>(n)]), bitsOf(kMarker));
    }
}
