// SPDX-License-Identifier: BSD-3-Clause
// summax_gateway.h -- the checks peaktotal and peaktotalhalf share: exactly two
// inputs, both n-by-n full double matrices, in the order their messages are
// documented; then at most one output.
#ifndef LINKSEG_SUMMAX_GATEWAY_H
#define LINKSEG_SUMMAX_GATEWAY_H

#include "host/gateway.h"

namespace linkseg {

// The one output of both modules.
enum SumMaxOutput { OUT_C = 0, OUT_END };

struct SquarePair {
    FullMatrix A;
    FullMatrix B;
    std::int32_t n;
};

inline SquarePair squarePair(const Gateway& g, int nlhs, int nrhs, const mxArray* prhs[]) {
    enum { IN_A = 0, IN_B, IN_END };
    g.requireInputs(nrhs, IN_END, "There should be 2 inputs to call this function!\n");
    const mxArray* A = prhs[IN_A];
    const mxArray* B = prhs[IN_B];
    const std::size_t n = mxGetM(A);
    if (mxGetN(A) != n) g.fail("notSquare", "Input matrixes are not square matrix!\n");
    if (mxGetM(B) != n) g.fail("sizeMismatch", "Dimension of the 2 input matrixes are not equal!\n");
    // n columns of B are read, so B must have exactly n of them.
    if (mxGetN(B) != n) g.fail("notSquare", "Input matrixes are not square matrix!\n");
    SquarePair p;
    p.A = g.fullMatrix(A, "A");
    p.B = g.fullMatrix(B, "B");
    p.n = p.A.m;
    g.requireProductFits(p.n, p.n, "Input matrixes are too large: n*n must stay below 2^31\n");
    g.requireOutputsAtMost(nlhs, OUT_END);
    return p;
}

}  // namespace linkseg

#endif
