// SPDX-License-Identifier: BSD-3-Clause
// The MATLAB modules (<module>.mexa64, built against the stand-in MATLAB tree)
// loaded by the standalone host's loader as MATLAB would load them: each returns
// the worked example of its help file bit for bit, and every call -- the
// examples, a call with no inputs (the module's first check) and the examples
// with the first output creation failing -- ends exactly as it does for the
// standalone build of the same module (outputs, message, identifier, printed
// text, memory handed back).
//
// LINKSEG_MATLAB_MODULE_DIR names the folder of the .mexa64 files (the CMake
// MATLAB tree's, or one that make_modules wrote); LINKSEG_MODULE_LIST the module
// list, every module of which answers its valid calls (tests/support/valid_calls.cpp)
// as the standalone build does.
#include "mxhost.h"
#include "support/valid_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace mxhost;

namespace {

// Drives two builds of the same modules from one table of examples and judges the results by their
// stored bytes. An Example builds its own inputs, views lends them to Module::call as raw
// pointers, and the CallResult goes either to matches, against values written out by hand, or to
// sameArray, against the other build's output. The fixture has to register rukFindKcCluster before
// a call and clear it afterwards, since that registration is shared state outside the modules. Two
// environment variables locate the modules and their list, and a coverage test ties the list to
// the table.
const double U = -1e10;  // unscored

// An unset variable comes back as an empty string, because building a std::string from a null
// pointer is undefined. Callers therefore cannot tell unset from empty and test for empty().
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Stored bytes equal, shape and class included: the strict "bit for bit".
::testing::AssertionResult sameArray(const mxArray* a, const mxArray* b) {
    // Two missing outputs count as equal, which lets calls that fail in both builds be compared
    // slot by slot. One missing output is a difference.
    if (!a || !b) {
        if (a == b) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (a ? "second" : "first") << " output is missing";
    }
    // This comes before any byte comparison, because element size, the sparse index arrays and the
    // imaginary part are read from both arrays on the assumption that they have the same layout.
    if (mxGetClassID(a) != mxGetClassID(b) || mxIsSparse(a) != mxIsSparse(b) || mxIsComplex(a) != mxIsComplex(b))
        return ::testing::AssertionFailure() << "class, sparsity or complexity differ";
    // The number of dimensions is compared first, so that memcmp reads nd entries from two size
    // lists of that same length.
    const mwSize nd = mxGetNumberOfDimensions(a);
    if (nd != mxGetNumberOfDimensions(b) ||
        std::memcmp(mxGetDimensions(a), mxGetDimensions(b), nd * sizeof(mwSize)) != 0)
        return ::testing::AssertionFailure() << "sizes differ";
    std::size_t count = mxGetNumberOfElements(a);
    if (mxIsSparse(a)) {
        // A sparse array has n + 1 column starts, the last being the number of stored entries.
        // Starts of 0 2 4 6 mean three columns and 6 entries. Once the starts agree, that count
        // holds for both arrays.
        const std::size_t n = mxGetN(a);
        if (std::memcmp(mxGetJc(a), mxGetJc(b), (n + 1) * sizeof(mwIndex)) != 0)
            return ::testing::AssertionFailure() << "column starts differ";
        // For a sparse array the element count is replaced by the stored count, since allocated
        // room beyond it (nzmax) holds no defined values and must not be compared.
        count = mxGetJc(a)[n];
        if (count && std::memcmp(mxGetIr(a), mxGetIr(b), count * sizeof(mwIndex)) != 0)
            return ::testing::AssertionFailure() << "row indices differ";
    }
    // The test on bytes keeps memcmp away from the data pointers of an empty array, which may be
    // null; memcmp requires valid pointers even for a length of zero.
    const std::size_t bytes = count * mxGetElementSize(a);
    if (bytes && std::memcmp(mxGetData(a), mxGetData(b), bytes) != 0)
        return ::testing::AssertionFailure() << "values differ";
    if (mxIsComplex(a) && bytes && std::memcmp(mxGetImagData(a), mxGetImagData(b), bytes) != 0)
        return ::testing::AssertionFailure() << "imaginary parts differ";
    return ::testing::AssertionSuccess();
}

// Comparing bytes is stricter than == for zeros, as 0.0 and -0.0 differ, and looser for NaN, as a
// NaN equals another with the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An expected output as the help shows it: class, size, values in stored order
// (for a sparse array its full expansion, plus the number of stored entries).
struct Expected {
    // The fields are filled by position in the helpers below, so their order matters. The values
    // must number m * n even for a sparse output, because matches takes its loop length from them.
    mxClassID cls;
    std::size_t m, n;
    std::vector<double> values;
    bool sparse = false;
    std::size_t stored = 0;
    // Empty means that a real output is expected; otherwise it needs as many entries as values.
    std::vector<double> imag = {};
};
Expected full(std::size_t m, std::size_t n, std::vector<double> v) { return {mxDOUBLE_CLASS, m, n, std::move(v)}; }
Expected number(double v) { return full(1, 1, {v}); }
// The size is read before the vector is moved from, because the items of a braced list are
// evaluated from left to right.
Expected indices(std::vector<double> v) { return {mxUINT32_CLASS, v.size(), 1, std::move(v)}; }
Expected sparse(std::size_t m, std::size_t n, std::size_t stored, std::vector<double> v, std::vector<double> im = {}) {
    Expected e{mxDOUBLE_CLASS, m, n, std::move(v), true, stored, std::move(im)};
    return e;
}

// Element k (stored order, full expansion) of an output, as a double.
double element(const mxArray* a, std::size_t k, bool imaginary) {
    // Offset k is split into row k % m and column k / m. In a 2-by-3 array, k = 4 gives row 0 of
    // column 2.
    if (mxIsSparse(a)) {
        const std::size_t m = mxGetM(a), i = k % m, j = k / m;
        const double* p = imaginary ? mxGetPi(a) : mxGetPr(a);
        // Column j's entries lie from Jc[j] up to but excluding Jc[j + 1], and the row is searched
        // for among them. A row that is not found is an implicit zero, returned as +0.0, so a
        // table value of -0.0 would not match it.
        for (mwIndex s = mxGetJc(a)[j]; s < mxGetJc(a)[j + 1]; ++s)
            if (mxGetIr(a)[s] == i) return p[s];
        return 0.0;
    }
    // A uint32 or logical converts to double without loss. Other classes fall through to the
    // double pointers, so a further non-double class in the table needs its own case here.
    switch (mxGetClassID(a)) {
    case mxUINT32_CLASS: return static_cast<const std::uint32_t*>(mxGetData(a))[k];
    case mxLOGICAL_CLASS: return mxGetLogicals(a)[k];
    default: return (imaginary ? mxGetPi(a) : mxGetPr(a))[k];
    }
}

::testing::AssertionResult matches(const mxArray* a, const Expected& e) {
    if (!a) return ::testing::AssertionFailure() << "output missing";
    // Agreement on size also protects the element loop below, which relies on the output having at
    // least as many elements as there are expected values.
    if (mxGetClassID(a) != e.cls || mxIsSparse(a) != e.sparse || mxGetM(a) != e.m || mxGetN(a) != e.n)
        return ::testing::AssertionFailure() << "class, sparsity or size differ from the help's "
                                             << e.m << "-by-" << e.n;
    // The expansion cannot tell a stored zero from an absent one, so the count is checked
    // separately. The dropsmall example on zeros(3, 2) expects 6 stored entries, although its
    // expansion is all zeros either way.
    if (e.sparse && mxGetJc(a)[e.n] != e.stored)
        return ::testing::AssertionFailure() << mxGetJc(a)[e.n] << " stored entries, the help says " << e.stored;
    if (mxIsComplex(a) != !e.imag.empty()) return ::testing::AssertionFailure() << "complexity differs";
    for (std::size_t k = 0; k < e.values.size(); ++k) {
        if (!sameBits(element(a, k, false), e.values[k]))
            return ::testing::AssertionFailure() << "element " << k << " is " << element(a, k, false)
                                                 << ", the help says " << e.values[k];
        if (!e.imag.empty() && !sameBits(element(a, k, true), e.imag[k]))
            return ::testing::AssertionFailure() << "imaginary part " << k << " differs";
    }
    return ::testing::AssertionSuccess();
}

struct Example {
    std::string module;
    std::string line;  // the help's example line
    int nlhs;
    // A function rather than a list of arrays, so that a test gets freshly built inputs whenever
    // it asks and owns them itself.
    std::function<std::vector<Array>()> inputs;
    std::vector<Expected> outputs;  // empty: only compared with the standalone build
};

Array W3() {  // W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
    std::vector<double> w(9, 0.0);
    w[0 + 2 * 3] = 1; w[1 + 2 * 3] = 2; w[2 + 0 * 3] = 3; w[2 + 1 * 3] = 4;
    return fullDouble(3, 3, w);
}
Array clusters() {  // {[1 2], 3}
    std::vector<Array> e;
    e.push_back(rowVector({1, 2}));
    e.push_back(scalar(3));
    return cell(1, 2, std::move(e));
}
// The pairs hold a zero-based column-major offset and a value. For n = 4, offset 12 is (1,4), 9 is
// (2,3) and 6 is (3,2), which is why the -8 at offset 6 lies below the diagonal and plays no part
// in the rukLeastUpper result.
Array square(std::size_t n, double fill, const std::vector<std::pair<std::size_t, double>>& at) {
    std::vector<double> v(n * n, fill);
    for (const auto& p : at) v[p.first] = p.second;
    return fullDouble(n, n, v);
}
// The arrays are moved into the vector one by one instead of being passed in an initializer list,
// which would copy them. The comma fold runs from left to right, so the vector keeps the order of
// the module's arguments.
template <class... A> std::vector<Array> args(A... a) {
    std::vector<Array> v;
    (v.push_back(std::move(a)), ...);
    return v;
}
// The column starts 0 2 4 6 give each column two entries. Column 1 takes rows 1 and 2 (zero-based)
// with the values 2 and 1, that is W(2,1) = 2 and W(3,1) = 1.
Array W3sparse() {  // sparse([0 2 1; 2 0 3; 1 3 0])
    return sparseDouble(3, 3, {0, 2, 4, 6}, {1, 2, 0, 2, 0, 1}, {2, 1, 2, 3, 1, 3});
}
// gridlinks([1 5], [0 4]): every pixel of a 1-by-5 image with every pixel.
Array fivePairIdx() {
    // The result is five blocks of 0 1 2 3 4, one for each pixel p, 25 zero-based indices in all.
    // The starts in fivePairStart have to match this block length of 5.
    std::vector<std::uint32_t> v;
    for (std::uint32_t p = 0; p < 5; ++p)
        for (std::uint32_t q = 0; q < 5; ++q) v.push_back(q);
    return uint32Column(v);
}
// One more start than there are pixels: the block of pixel p runs from entry p up to entry p + 1,
// so pixel 4 covers 20 to 24 and the final 25 closes it.
Array fivePairStart() { return uint32Column({0, 5, 10, 15, 20, 25}); }

std::vector<Example> examples() {
    return {
        {"zelLinkScore", "[total, AtoB, BtoA] = zelLinkScore(W, [1 2], 3)   % 16.25, 5.25, 11", 3,
         [] { return args(W3(), rowVector({1, 2}), scalar(3)); }, {number(16.25), number(5.25), number(11)}},
        {"zelOneWayScore", "s = zelOneWayScore(W, {[1 2], 3}, 1, 2)   % 5.25", 1,
         [] { return args(W3(), clusters(), scalar(1), scalar(2)); }, {number(5.25)}},
        {"zelOneWayScoreAll", "row = zelOneWayScoreAll(W, {[1 2], 3}, 2)   % [11, -1e10]", 1,
         [] { return args(W3(), clusters(), scalar(2)); }, {full(1, 2, {11, U})}},
        {"zelSeedGrid", "[linkTab, oneWayTab] = zelSeedGrid(W, {[1 2], 3}, true)", 2,
         [] { return args(W3(), clusters(), logical(1, 1, {1})); },
         {full(2, 2, {U, U, 16.25, U}), full(2, 2, {U, 11, 5.25, U})}},
        {"zelSeedGridNear", "[linkTab, oneWayTab] = zelSeedGridNear(W, {[1 2], 3}, 1)", 2,
         [] { return args(W3(), clusters(), scalar(1)); },
         {full(2, 2, {U, 16.25, 16.25, U}), full(2, 2, {U, 11, 5.25, U})}},
        {"rukLeastUpper", "[best, row, col] = rukLeastUpper(T, 4)   % -5, 2, 3: column 3 comes first", 3,
         [] { return args(square(4, 0, {{12, -5}, {9, -5}, {6, -8}}), scalar(4)); },
         {number(-5), number(2), number(3)}},
        {"rukLeastUpper", "[best, row, col] = rukLeastUpper(T, 1)   % 1e10, 1, 1: nothing to scan", 3,
         [] { return args(square(4, 0, {{12, -5}, {9, -5}, {6, -8}}), scalar(1)); },
         {number(1e10), number(1), number(1)}},
        {"rukLeastNear", "[best, a, b] = rukLeastNear(T, 4)          % -5, 1, 4", 3,
         [] { return args(square(4, 0, {{12, -5}, {3, -5}, {9, -5}, {6, -5}}), scalar(4)); },
         {number(-5), number(1), number(4)}},
        {"rukLeastNear", "[best, a, b] = rukLeastNear(B, 6, repmat((1:5)', 1, 6))   % -2, 1, 2", 3,
         [] {
             std::vector<double> near;
             for (int j = 0; j < 6; ++j)
                 for (int i = 1; i <= 5; ++i) near.push_back(i);
             return args(square(6, 1, {{5, -9}, {6, -2}}), scalar(6), fullDouble(5, 6, near));
         },
         {number(-2), number(1), number(2)}},
        {"rukLowestRanked", "[Y, P] = rukLowestRanked([3; 1; 2; 1], 3, 1)   % Y = [1; 1; 2], P = [2; 4; 3]", 2,
         [] { return args(columnVector({3, 1, 2, 1}), scalar(3), scalar(1)); },
         {full(3, 1, {1, 1, 2}), full(3, 1, {2, 4, 3})}},
        {"rukLowestRanked", "Y = rukLowestRanked([5 1 4; 2 6 0], 2, 2)      % [1 4; 0 2]", 1,
         [] { return args(fullDouble(2, 3, {5, 2, 1, 6, 4, 0}), scalar(2), scalar(2)); },
         {full(2, 2, {1, 0, 4, 2})}},
        {"linkseg_knn", "[IDX, D] = linkseg_knn(X, 2)   % IDX = [4 2; 1 4; 1 4; 1 2], D = [0 1; 1 1; 2 2; 0 1]", 2,
         [] { return args(fullDouble(4, 2, {0, 1, 0, 0, 0, 0, 2, 0}), scalar(2)); },
         {full(4, 2, {4, 1, 1, 1, 2, 4, 4, 2}), full(4, 2, {0, 1, 2, 0, 1, 1, 2, 1})}},
        {"dropsmall", "S = dropsmall([-3 1 2; 0.5 -4 0], 1.5)   % full(S): [-3 0 2; 0 -4 0]", 1,
         [] { return args(fullDouble(2, 3, {-3, 0.5, 1, -4, 2, 0}), scalar(1.5)); },
         {sparse(2, 3, 3, {-3, 0, 0, -4, 2, 0})}},
        {"dropsmall", "Z = dropsmall(zeros(3, 2), -1); nnz(Z)    % 6 stored zeros", 1,
         [] { return args(fullDouble(3, 2, std::vector<double>(6, 0.0)), scalar(-1)); },
         {sparse(3, 2, 6, std::vector<double>(6, 0.0))}},
        {"dropsmall", "C = dropsmall([3+4i, 1i], 4.9)            % keeps 3+4i (magnitude 5)", 1,
         [] { return args(fullDouble(1, 2, {3, 0}, {4, 1}), scalar(4.9)); },
         {sparse(1, 2, 1, {3, 0}, {4, 0})}},
        {"sidescale", "N = sidescale(W, f, f);                   % D^-1/2 * W * D^-1/2", 1,
         [] {
             std::vector<double> f = {1 / std::sqrt(3.0), 1 / std::sqrt(5.0), 1 / std::sqrt(4.0)};
             return args(W3sparse(), columnVector(f), columnVector(f));
         },
         {}},
        {"sidescale", "T = sidescale(W, [1 2 3], []);            % rows scaled by 1, 2, 3", 1,
         [] { return args(W3sparse(), rowVector({1, 2, 3}), fullDouble(0, 0, {})); },
         {sparse(3, 3, 6, {0, 4, 3, 2, 0, 9, 1, 6, 0})}},
        {"sidescale", "nnz(sidescale(W, [0 0 0], [])) == nnz(W)  % zeros stay stored: true", 1,
         [] { return args(W3sparse(), rowVector({0, 0, 0}), fullDouble(0, 0, {})); },
         {sparse(3, 3, 6, std::vector<double>(9, 0.0))}},
        {"mirrormatvec", "y = mirrormatvec([1; 1], L)      % [3; 4], L = sparse([2 0; 1 3])", 1,
         [] { return args(columnVector({1, 1}), sparseDouble(2, 2, {0, 2, 3}, {0, 1, 1}, {2, 1, 3})); },
         {full(2, 1, {3, 4})}},
        {"gridlinks", "[pairIdx, pairStart] = gridlinks([2 3], [0 1]);   % pairStart' 0 2 4 7 10 12 14", 2,
         [] { return args(rowVector({2, 3}), rowVector({0, 1})); },
         {indices({0, 2, 1, 3, 0, 2, 4, 1, 3, 5, 2, 4, 3, 5}), indices({0, 2, 4, 7, 10, 12, 14})}},
        {"edgecrossweight",
         "W = edgecrossweight([1 2 3 4 5], [0 0 1 1 0], pairIdx, pairStart, 2);  % W(:,1)' 1 1 exp(-25/32) exp(-25/32) exp(-81/32)",
         1, [] { return args(rowVector({1, 2, 3, 4, 5}), rowVector({0, 0, 1, 1, 0}), fivePairIdx(), fivePairStart(), scalar(2)); },
         {}},
        {"edgecrossweight", "the same without sigma: derives it and prints it", 1,
         [] { return args(rowVector({1, 2, 3, 4, 5}), rowVector({0, 0, 1, 1, 0}), fivePairIdx(), fivePairStart()); },
         {}},
        {"regiontree", "[segments, regions, merges] = regiontree(img(:), [3 12], 3, 0, 4);  % segments(1, :) 1 1 1 1 2 2 2 2 3 3 3 3",
         1,
         [] {
             std::vector<double> img;
             for (int c = 0; c < 12; ++c)
                 for (int r = 0; r < 3; ++r) img.push_back(c < 4 ? 0.0 : c < 8 ? 0.2 : 1.0);
             return args(columnVector(img), rowVector({3, 12}), scalar(3), scalar(0), scalar(4));
         },
         {full(3, 12, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3})}},
        {"linewise_apply", "Y = linewise_apply(X, [10 20], [100; 200], 1)   % [111 122; 213 224]", 1,
         [] { return args(fullDouble(2, 2, {1, 3, 2, 4}), rowVector({10, 20}), columnVector({100, 200}), scalar(1)); },
         {full(2, 2, {111, 213, 122, 224})}},
        {"linewise_apply", "Z = linewise_apply(X, [10 20], [1; 2], 2)       % [10 40; 60 160]", 1,
         [] { return args(fullDouble(2, 2, {1, 3, 2, 4}), rowVector({10, 20}), columnVector({1, 2}), scalar(2)); },
         {full(2, 2, {10, 60, 40, 160})}},
        {"linewise_apply", "O = linewise_apply(X, [10 20], [1; 2], 0)       % zeros(2)", 1,
         [] { return args(fullDouble(2, 2, {1, 3, 2, 4}), rowVector({10, 20}), columnVector({1, 2}), scalar(0)); },
         {full(2, 2, {0, 0, 0, 0})}},
        {"peaktotal", "C = peaktotal(A, B)          % [8 7; 7 8]", 1,
         [] { return args(fullDouble(2, 2, {1, 2, 5, 0}), fullDouble(2, 2, {3, 4, 1, 6})); },
         {full(2, 2, {8, 7, 7, 8})}},
        {"peaktotal", "peaktotal(NaN, 4)            % 4: a NaN in A is passed over", 1,
         [] { return args(scalar(std::nan("")), scalar(4)); }, {number(4)}},
        {"peaktotalhalf", "C = peaktotalhalf(A, B)                      % [0 7; 0 0]", 1,
         [] { return args(fullDouble(2, 2, {1, 2, 5, 0}), fullDouble(2, 2, {3, 4, 1, 6})); },
         {full(2, 2, {0, 0, 7, 0})}},
        {"peaktotalhalf", "D(1, 2) == (1 - 1e-9) + 2                    % true: the near-tie went to B", 1,
         [] { return args(fullDouble(2, 2, {1, 0, 2, 0}), fullDouble(2, 2, {0, 0, 1 - 1e-9, 1})); },
         {full(2, 2, {0, 0, (1 - 1e-9) + 2, 0})}},
    };
}

std::vector<std::string> listedModules() {
    // A file that cannot be opened gives no lines and thus an empty list, which the coverage test
    // reports as a failure.
    std::ifstream in(env("LINKSEG_MODULE_LIST"));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find returns npos and substr keeps the whole line. A blank line or one
        // that is all comment leaves no word to extract and is skipped below.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string path;
        // The text up to the first slash is dropped, so "dir/name" gives "name". With no slash,
        // npos + 1 wraps round to 0 and the whole word is kept.
        if (words >> path) names.push_back(path.substr(path.find('/') + 1));
    }
    return names;
}

std::string matlabModule(const std::string& name) { return env("LINKSEG_MATLAB_MODULE_DIR") + "/" + name + ".mexa64"; }

// The pointers are borrowed: the vector of arrays must stay alive until the call that uses them
// has returned.
std::vector<const mxArray*> views(const std::vector<Array>& in) {
    std::vector<const mxArray*> v;
    for (const Array& a : in) v.push_back(a.get());
    return v;
}

// The same call through both builds ends the same way, bit for bit.
void expectSameCall(const Module& matlab, const Module& standalone, int nlhs, const std::vector<Array>& in,
                    const Faults& faults, const std::string& what) {
    // Both builds receive the very same arrays, one after the other. A module that wrote to its
    // inputs would disturb the second call as well, which is one reason modifiedInputs is checked
    // below.
    CallResult got = matlab.call(nlhs, views(in), faults);
    CallResult want = standalone.call(nlhs, views(in), faults);
    EXPECT_EQ(got.ok, want.ok) << what << ": " << got.message;
    EXPECT_FALSE(got.escapedException) << what;
    EXPECT_EQ(got.message, want.message) << what;
    EXPECT_EQ(got.id, want.id) << what;
    EXPECT_EQ(got.printed, want.printed) << what;
    // The number of arrays created and the calls made are compared too, so a build that reaches
    // equal outputs by a different sequence of host requests is still noticed.
    EXPECT_EQ(got.arraysCreated, want.arraysCreated) << what;
    EXPECT_EQ(got.calls, want.calls) << what;
    EXPECT_EQ(got.arraysLeftOver, 0u) << what;
    EXPECT_EQ(got.callocsLeftOver, 0u) << what;
    EXPECT_FALSE(got.wroteBeyondSlots) << what;
    EXPECT_FALSE(got.modifiedInputs) << what;
    // This has to stop the function, because the loop indexes both results with the count from the
    // first. ASSERT returns from this helper alone, so the calling test goes on to its next
    // comparison.
    ASSERT_EQ(got.outputs.size(), want.outputs.size()) << what;
    for (std::size_t k = 0; k < got.outputs.size(); ++k)
        EXPECT_TRUE(sameArray(got.out(k), want.out(k))) << what << ", output " << k + 1;
}

class MatlabModules : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the test framework skip the test body, so no module is
        // looked for under a path that lacks its folder.
        ASSERT_FALSE(env("LINKSEG_MATLAB_MODULE_DIR").empty()) << "LINKSEG_MATLAB_MODULE_DIR is not set";
        // rukFindKcCluster for the examples' two clusters and Kc = 1: each cluster's
        // one near cluster is the other one.
        registerFunction("rukFindKcCluster", [](int, mxArray* plhs[], int, mxArray* prhs[]) {
            const std::size_t n = mxGetM(prhs[0]);
            plhs[0] = mxCreateLogicalMatrix(n, n);
            // In an n-by-n column-major matrix the diagonal lies at multiples of n + 1. For n = 2,
            // offsets 0 and 3 become false and 1 and 2 true, giving [0 1; 1 0].
            for (std::size_t k = 0; k < n * n; ++k) mxGetLogicals(plhs[0])[k] = k % (n + 1) != 0;
            return 0;
        });
    }
    // The registration outlives a single test unless it is cleared, and another fixture may want a
    // different function under the same name.
    void TearDown() override { clearFunctions(); }
};

}  // namespace

TEST_F(MatlabModules, EveryListedModuleAnswersItsValidCallsAsTheStandaloneBuild) {
    const std::vector<std::string> listed = listedModules();
    ASSERT_FALSE(listed.empty()) << "no modules in LINKSEG_MODULE_LIST=" << env("LINKSEG_MODULE_LIST");
    for (const std::string& name : listed) {
        const std::vector<support::ValidCall> calls = support::validCalls(name);
        EXPECT_FALSE(calls.empty()) << name << " has no valid call";
        Module matlab(matlabModule(name));
        Module standalone(name);
        for (const support::ValidCall& c : calls)
            if (c.repeatable) expectSameCall(matlab, standalone, c.nlhs, c.inputs, Faults(), name + ", a valid call");
    }
}

// The worked examples here are of the modules the list names.
TEST_F(MatlabModules, EveryWorkedExampleIsOfAListedModule) {
    const std::vector<std::string> listed = listedModules();
    for (const Example& e : examples())
        EXPECT_NE(std::find(listed.begin(), listed.end(), e.module), listed.end()) << e.module;
}

TEST_F(MatlabModules, EachReturnsTheWorkedExampleOfItsHelp) {
    for (const Example& e : examples()) {
        SCOPED_TRACE(e.module + ": " + e.line);
        Module m(matlabModule(e.module));
        // Kept in a local because views passes on bare pointers, which must remain valid during
        // the call.
        const std::vector<Array> in = e.inputs();
        CallResult r = m.call(e.nlhs, views(in));
        ASSERT_TRUE(r.ok) << r.message;
        // The loop follows the expected outputs, so an example without any, such as the first
        // sidescale one, is required here just to succeed.
        for (std::size_t k = 0; k < e.outputs.size(); ++k)
            EXPECT_TRUE(matches(r.out(k), e.outputs[k])) << "output " << k + 1;
    }
}

TEST_F(MatlabModules, EdgeCrossWeightGivesTheHelpsFirstColumn) {
    // The help shows only the first column: W(:, 1)' = 1 1 exp(-25/32) exp(-25/32)
    // exp(-81/32), each the double nearest to its expression.
    Module m(matlabModule("edgecrossweight"));
    const std::vector<Array> in =
        args(rowVector({1, 2, 3, 4, 5}), rowVector({0, 0, 1, 1, 0}), fivePairIdx(), fivePairStart(), scalar(2));
    CallResult r = m.call(1, views(in));
    ASSERT_TRUE(r.ok) << r.message;
    const double want[5] = {1, 1, std::exp(-25.0 / 32), std::exp(-25.0 / 32), std::exp(-81.0 / 32)};
    // The first five elements in stored order are the first column of a five-row result. A
    // mismatch prints the difference, since two doubles one bit apart would look the same at the
    // default print precision.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(sameBits(element(r.out(0), i, false), want[i])) << "row " << i + 1 << ": " << element(r.out(0), i, false) - want[i];
}

TEST_F(MatlabModules, EveryCallEndsAsInTheStandaloneBuild) {
    for (const Example& e : examples()) {
        SCOPED_TRACE(e.module + ": " + e.line);
        // The path with its extension selects the MATLAB build, while the bare name selects the
        // standalone one. Both are loaded at the same time and reused for the three comparisons,
        // so a call that ended in an error is followed by another on the same loaded module.
        Module matlab(matlabModule(e.module));
        Module standalone(e.module);
        expectSameCall(matlab, standalone, e.nlhs, e.inputs(), Faults(), "the example");
        Faults noOutput;
        // Creation 1 is the earliest that can fail, so an example with several outputs stops
        // before any of them has been made. The inputs are built anew for this round.
        noOutput.failArrayCreation = 1;
        expectSameCall(matlab, standalone, e.nlhs, e.inputs(), noOutput, "the example, first creation failing");
        // The empty list gives a call with nrhs 0, which has to end in the same message and
        // identifier in both builds.
        expectSameCall(matlab, standalone, 1, {}, Faults(), "no inputs");
    }
}
