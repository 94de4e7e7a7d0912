// SPDX-License-Identifier: BSD-3-Clause
// linewise_apply -- a matrix combined with a row vector and a column vector.
//
//   Y = linewise_apply(X, vrow, vcol, opcode)
//
//   X       m-by-n full double matrix (its real part is read)
//   vrow    1-by-n full double row vector: entry i belongs to column i of X
//   vcol    m-by-1 full double column vector: entry j belongs to row j of X
//   opcode  numeric scalar, truncated toward zero: 1 adds, 2 multiplies,
//           any other value (NaN, +-Inf included) gives the zero matrix
//   Y       m-by-n double: (vrow(i) op X(j,i)) op vcol(j)
//
// The same source is the 64-bit module and the 32-bit x86 one; the 32-bit build is
// compiled for SSE2 arithmetic, so both round every operation to a double and agree
// bit for bit.
#include "host/gateway.h"
#include "elementwise/rowcol.h"

#include <cstdint>
#include <utility>

using namespace linkseg;

namespace {
enum { IN_X = 0, IN_VROW, IN_VCOL, IN_OPCODE, IN_END };
enum { OUT_Y = 0, OUT_END };

// The operation code as the truncated value decides it, without converting a NaN,
// an infinity or a huge value to an int.
enum class Op { Add, Multiply, None };
Op opFromCode(double code) {
    const std::int64_t t = truncateWide(code);
    if (t == 1) return Op::Add;
    if (t == 2) return Op::Multiply;
    return Op::None;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("linewise_apply", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireOutputsAtMost(nlhs, OUT_END, "The number of outputs should not be larger than 1\n");
        g.requireInputs(nrhs, IN_END, "The number of inputs should be 4: X, vrow, vcol, opcode\n");

        const mxArray* X = prhs[IN_X];
        const mxArray* vrow = prhs[IN_VROW];
        const mxArray* vcol = prhs[IN_VCOL];
        if (mxGetM(vrow) != 1 || mxGetN(vrow) != mxGetN(X))
            g.fail("badRowVector", "The size of the row vector is illegal, it should be 1 x n.\n");
        if (mxGetM(vcol) != mxGetM(X) || mxGetN(vcol) != 1)
            g.fail("badColumnVector", "The size of the column vector is illegal, it should be m x 1.\n");

        // Data are read only as doubles; other classes are refused rather than reinterpreted.
        const FullMatrix x = g.fullMatrix(X, "X");
        const FullMatrix r = g.fullMatrix(vrow, "vrow");
        const FullMatrix c = g.fullMatrix(vcol, "vcol");
        g.requireProductFits(x.m, x.n, "X is too large: m*n must stay below 2^31\n");
        const Op op = opFromCode(g.scalar(prhs[IN_OPCODE], "opcode"));  // exact for every numeric class

        // Other codes return zeros; the two operators write every element.
        Output y = op == Op::None ? g.newDouble(mxGetM(X), mxGetN(X)) : g.newDoubleUnfilled(mxGetM(X), mxGetN(X));
        if (op == Op::Add) addRowCol(x.pr, r.pr, c.pr, y.pr(), x.m, x.n);
        else if (op == Op::Multiply) multiplyRowCol(x.pr, r.pr, c.pr, y.pr(), x.m, x.n);
        out.put(OUT_Y, std::move(y));
    });
}
