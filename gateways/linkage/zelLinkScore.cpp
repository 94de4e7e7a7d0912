// SPDX-License-Identifier: BSD-3-Clause
// zelLinkScore -- link score between two clusters of a weighted graph.
//
//   [total, AtoB, BtoA] = zelLinkScore(graphW, A, B)
//
//   graphW  n-by-n double weight matrix, full or sparse (its real part is read)
//   A, B    one-based vertex numbers of the two clusters, double, any shape
//   total   AtoB + BtoA
//   AtoB    D(A -> B) / numel(A)^2
//   BtoA    D(B -> A) / numel(B)^2
#include "host/gateway.h"
#include "gateways/linkage/linkage_gateway.h"

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_A, IN_B, IN_END };
enum { OUT_TOTAL = 0, OUT_ATOB, OUT_BTOA, OUT_END };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("zelLinkScore", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        // The shape check reads only graphW, so it runs before the count of the others.
        if (nrhs > IN_GRAPHW) g.requireSquare(prhs[IN_GRAPHW], kGraphNotSquare);
        g.requireInputsAtLeast(nrhs, IN_END, "Three inputs are needed: graphW, A and B");
        const PairInputs in(g, prhs[IN_GRAPHW], prhs[IN_A], prhs[IN_B]);
        g.requireOutputsAtMost(nlhs, OUT_END);

        Output total = g.newDoubleUnfilled(1, 1);
        Output atob = out.wanted(OUT_ATOB) ? g.newDoubleUnfilled(1, 1) : Output();
        Output btoa = out.wanted(OUT_BTOA) ? g.newDoubleUnfilled(1, 1) : Output();
        double parts[2];
        total.pr()[0] = pairLink(in.W, in.A, in.B, in.work, parts);
        if (atob.get()) atob.pr()[0] = parts[0];
        if (btoa.get()) btoa.pr()[0] = parts[1];
        out.put(OUT_TOTAL, std::move(total));
        out.put(OUT_ATOB, std::move(atob));
        out.put(OUT_BTOA, std::move(btoa));
    });
}
