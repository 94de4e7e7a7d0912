// SPDX-License-Identifier: BSD-3-Clause
// sidescale -- scale the rows and columns of a sparse matrix.
//
//   T = sidescale(S, rowFactors, colFactors)
//
//   S           m-by-n sparse double, real or complex
//   rowFactors  full double, m factors (length = larger dimension; the first m
//               elements in storage order), or empty for no row scaling
//   colFactors  full double, n factors likewise, or empty
//   T           diag(rowFactors) * S * diag(colFactors) with exactly the structure
//               of S (size, capacity, column starts, row indices): each stored value
//               v of row r, column c becomes (v * rowFactors(r)) * colFactors(c)
#include "host/gateway.h"
#include "sparse/sparseops.h"

using namespace linkseg;

namespace {
enum { IN_S = 0, IN_ROWFACTORS, IN_COLFACTORS, IN_END };
enum { OUT_T = 0, OUT_END };

// A factor argument's length: its larger dimension (compared as 32-bit counts).
std::int32_t lengthOf(const Gateway& g, const mxArray* a, const char* what) {
    const std::int32_t rows = g.narrow(mxGetM(a), what);
    const std::int32_t cols = g.narrow(mxGetN(a), what);
    return rows > cols ? rows : cols;
}
// The factors to apply: none for length 0, and none for an argument that holds no
// element (a 0-by-m argument passes the length check but has nothing to read).
const double* factorsOf(const mxArray* a, std::int32_t length) {
    return length > 0 && mxGetNumberOfElements(a) > 0 ? mxGetPr(a) : nullptr;
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("sidescale", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputs(nrhs, IN_END, "Three input arguments required");
        g.requireOutputsAtMost(nlhs, OUT_END);
        if (!mxIsSparse(prhs[IN_S])) g.fail("notSparse", "Input argument #1 must be of type sparse");
        if (mxIsSparse(prhs[IN_ROWFACTORS]) || mxIsSparse(prhs[IN_COLFACTORS]))
            g.fail("notFull", "Input argument #2 & #3 must be of type full");

        // The lengths are compared before any class is: the data are read only after.
        const std::int32_t m = g.narrow(mxGetM(prhs[IN_S]), "S");
        const std::int32_t n = g.narrow(mxGetN(prhs[IN_S]), "S");
        const std::int32_t rowLength = lengthOf(g, prhs[IN_ROWFACTORS], "rowFactors");
        const std::int32_t colLength = lengthOf(g, prhs[IN_COLFACTORS], "colFactors");
        if (rowLength > 0 && rowLength != m) g.fail("rowMismatch", "Row multiplication dimension mismatch.");
        if (colLength > 0 && colLength != n) g.fail("columnMismatch", "Column multiplication dimension mismatch.");
        g.requireDouble(prhs[IN_S], "S");
        g.requireFullDouble(prhs[IN_ROWFACTORS], "rowFactors");
        g.requireFullDouble(prhs[IN_COLFACTORS], "colFactors");
        const SparseMatrix s = g.sparseMatrix(prhs[IN_S], "S");
        g.narrow(mxGetNzmax(prhs[IN_S]), "S");  // the result has the same capacity

        const bool complex = s.pi != nullptr;
        Output t = g.newSparse(static_cast<std::size_t>(s.m), static_cast<std::size_t>(s.n),
                               static_cast<std::size_t>(s.nzmax), complex, "Not enough space for the output matrix.");
        scaleRowsAndColumns(s, factorsOf(prhs[IN_ROWFACTORS], rowLength), factorsOf(prhs[IN_COLFACTORS], colLength),
                            t.sparse());
        out.put(OUT_T, std::move(t));
    });
}
