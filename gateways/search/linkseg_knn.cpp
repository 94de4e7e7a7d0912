// linkseg_knn -- the exact k nearest neighbours of every row of a point matrix.
// SPDX-License-Identifier: BSD-3-Clause
//
//   [IDX, D] = linkseg_knn(X, k, name, value, ...)
//
//   X    n-by-d full real double matrix, finite, one point a row
//   k    one real number, whole and within 1 ... n-1
//   IDX  n-by-k double: the one-based row numbers of the k nearest neighbours
//        of point i, nearest first; equal distances by the lower row number;
//        point i itself is never listed (its duplicates are)
//   D    n-by-k double: their Euclidean distances, the correctly rounded square
//        roots of the squared distances summed in coordinate order
//   options (names in any case, a unique prefix accepted):
//     'squared'  true: D holds the squared distances themselves
//     'metric'   'euclidean' (default) or 'cosine': the rows scaled to unit
//                length first (see knn.h), then the same search
//     'verbose'  true: a progress line while the search runs longer than 5 s
//                (host/progress.h)
//
// Checks, in order: input count; output count; X a full real double matrix of two
// dimensions with finite values; k one real number, whole and within 1 ... n-1;
// the options (pairs, names, values); for the cosine, no row of zeros.
// Nothing is created before they pass. The search runs on the threads
// core/threads.h allows (LINKSEG_THREADS); the result is the same for any count.
#include "host/gateway.h"
#include "host/progress.h"
#include "search/knn.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

using namespace linkseg;

namespace {
enum { IN_X = 0, IN_K, IN_OPTIONS };
enum { OUT_IDX = 0, OUT_D, OUT_END };

const char* const kOptions[] = {"squared", "metric", "verbose"};
enum { OPT_SQUARED = 0, OPT_METRIC, OPT_VERBOSE, OPT_END };

// A char row vector's text (lower case unless told otherwise; characters beyond
// ASCII as '?'); false for anything else.
bool lowerText(const mxArray* a, std::string& text, bool lower = true) {
    if (!mxIsChar(a) || mxGetNumberOfDimensions(a) != 2 || mxGetM(a) != 1) return false;
    const mxChar* c = static_cast<const mxChar*>(mxGetData(a));
    text.clear();
    for (std::size_t i = 0; i < mxGetN(a); ++i) {
        const unsigned v = static_cast<unsigned>(c[i]);
        const int ch = v < 128 ? static_cast<int>(v) : '?';
        text += static_cast<char>(lower ? std::tolower(ch) : ch);
    }
    return true;
}

// The option a name stands for: the exact name, or the one it is a prefix of.
int optionOf(const std::string& name) {
    int found = -1;
    for (int o = 0; o < OPT_END; ++o) {
        const std::string full = kOptions[o];
        if (name == full) return o;
        if (!name.empty() && full.compare(0, name.size(), name) == 0) found = o;  // the names share no prefix
    }
    return found;
}

struct Options {
    bool squared = false;
    bool cosine = false;
    bool verbose = false;
};

// A flag option's value: one logical or real number, 0 or 1.
bool flagValue(const Gateway& g, const mxArray* v, const char* message) {
    const bool ok = (mxIsLogical(v) || (mxIsNumeric(v) && !mxIsComplex(v))) && !mxIsSparse(v) &&
                    mxGetNumberOfElements(v) == 1;
    const double x = ok ? mxGetScalar(v) : -1;
    if (!(x == 0 || x == 1)) g.fail("badOption", message);
    return x == 1;
}

Options readOptions(const Gateway& g, int nrhs, const mxArray* prhs[]) {
    Options o;
    if ((nrhs - IN_OPTIONS) % 2 != 0) g.fail("badOption", "options come as name, value pairs");
    for (int a = IN_OPTIONS; a < nrhs; a += 2) {
        std::string name, text;
        if (!lowerText(prhs[a], name)) g.fail("badOption", "options come as name, value pairs");
        const mxArray* v = prhs[a + 1];
        switch (optionOf(name)) {
        case OPT_SQUARED: o.squared = flagValue(g, v, "squared must be true or false"); break;
        case OPT_VERBOSE: o.verbose = flagValue(g, v, "verbose must be true or false"); break;
        case OPT_METRIC:
            if (!lowerText(v, text) || (text != "euclidean" && text != "cosine"))
                g.fail("badOption", "metric must be 'euclidean' or 'cosine'");
            o.cosine = text == "cosine";
            break;
        default: {
            lowerText(prhs[a], text, false);
            const std::string m = "unknown option '" + text + "'; the options are: squared, metric, verbose";
            g.fail("unknownOption", m.c_str());
        }
        }
    }
    return o;
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("linkseg_knn", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputsAtLeast(nrhs, IN_OPTIONS, "At least two inputs are needed: X and k, then any options");
        g.requireOutputsAtMost(nlhs, OUT_END);
        const mxArray* x = prhs[IN_X];
        if (!mxIsDouble(x) || mxIsSparse(x) || mxIsComplex(x) || mxGetNumberOfDimensions(x) != 2)
            g.fail("badX", "X must be a full real double n-by-d matrix");
        const FullMatrix X{mxGetPr(x), nullptr, g.narrow(mxGetM(x), "X"), g.narrow(mxGetN(x), "X")};
        const std::size_t count = static_cast<std::size_t>(X.m) * static_cast<std::size_t>(X.n);
        for (std::size_t e = 0; e < count; ++e)
            if (!std::isfinite(X.pr[e])) g.fail("notFinite", "X must hold finite values only (no NaN or Inf)");
        // Neighbours need at least two points: said as a fault of X, before k.
        if (X.m < 2) g.fail("tooFewPoints", "X must have at least 2 rows (points)");
        const double kv = g.realScalar(prhs[IN_K], "k");
        if (!(kv == std::floor(kv)) || kv < 1 || kv > static_cast<double>(X.m) - 1) {
            const std::string m = "k must be a whole number within 1 ... n-1 = " + std::to_string(X.m - 1);
            g.fail("badK", m.c_str());
        }
        const std::int32_t k = static_cast<std::int32_t>(kv);
        const Options opt = readOptions(g, nrhs, prhs);
        if (opt.cosine) {
            const std::int32_t zero = firstZeroRow(X.pr, X.m, X.n);
            if (zero >= 0) {
                const std::string m = "with metric 'cosine' every row of X needs a direction: row " +
                                      std::to_string(zero + 1) + " is all zeros";
                g.fail("zeroRow", m.c_str());
            }
        }

        const KnnMethod method = KnnMethod::Auto;
        const HostScratch<unsigned char> scratch(g, knnScratchBytes(X.m, X.n, k, method));
        const HostScratch<double> unit(g, opt.cosine ? count : 0);
        const std::size_t rows = static_cast<std::size_t>(X.m), cols = static_cast<std::size_t>(k);
        Output IDX = g.newDoubleUnfilled(rows, cols);
        Output D = out.wanted(OUT_D) ? g.newDoubleUnfilled(rows, cols) : Output();
        const ProgressReport report(g, opt.verbose);
        if (opt.cosine) scaleRowsToUnitLength(X.pr, X.m, X.n, unit.get());
        findNearestNeighbours(opt.cosine ? unit.get() : X.pr, X.m, X.n, k, method, D.get() ? D.pr() : nullptr,
                              IDX.pr(), scratch.get(), 0, opt.squared ? KnnDistances::Squared : KnnDistances::Euclidean);
        out.put(OUT_IDX, std::move(IDX));
        out.put(OUT_D, std::move(D));
    });
}
