%RUKLOWESTRANKED  The k lowest entries of every column or row, in order.
%
%   Y = rukLowestRanked(X, K, D) returns, for every column (D = 1) or every
%   row (D = 2) of X, its K lowest entries in ascending order: a K-by-N result
%   for D = 1, an M-by-K result for D = 2, for an M-by-N matrix X. The last row
%   (D = 1) or column (D = 2) holds each line's entry of rank K.
%
%   [Y, P] = rukLowestRanked(X, K, D) also returns the one-based positions of
%   those entries within their column (row numbers) or row (column numbers).
%
%   NaN comes after every number. With positions, equal values come in the
%   order of their positions, so Y and P equal the first K entries of what
%   [Y, P] = sort(X, D) returns. Without positions, -0 comes before +0.
%
%   Inputs
%     X   full numeric matrix; other classes than double are ranked as their
%         double values, complex matrices by their real parts.
%     K   numeric scalar, rounded: fix(K + 0.5); 1 <= K <= size(X, D).
%     D   numeric scalar, rounded the same way: 1 or 2.
%   Outputs (double)
%     Y   the lowest entries, K-by-N (D = 1) or M-by-K (D = 2).
%     P   their positions, same shape.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors
%     wrongInputCount
%       "Arguments should be the matrix of columns and the rank of the desired element."
%     notNumeric        "First argument must be a numeric matrix."
%     notScalar         "Second argument must be a scalar."
%     notScalar         "Third argument must be a scalar."
%     tooLarge
%       "First argument is too large: sizes of 2^31 or more are not supported"
%     rankOutOfRange    "Rank is out of the range."
%     badDim            "Dim should be 1 or 2."
%     tooManyOutputs    "too many output!" (more than two outputs requested)
%     tooLarge
%       "Output is too large: the rank times the number of lines must stay below 2^31"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%     sparse            "First argument must be a full numeric matrix."
%                       (sparse X)
%     outOfMemory
%       "Out of memory: cannot convert the first argument to double"
%   Identifiers are linkseg:rukLowestRanked:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     [Y, P] = rukLowestRanked([3; 1; 2; 1], 3, 1)   % Y = [1; 1; 2], P = [2; 4; 3]
%     Y = rukLowestRanked([5 1 4; 2 6 0], 2, 2)      % [1 4; 0 2]
%
%   See also sort, rukLeastUpper.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = rukLowestRanked (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('rukLowestRanked', max (nargout, 1), varargin{:});
end

%!test
%! % -0 comes back as -0
%! [Y, P] = rukLowestRanked([3; -0; NaN; 5], 2, 1);
%! same_bits (Y, [-0; 3]);
%! same_bits (P, [2; 1]);
%!error <Arguments should be the matrix of columns and the rank of the desired element.> rukLowestRanked (1, 1)
%!error id=linkseg:rukLowestRanked:rankOutOfRange rukLowestRanked ([1 2 3], 2, 1)
%!error id=linkseg:rukLowestRanked:badDim rukLowestRanked ([1 2 3], 1, 3)
