%PEAKTOTAL  Sum-of-maxima product of two square matrices.
%
%   C = peaktotal(A, B) is the matrix product of A and B with each product
%   A(i,k)*B(k,j) replaced by the larger of the two:
%
%     C(i,j) = sum over k of  A(i,k) if A(i,k) >= B(k,j), else B(k,j)
%
%   Ties take A's value. A NaN on either side fails the comparison, so a NaN
%   in A is passed over (B's value is taken) and a NaN in B is added, making
%   every element of its column NaN. Each element starts at 0 and its terms
%   are added one at a time in increasing k, so results are reproducible bit
%   for bit.
%
%   Inputs
%     A, B  n-by-n full double matrices (their real parts are read).
%   Output
%     C     n-by-n double matrix (0-by-0 for two 0-by-0 inputs).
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
%   Identifiers are linkseg:peaktotal:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%   (\n is a trailing line feed.)
%
%   Example:
%     A = [1 5; 2 0]; B = [3 1; 4 6];
%     C = peaktotal(A, B)          % [8 7; 7 8]
%     peaktotal(NaN, 4)            % 4: a NaN in A is passed over
%
%   See also peaktotalhalf, max.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = peaktotal (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('peaktotal', max (nargout, 1), varargin{:});
end

%!test
%! % every element starts at +0: terms of -0 leave it +0; a NaN in B is added
%! same_bits (peaktotal([-0 -0; -0 -0], [-0 -0; -0 -0]), zeros (2));
%! same_bits (peaktotal([1 1; 1 1], [NaN 0; 0 0]), [NaN 2; NaN 2]);
%!error <There should be 2 inputs to call this function!> peaktotal (1)
%!error id=linkseg:peaktotal:notSquare peaktotal (ones (2, 3), ones (2))
%!error id=linkseg:peaktotal:sizeMismatch peaktotal (ones (2), ones (3))
