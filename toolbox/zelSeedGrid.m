%ZELSEEDGRID  Seed score tables over all pairs of listed clusters.
%
%   [LINKTAB, ONEWAYTAB] = zelSeedGrid(GRAPHW, INITCLUSTERS, NORMALISE) scores
%   every pair of distinct clusters of the list INITCLUSTERS once, in both
%   directions, over the graph whose weight matrix is GRAPHW. These are the
%   initial tables of a clustering run; rukLeastUpper searches LINKTAB.
%   With a full GRAPHW the call takes scratch memory from the host: the
%   members as indices and the sums of a block of clusters, about 8 MB (more
%   only when two vectors of graph order are more); if the host cannot give
%   it, the call ends with "Out of memory: cannot allocate scratch memory"
%   and returns nothing.
%
%   Inputs
%     GRAPHW        n-by-n double, full or sparse (its real part is read);
%                   sparse gives the same results; pairs that no weight links
%                   cost nothing beyond their table entries.
%     INITCLUSTERS  cell array of nC clusters; element k holds the one-based
%                   vertex numbers of cluster k, a double array of any shape; a
%                   member x addresses vertex fix(x - 0.5) + 1.
%     NORMALISE     logical or numeric array; its first element non-zero
%                   divides each directed score by the square of its
%                   from-cluster's member count.
%   Outputs (nC-by-nC doubles; -1e10 marks entries without a score)
%     LINKTAB       LINKTAB(j, i), j < i: the two directed scores of clusters
%                   j and i added, equal to the total of zelLinkScore for
%                   their member vectors when NORMALISE is true; -1e10 on and
%                   below the diagonal.
%     ONEWAYTAB     ONEWAYTAB(r, c), r ~= c: the directed score from cluster r
%                   to cluster c, equal to zelOneWayScore(GRAPHW, INITCLUSTERS,
%                   r, c) when NORMALISE is true; -1e10 on the diagonal.
%
%   A score that is NaN is returned as the NaN with the sign bit clear
%   (num2hex 7ff8000000000000), whichever NaNs its sums met, so that a full
%   and a sparse graphW give the same bits.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors
%     wrongInputCount   "Wrong number of input!"
%     notSquare         "graphW is not a square matrix!"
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
%     notCell           "initClusters is not a cell!"
%     tooLarge
%       "initClusters is too large: sizes of 2^31 or more are not supported"
%     clusterNotDouble  "cluster k of initClusters must be a full double array"
%     vertexOutOfRange
%       "cluster k of initClusters holds a vertex number outside 1 ... n"
%     notLogical        "normalise must be a logical or numeric array"
%     empty             "normalise must not be empty"
%     tooManyOutputs    "Too many output arguments."
%     tooLarge          "Too many clusters: nC*nC must stay below 2^31"
%     outOfMemory       "Out of memory: cannot allocate scratch memory"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:zelSeedGrid:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     [linkTab, oneWayTab] = zelSeedGrid(W, {[1 2], 3}, true)
%     % linkTab = [-1e10 16.25; -1e10 -1e10], oneWayTab = [-1e10 5.25; 11 -1e10]
%
%   See also zelSeedGridNear, zelOneWayScore, zelLinkScore, rukLeastUpper.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = zelSeedGrid (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('zelSeedGrid', max (nargout, 1), varargin{:});
end

%!test
%! % pairs with an empty cluster: NaN where 0/0, +0 where nothing is summed
%! W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%! [linkTab, oneWayTab] = zelSeedGrid(W, {[1 2], 3, []}, true);
%! u = -1e10;
%! same_bits (linkTab, [u 16.25 NaN; u u NaN; u u u]);
%! same_bits (oneWayTab, [u 5.25 0; 11 u 0; NaN NaN u]);
%!error <Wrong number of input!> zelSeedGrid (1, {1})
%!error id=linkseg:zelSeedGrid:notSquare zelSeedGrid (ones (2, 3), {1}, true)
%!error id=linkseg:zelSeedGrid:notCell zelSeedGrid (eye (2), 1, true)
