%PEAKTOTALHALF  Sum-of-maxima product over the strict upper triangle.
%
%   C = peaktotalhalf(A, B) computes, for i < j only,
%
%     C(i,j) = sum over k of  A(i,k) if A(i,k) - B(k,j) >= 1e-8, else B(k,j)
%
%   and leaves the diagonal and the lower triangle 0. B's value is preferred:
%   A's is taken only when it exceeds B's by at least 1e-8, so near-ties go to
%   B and a term can fall short of the true maximum by less than 1e-8. When
%   the difference is NaN (a NaN on either side, or two infinities of the same
%   sign) B's value is taken. Each element starts at 0 and its terms are added
%   one at a time in increasing k, so results are reproducible bit for bit.
%
%   Inputs
%     A, B  n-by-n full double matrices (their real parts are read).
%   Output
%     C     n-by-n double matrix, zero on and below the diagonal.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors, checked in this order
%     wrongInputCount   "There should be 2 inputs to call this function!\n"
%     notSquare         "Input matrixes are not square matrix!\n" (A not square)
%     sizeMismatch      "Dimension of the 2 input matrixes are not equal!\n"
%                       (B's rows differ)
%     notSquare         "Input matrixes are not square matrix!\n"
%                       (B's columns differ)
%     notFullDouble     "A must be a full double array" (likewise B)
%     tooLarge
%       "A is too large: sizes of 2^31 or more are not supported"
%       (likewise B)
%     tooLarge
%       "Input matrixes are too large: n*n must stay below 2^31\n"
%     tooManyOutputs    "Too many output arguments."
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:peaktotalhalf:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%   (\n is a trailing line feed.)
%
%   Example:
%     A = [1 5; 2 0]; B = [3 1; 4 6];
%     C = peaktotalhalf(A, B)                      % [0 7; 0 0]
%     D = peaktotalhalf([1 2; 0 0], [0 1-1e-9; 0 1]);
%     D(1, 2) == (1 - 1e-9) + 2                    % true: the near-tie went to B
%
%   See also peaktotal.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = peaktotalhalf (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('peaktotalhalf', max (nargout, 1), varargin{:});
end

%!test
%! % the lower triangle and the diagonal stay +0; terms of -0 leave +0
%! same_bits (peaktotalhalf([1 -0; 0 0], [0 -0; 0 -0]), [0 1; 0 0]);
%! same_bits (peaktotalhalf([-0 -0; -0 -0], [-0 -0; -0 -0]), zeros (2));
%!error <There should be 2 inputs to call this function!> peaktotalhalf (1)
%!error id=linkseg:peaktotalhalf:notSquare peaktotalhalf (ones (2, 3), ones (2))
%!error id=linkseg:peaktotalhalf:sizeMismatch peaktotalhalf (ones (2), ones (3))
