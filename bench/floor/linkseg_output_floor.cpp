// SPDX-License-Identifier: BSD-3-Clause
// linkseg_output_floor -- the host's floor for a module's result: creates an
// output of the given kind and size and returns it unwritten. Built for the
// benchmarks only; a module's time over this floor is what the module adds.
//
//   Y = linkseg_output_floor(kind, m, n)       kind 1 zero-filled double,
//                                              2 unfilled double, 3 unfilled uint32
//   Y = linkseg_output_floor(4, m, n, nzmax)   sparse double of that capacity
#include "host/gateway.h"

#include <utility>

using namespace linkseg;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("linkseg_output_floor", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputsAtLeast(nrhs, 3, "kind, m and n are needed");
        const int kind = static_cast<int>(g.scalar(prhs[0], "kind"));
        const std::size_t m = static_cast<std::size_t>(g.scalar(prhs[1], "m"));
        const std::size_t n = static_cast<std::size_t>(g.scalar(prhs[2], "n"));
        Output y;
        if (kind == 1) y = g.newDouble(m, n);
        else if (kind == 2) y = g.newDoubleUnfilled(m, n);
        else if (kind == 3) y = g.newUint32Unfilled(m, n);
        else if (nrhs > 3) y = g.newSparse(m, n, static_cast<std::size_t>(g.scalar(prhs[3], "nzmax")), false);
        else g.fail("badKind", "kind must be 1, 2, 3, or 4 with a capacity");
        out.put(0, std::move(y));
    });
}
