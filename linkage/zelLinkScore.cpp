// zelLinkScore -- link score between two clusters of a weighted graph.
//
//   [total, AtoB, BtoA] = zelLinkScore(graphW, A, B)
//
//   graphW  n-by-n full double weight matrix (its real part is read)
//   A, B    one-based vertex numbers of the two clusters, double, any shape
//   total   AtoB + BtoA
//   AtoB    D(A -> B) / numel(A)^2
//   BtoA    D(B -> A) / numel(B)^2
#include "host/gateway.h"
#include "linkage/linkage_gateway.h"
#include "linkage/linkscore.h"

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_A, IN_B, IN_END };
enum { OUT_TOTAL = 0, OUT_ATOB, OUT_BTOA, OUT_END };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const Gateway g("zelLinkScore");
    touchComplexInputs(nrhs, prhs);
    // The shape check reads only graphW, so it runs before the count of the others.
    if (nrhs > IN_GRAPHW) requireSquare(g, prhs[IN_GRAPHW]);
    g.requireInputsAtLeast(nrhs, IN_END, "Three inputs are needed: graphW, A and B");
    const FullMatrix W = g.fullMatrix(prhs[IN_GRAPHW], "graphW");
    const MemberVector A = g.memberVector(prhs[IN_A], W.n, "member vector A");
    const MemberVector B = g.memberVector(prhs[IN_B], W.n, "member vector B");
    g.requireOutputsAtMost(nlhs, OUT_END);

    plhs[OUT_TOTAL] = g.newDouble(1, 1);
    mxArray* atob = wantsOutput(nlhs, OUT_ATOB) ? g.newDouble(1, 1) : nullptr;
    mxArray* btoa = wantsOutput(nlhs, OUT_BTOA) ? g.newDouble(1, 1) : nullptr;

    double parts[2];
    mxGetPr(plhs[OUT_TOTAL])[0] = scorePairLink(W.pr, W.n, A.members, A.count, B.members, B.count, 1, parts);
    if (atob) { mxGetPr(atob)[0] = parts[0]; plhs[OUT_ATOB] = atob; }
    if (btoa) { mxGetPr(btoa)[0] = parts[1]; plhs[OUT_BTOA] = btoa; }
}
