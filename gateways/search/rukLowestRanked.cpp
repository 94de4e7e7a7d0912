// SPDX-License-Identifier: BSD-3-Clause
// rukLowestRanked -- the k lowest entries of every column or every row of a
// matrix, in ascending order, and optionally their one-based positions.
//
//   Y = rukLowestRanked(X, k, d)
//   [Y, P] = rukLowestRanked(X, k, d)
//
//   X   M-by-N full numeric matrix (other classes are converted to double; of a
//       complex matrix the real parts are ranked)
//   k   rank, a numeric scalar: plus 0.5, truncated; 1 <= k <= M (d = 1) or N (d = 2)
//   d   1 ranks each column, 2 each row (plus 0.5, truncated)
//   Y   k-by-N (d = 1) or M-by-k (d = 2) double: each line's k lowest entries,
//       ascending, NaN after every number
//   P   same shape: the one-based positions of those entries in their line; equal
//       values come in the order of their positions
#include "host/gateway.h"
#include "search/lowestranked.h"

#include <cstddef>
#include <cstdint>
#include <utility>

using namespace linkseg;

namespace {
enum { IN_X = 0, IN_K, IN_D, IN_END };
enum { OUT_Y = 0, OUT_P, OUT_END };

bool isScalar(const mxArray* a) {
    return mxIsNumeric(a) && mxGetNumberOfDimensions(a) <= 2 && mxGetM(a) == 1 && mxGetN(a) == 1;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("rukLowestRanked", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, IN_END, "Arguments should be the matrix of columns and the rank of the desired element.");
        const mxArray* X = prhs[IN_X];
        if (!mxIsNumeric(X)) g.fail("notNumeric", "First argument must be a numeric matrix.");
        if (!isScalar(prhs[IN_K])) g.fail("notScalar", "Second argument must be a scalar.");
        if (!isScalar(prhs[IN_D])) g.fail("notScalar", "Third argument must be a scalar.");

        const std::int32_t M = g.narrow(mxGetM(X), "First argument");
        const std::int32_t N = g.narrow(mxGetN(X), "First argument");
        // NaN converts to kNaNWide, below every rank and every dimension.
        const std::int64_t k = g.roundedCount(prhs[IN_K]);
        const std::int64_t d = g.roundedCount(prhs[IN_D]);
        if (k < 1 || (d == 1 && k > M) || (d == 2 && k > N)) g.fail("rankOutOfRange", "Rank is out of the range.");
        if (d != 1 && d != 2) g.fail("badDim", "Dim should be 1 or 2.");
        // The output count reads no data, so it is tested before the size check the
        // outputs' creation needs.
        g.requireOutputsAtMost(nlhs, OUT_END, "too many output!");
        const std::int64_t lines = d == 1 ? N : M;
        if (k * lines > 2147483647)
            g.fail("tooLarge", "Output is too large: the rank times the number of lines must stay below 2^31");
        if (mxIsSparse(X)) g.fail("sparse", "First argument must be a full numeric matrix.");

        // Of a class other than double, X is converted once into scratch memory.
        const RealAsDouble data(g, X, "Out of memory: cannot convert the first argument to double");
        const double* x = data.get();

        const std::int32_t k32 = static_cast<std::int32_t>(k);
        const std::size_t rows = d == 1 ? static_cast<std::size_t>(k) : static_cast<std::size_t>(M);
        const std::size_t cols = d == 1 ? static_cast<std::size_t>(N) : static_cast<std::size_t>(k);
        Output Y = g.newDoubleUnfilled(rows, cols);
        Output P = nlhs == OUT_END ? g.newDoubleUnfilled(rows, cols) : Output();

        selectLowest(x, Y.pr(), P.get() ? P.pr() : nullptr, k32, M, N, d == 2);
        out.put(OUT_Y, std::move(Y));
        out.put(OUT_P, std::move(P));
    });
}
