%MIRRORMATVEC  Symmetric sparse matrix, kept as its lower triangle, times x.
%
%   Y = mirrormatvec(X, W) returns W*X for the symmetric matrix whose diagonal and
%   lower triangle are those of W: each stored entry below the diagonal stands for
%   itself and for its mirror image above it. Entries stored above the diagonal
%   are skipped, so tril(W) and a W that stores both triangles give the same Y.
%   Note the order of the arguments: the vector first.
%
%   The columns of W are visited in ascending order and their entries in stored
%   order; a diagonal entry a of column c updates Y(c) = X(c)*a + Y(c), an entry a
%   of row r > c updates first Y(r) = X(c)*a + Y(r), then Y(c) = X(r)*a + Y(c).
%   Each update is a product followed by a separate addition, so the result is
%   reproducible to the bit (it may differ in the last bits from W*X, which sums
%   in another order).
%
%   mirrormatvec(X, W, ...) accepts further inputs and does not read them.
%
%   Inputs
%     X  full double array of at least n elements, read in storage order (real
%        parts), so a row or a column vector serves alike.
%     W  n-by-n sparse double matrix (real parts are read).
%        Inputs of other classes are refused, not converted.
%   Output
%     Y  n-by-1 double.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors
%     wrongInputCount   "Four input arguments required !"
%                       (fewer than two inputs)
%     tooManyOutputs    "Too many output arguments."
%     notFullDouble     "x must be a full double array"
%     notSparseDouble   "W must be a sparse double matrix"
%     notSquare         "W must be a square matrix"
%     tooLarge
%       "W is too large: sizes of 2^31 or more are not supported"
%     xTooShort         "x must have at least as many elements as W has columns"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:mirrormatvec:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     L = sparse([2 0; 1 3]);          % lower triangle of [2 1; 1 3]
%     y = mirrormatvec([1; 1], L)      % [3; 4]
%     W = sprand(50, 50, 0.1); W = W + W';
%     x = rand(50, 1);
%     norm(mirrormatvec(x, tril(W)) - W*x) < 1e-12   % true
%
%   See also sidescale, dropsmall, tril.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = mirrormatvec (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('mirrormatvec', max (nargout, 1), varargin{:});
end

%!test
%! % a NaN of x reaches only its own products; an empty column gives +0
%! same_bits (mirrormatvec([NaN; 1; 0], sparse([2 0 0; 0 3 0; 0 0 0])), [NaN; 3; 0]);
%!error <Four input arguments required !> mirrormatvec (1)
%!error id=linkseg:mirrormatvec:notSparseDouble mirrormatvec ([1; 1], eye (2))
%!error id=linkseg:mirrormatvec:xTooShort mirrormatvec (1, speye (2))
