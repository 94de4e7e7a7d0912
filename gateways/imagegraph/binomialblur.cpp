// binomialblur -- the 5-tap binomial blur of a matrix, the border repeated outwards.
// SPDX-License-Identifier: BSD-3-Clause
//
//   B = binomialblur(A)
//
//   A   NR-by-NC full real double matrix, at least 1-by-1
//   B   NR-by-NC double: [1 4 6 4 1]/16 down the columns and along the rows,
//       each mirrored pair of taps added first, the mean of the two orders of
//       the passes (see imagegraph/binomialblur.h)
#include "host/gateway.h"
#include "imagegraph/binomialblur.h"

#include <cstddef>
#include <utility>

using namespace linkseg;

namespace {
enum { IN_A = 0, IN_END };
enum { OUT_B = 0, OUT_END };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("binomialblur", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, IN_END, "One input is needed: A");
        g.requireOutputsAtMost(nlhs, OUT_END);
        const FullMatrix a = g.fullMatrix(prhs[IN_A], "A");
        if (mxGetNumberOfDimensions(prhs[IN_A]) != 2) g.fail("notMatrix", "A must be a matrix (two dimensions)");
        if (a.pi) g.fail("notReal", "A must be real");
        g.requireNonEmpty(prhs[IN_A], "A");
        g.requireProductFits(a.m, a.n, "A is too large: it must hold fewer than 2^31 elements");

        Output b = g.newDoubleUnfilled(static_cast<std::size_t>(a.m), static_cast<std::size_t>(a.n));
        binomialBlur(a.pr, a.m, a.n, b.pr());
        out.put(OUT_B, std::move(b));
    });
}
