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
#include "sparse/sparse_gateway.h"
#include "sparse/sparseops.h"

using namespace linkseg;

namespace {
enum { IN_S = 0, IN_ROWFACTORS, IN_COLFACTORS, IN_END };
enum { OUT_T = 0 };

// Factors a factor argument provides: its larger dimension, or none when it holds
// no element (a 0-by-m argument passes the length check but has nothing to read).
struct Factors {
    std::int32_t length;
    const double* values;
};
Factors factorsOf(const Gateway& g, const mxArray* a, const char* what) {
    const std::int32_t rows = g.narrow(mxGetM(a), what);
    const std::int32_t cols = g.narrow(mxGetN(a), what);
    Factors f;
    f.length = rows > cols ? rows : cols;
    f.values = mxGetNumberOfElements(a) > 0 ? mxGetPr(a) : nullptr;
    return f;
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const Gateway g("sidescale");
    g.requireInputs(nrhs, IN_END, "Three input arguments required");
    if (nlhs > 1) g.fail("tooManyOutputs", "Too many output arguments.");
    if (!mxIsSparse(prhs[IN_S])) g.fail("notSparse", "Input argument #1 must be of type sparse");
    if (mxIsSparse(prhs[IN_ROWFACTORS]) || mxIsSparse(prhs[IN_COLFACTORS]))
        g.fail("notFull", "Input argument #2 & #3 must be of type full");
    g.requireDouble(prhs[IN_S], "S");
    g.requireFullDouble(prhs[IN_ROWFACTORS], "rowFactors");
    g.requireFullDouble(prhs[IN_COLFACTORS], "colFactors");

    const SparseMatrix s = sparseView(g, prhs[IN_S], "S");
    const Factors rowF = factorsOf(g, prhs[IN_ROWFACTORS], "rowFactors");
    const Factors colF = factorsOf(g, prhs[IN_COLFACTORS], "colFactors");
    if (rowF.length > 0 && rowF.length != s.m) g.fail("rowMismatch", "Row multiplication dimension mismatch.");
    if (colF.length > 0 && colF.length != s.n) g.fail("columnMismatch", "Column multiplication dimension mismatch.");

    const bool complex = s.pi != nullptr;
    mxArray* out = g.newSparse(static_cast<std::size_t>(s.m), static_cast<std::size_t>(s.n),
                               static_cast<std::size_t>(s.nzmax), complex, "Not enough space for the output matrix.");
    plhs[OUT_T] = out;
    scaleRowsAndColumns(s, rowF.length > 0 ? rowF.values : nullptr, colF.length > 0 ? colF.values : nullptr,
                        sparseOutput(out, complex));
}
