%ZELLINKSCORE  Link score between two clusters of a weighted graph.
%
%   [TOTAL, ATOB, BTOA] = zelLinkScore(GRAPHW, A, B) scores the link between
%   the cluster of vertices A and the cluster B of the graph whose weight
%   matrix is GRAPHW (not necessarily symmetric).
%
%   For a member y of B, colSum(y) sums GRAPHW(x, y) and rowSum(y) sums
%   GRAPHW(y, x) over the members x of A; D(A -> B) sums rowSum(y)*colSum(y)
%   over the members of B. Sums run in the stored order of the members; a
%   vertex listed twice counts twice.
%
%   Inputs
%     GRAPHW  n-by-n double matrix, full or sparse (its real part is read); a
%             sparse one gives the same results, reading only A's and B's
%             columns: no n-by-n memory.
%     A, B    one-based vertex numbers, double arrays of any shape; a member x
%             addresses vertex fix(x - 0.5) + 1, so 2.4 is vertex 2, 2.5 vertex 3.
%   Outputs (1-by-1 doubles)
%     TOTAL   ATOB + BTOA.
%     ATOB    D(A -> B) / numel(A)^2  (NaN when A is empty).
%     BTOA    D(B -> A) / numel(B)^2  (NaN when B is empty).
%
%   A score that is NaN is returned as the NaN with the sign bit clear
%   (num2hex 7ff8000000000000), whichever NaNs its sums met, so that a full
%   and a sparse graphW give the same bits.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors
%     notSquare         "graphW is not a square matrix!"
%     wrongInputCount   "Three inputs are needed: graphW, A and B"
%     notFullDouble     "graphW must be a full double array"
%     notDouble         "graphW must be a double matrix, full or sparse"
%     badColumnStarts
%       "graphW is a malformed sparse matrix: its column starts must begin at 0, never decrease and stay within its capacity"
%     rowOutOfRange
%       "graphW is a malformed sparse matrix: a row index lies beyond its order"
%     unsortedRows
%       "graphW is a malformed sparse matrix: the row indices of each column must ascend strictly (no unsorted or duplicate entries)"
%     tooLarge
%       "graphW is too large: sizes of 2^31 or more are not supported"
%     notFullDouble     "member vector A must be a full double array"
%                       (likewise B)
%     tooLarge
%       "member vector A is too large: sizes of 2^31 or more are not supported"
%       (likewise B)
%     vertexOutOfRange  "member vector A holds a vertex number outside 1 ... n"
%                       (likewise B)
%     tooManyOutputs    "Too many output arguments."
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:zelLinkScore:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     [total, AtoB, BtoA] = zelLinkScore(W, [1 2], 3)   % 16.25, 5.25, 11
%
%   See also zelOneWayScore, zelSeedGrid.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = zelLinkScore (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('zelLinkScore', max (nargout, 1), varargin{:});
end

%!test
%! % an empty cluster: 0/0 is NaN, a sum over no member is +0
%! W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%! [total, AtoB, BtoA] = zelLinkScore(W, [], 3);
%! same_bits ([total, AtoB, BtoA], [NaN, NaN, 0]);
%! same_bits (zelLinkScore([0 NaN; 1 0], 1, 2), NaN);
%!error <Three inputs are needed: graphW, A and B> zelLinkScore (1, 1)
%!error id=linkseg:zelLinkScore:notSquare zelLinkScore (ones (2, 3), 1, 1)
%!error id=linkseg:zelLinkScore:vertexOutOfRange zelLinkScore (eye (2), 3, 1)
%!error <Too many output arguments.> [a, b, c, d] = zelLinkScore (eye (2), 1, 2)
