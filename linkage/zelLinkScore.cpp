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
#include "linkage/linkage_gateway.h"
#include "linkage/linkscore.h"
#include "linkage/sparse_graph.h"
#include "linkage/sparsescores.h"

using namespace linkseg;

namespace {
enum { IN_GRAPHW = 0, IN_A, IN_B, IN_END };
enum { OUT_TOTAL = 0, OUT_ATOB, OUT_BTOA };
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const Gateway g("zelLinkScore");
    g.requireInputsAtLeast(nrhs, IN_END, "Three inputs are needed: graphW, A and B");

    requireSquare(g, prhs[IN_GRAPHW]);
    if (mxIsSparse(prhs[IN_GRAPHW])) {
        const SparseMatrix W = sparseGraph(g, prhs[IN_GRAPHW]);
        const MemberVector views[2] = {g.memberVector(prhs[IN_A], W.n, "member vector A"),
                                       g.memberVector(prhs[IN_B], W.n, "member vector B")};
        const ClusterIndices AB(g, views, 2);
        requireSparseColumns(g, W, AB[0]);
        requireSparseColumns(g, W, AB[1]);
        const HostScratch<unsigned char> work(g, sparsePairScratchBytes(W, AB[0], AB[1]));

        plhs[OUT_TOTAL] = g.newDouble(1, 1);
        mxArray* atob = wantsOutput(nlhs, OUT_ATOB) ? g.newDouble(1, 1) : nullptr;
        mxArray* btoa = wantsOutput(nlhs, OUT_BTOA) ? g.newDouble(1, 1) : nullptr;
        double parts[2];
        mxGetPr(plhs[OUT_TOTAL])[0] = scorePairLinkSparse(W, AB[0], AB[1], 1, parts, work.get());
        if (atob) { mxGetPr(atob)[0] = parts[0]; plhs[OUT_ATOB] = atob; }
        if (btoa) { mxGetPr(btoa)[0] = parts[1]; plhs[OUT_BTOA] = btoa; }
        return;
    }
    const FullMatrix W = g.fullMatrix(prhs[IN_GRAPHW], "graphW");
    const MemberVector A = g.memberVector(prhs[IN_A], W.n, "member vector A");
    const MemberVector B = g.memberVector(prhs[IN_B], W.n, "member vector B");

    plhs[OUT_TOTAL] = g.newDouble(1, 1);
    mxArray* atob = wantsOutput(nlhs, OUT_ATOB) ? g.newDouble(1, 1) : nullptr;
    mxArray* btoa = wantsOutput(nlhs, OUT_BTOA) ? g.newDouble(1, 1) : nullptr;

    double parts[2];
    mxGetPr(plhs[OUT_TOTAL])[0] = scorePairLink(W.pr, W.n, A.members, A.count, B.members, B.count, 1, parts);
    if (atob) { mxGetPr(atob)[0] = parts[0]; plhs[OUT_ATOB] = atob; }
    if (btoa) { mxGetPr(btoa)[0] = parts[1]; plhs[OUT_BTOA] = btoa; }
}
