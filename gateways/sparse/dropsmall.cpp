// SPDX-License-Identifier: BSD-3-Clause
// dropsmall -- the entries of a matrix whose magnitude exceeds a threshold, as a
// sparse matrix.
//
//   SPMX = dropsmall(MX, THRES)
//
//   MX     m-by-n double matrix, full or sparse, real or complex
//   THRES  full double; its first element is the threshold (any value)
//   SPMX   m-by-n sparse double, complex when MX is, holding the entries of MX
//          whose magnitude (|x|, or sqrt(re^2 + im^2)) is strictly above THRES;
//          its capacity is the count of the first pass (for a sparse MX every
//          value slot, used or not, is counted)
#include "host/gateway.h"
#include "sparse/sparseops.h"

using namespace linkseg;

namespace {
enum { IN_MX = 0, IN_THRES, IN_END };
enum { OUT_SPMX = 0, OUT_END };
const char* const kUsage = "usage: SPMX = DROPSMALL(MX, THRES).";
const char* const kNoMemory = "Could not allocate enough memory!\n";
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("dropsmall", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        if (nlhs != OUT_END || nrhs != IN_END) g.fail("usage", kUsage);

        const mxArray* mx = prhs[IN_MX];
        g.requireDouble(mx, "MX");
        const bool complex = mxIsComplex(mx);
        const bool sparse = mxIsSparse(mx);
        SparseMatrix s{};
        FullMatrix f{};
        if (sparse) {
            s = g.sparseMatrix(mx, "MX");
            g.narrow(mxGetNzmax(mx), "MX");  // every value slot is read
        } else {
            f = g.fullMatrix(mx, "MX");
            g.narrow(mxGetNumberOfElements(mx), "MX");  // m*n is a 32-bit count as well
        }
        const double thres = g.scalar(prhs[IN_THRES], "THRES");

        // Pass 1 counts, the result is created with exactly that capacity, pass 2 fills.
        const std::int32_t count = sparse ? countKept(s, thres) : countKept(f, thres);
        const std::size_t m = static_cast<std::size_t>(sparse ? s.m : f.m);
        const std::size_t n = static_cast<std::size_t>(sparse ? s.n : f.n);
        Output spmx = g.newSparse(m, n, count > 0 ? static_cast<std::size_t>(count) : 0, complex, kNoMemory);
        if (count > 0) {
            if (sparse) fillKept(s, thres, spmx.sparse());
            else fillKept(f, thres, spmx.sparse());
        }
        out.put(OUT_SPMX, std::move(spmx));
    });
}
