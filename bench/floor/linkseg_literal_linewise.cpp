// SPDX-License-Identifier: BSD-3-Clause
// linkseg_literal_linewise -- the addition of linewise_apply as the plain loops a
// user would write in a MEX file: a zero-filled result, then one element at a
// time. Built for the benchmarks only, to compare the module with it.
//
//   Y = linkseg_literal_linewise(X, vrow, vcol)
#include "host/gateway.h"

#include <utility>

using namespace linkseg;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("linkseg_literal_linewise", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, 3, "X, vrow and vcol are needed");
        const FullMatrix X = g.fullMatrix(prhs[0], "X");
        const FullMatrix r = g.fullMatrix(prhs[1], "vrow");
        const FullMatrix c = g.fullMatrix(prhs[2], "vcol");
        if (r.m * r.n != X.n || c.m * c.n != X.m) g.fail("badShape", "vrow and vcol must match X");
        Output y = g.newDouble(static_cast<std::size_t>(X.m), static_cast<std::size_t>(X.n));
        double* Y = y.pr();
        for (std::int32_t i = 0; i < X.n; ++i)
            for (std::int32_t j = 0; j < X.m; ++j) {
                const std::size_t k = static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * X.m;
                Y[k] = (r.pr[i] + X.pr[k]) + c.pr[j];
            }
        out.put(0, std::move(y));
    });
}
