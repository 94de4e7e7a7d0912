%SIDESCALE  Scale the rows and columns of a sparse matrix.
%
%   T = sidescale(S, rowFactors, colFactors) returns
%   diag(rowFactors) * S * diag(colFactors) with exactly the structure of S:
%   the same size, capacity (nzmax), column starts and row indices. Each stored
%   value v of row r and column c becomes (v * rowFactors(r)) * colFactors(c), two
%   products in this order; nothing is added or removed, so values that become
%   zero stay stored. An empty factor argument leaves its side unscaled; with both
%   empty T is a copy of S. For a complex S both parts are scaled by the same
%   factors.
%
%   Inputs
%     S           m-by-n sparse double matrix, real or complex. A sparse logical
%                 S is refused, not converted: use double(S).
%     rowFactors  full double array of length m, or empty. Its length is the
%                 larger of its two dimensions, so a row or a column vector
%                 serves alike; of a larger array the first m elements in storage
%                 order are used. Only real parts are read. An argument with no
%                 elements (such as zeros(0, m)) is treated as empty.
%     colFactors  full double array of length n, or empty; likewise.
%                 Factors of another class (single, integer, logical, char) are
%                 refused, not converted.
%   Output
%     T           m-by-n sparse double, complex when S is (Octave shows a
%                 complex result without non-zero imaginary parts as real).
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors, checked in this order
%     wrongInputCount   "Three input arguments required"
%     tooManyOutputs    "Too many output arguments."
%     notSparse         "Input argument #1 must be of type sparse"
%     notFull           "Input argument #2 & #3 must be of type full"
%     tooLarge
%       "S is too large: sizes of 2^31 or more are not supported"
%       (likewise rowFactors, colFactors)
%     rowMismatch       "Row multiplication dimension mismatch."
%     columnMismatch    "Column multiplication dimension mismatch."
%     notDouble         "S must be a double array"
%     notFullDouble     "rowFactors must be a full double array"
%                       (likewise colFactors)
%     outOfMemory       "Not enough space for the output matrix."
%   Identifiers are linkseg:sidescale:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     W = sparse([0 2 1; 2 0 3; 1 3 0]);
%     f = 1 ./ sqrt(full(sum(W, 2)));
%     N = sidescale(W, f, f);                   % D^-1/2 * W * D^-1/2
%     full(N)
%     T = sidescale(W, [1 2 3], []);            % rows scaled by 1, 2, 3
%     nnz(sidescale(W, [0 0 0], [])) == nnz(W)  % zeros stay stored: true
%
%   See also dropsmall, mirrormatvec, spdiags.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = sidescale (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('sidescale', max (nargout, 1), varargin{:});
end

%!test
%! W = sparse([0 2 1; 2 0 3; 1 3 0]);
%! f = 1 ./ sqrt(full(sum(W, 2)));
%! N = sidescale(W, f, f);                   % D^-1/2 * W * D^-1/2
%! assert (full(N), diag (f) * full (W) * diag (f), 4 * eps)
%! T = sidescale(W, [1 2 3], []);            % rows scaled by 1, 2, 3
%! assert (full (T), diag ([1 2 3]) * full (W))   % rows scaled by 1, 2, 3
%! assert (nnz(sidescale(W, [0 0 0], [])) == nnz(W))  % zeros stay stored: true
%!test
%! % signs of zero and NaN follow the products
%! T = sidescale(sparse([1 2 NaN]), -1, [0 1 1]);
%! assert (nnz (T), 3);
%! same_bits (full (T), [-0 -2 NaN]);
%!error <Three input arguments required> sidescale (sparse (1), 1)
%!error id=linkseg:sidescale:notSparse sidescale (1, 1, 1)
%!error id=linkseg:sidescale:rowMismatch sidescale (sparse (ones (3)), [1 2], [])
