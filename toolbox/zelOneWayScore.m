%ZELONEWAYSCORE  Directed link score from one listed cluster to another.
%
%   SCORE = zelOneWayScore(GRAPHW, INITCLUSTERS, FROMCLUSTER, TOCLUSTER)
%   scores the link from cluster FROMCLUSTER to cluster TOCLUSTER of the list
%   INITCLUSTERS over the graph whose weight matrix is GRAPHW (not necessarily
%   symmetric).
%
%   For a member y of the to-cluster, colSum(y) sums GRAPHW(x, y) and rowSum(y)
%   sums GRAPHW(y, x) over the members x of the from-cluster; the score sums
%   rowSum(y)*colSum(y) over the members of the to-cluster and divides by the
%   squared member count of the from-cluster. Sums run in the stored order of
%   the members; a vertex listed twice counts twice. A cluster scored against
%   itself is scored like any other pair.
%
%   Inputs
%     GRAPHW        n-by-n double, full or sparse (its real part is read);
%                   sparse gives the same results, reading only the two
%                   clusters' columns: no n-by-n memory.
%     INITCLUSTERS  cell array; element k holds the one-based vertex numbers of
%                   cluster k, a double array of any shape; a member x
%                   addresses vertex fix(x - 0.5) + 1, so 2.4 is vertex 2.
%     FROMCLUSTER   double; its first element is the one-based number of the
%                   from-cluster, rounded like a member (2.5 is cluster 3).
%     TOCLUSTER     double; likewise the number of the to-cluster.
%   Output
%     SCORE         1-by-1 double (NaN when the from-cluster is empty).
%
%   A score that is NaN is returned as the NaN with the sign bit clear
%   (num2hex 7ff8000000000000), whichever NaNs its sums met, so that a full
%   and a sparse graphW give the same bits.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors
%     wrongInputCount   "Wrong number of input!"
%     notDouble         "fromCluster must be a double array"
%                       (likewise toCluster)
%     notFullDouble     "fromCluster must be a full double array"
%                       (likewise toCluster)
%     empty             "fromCluster must not be empty" (likewise toCluster)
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
%     indexOutOfRange   "fromCluster must be a number within 1 ... nC"
%                       (likewise toCluster)
%     clusterNotDouble  "cluster k of initClusters must be a full double array"
%     vertexOutOfRange
%       "cluster k of initClusters holds a vertex number outside 1 ... n"
%     tooManyOutputs    "Too many output arguments."
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:zelOneWayScore:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%   Only the two clusters scored are checked (and read), so a call inside a
%   merge loop costs those two clusters, not the whole list.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     s = zelOneWayScore(W, {[1 2], 3}, 1, 2)   % 5.25
%
%   See also zelOneWayScoreAll, zelLinkScore, zelSeedGrid.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = zelOneWayScore (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('zelOneWayScore', max (nargout, 1), varargin{:});
end

%!test
%! W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%! same_bits (zelOneWayScore(W, {[], 3}, 1, 2), NaN);
%! same_bits (zelOneWayScore(W, {3, []}, 1, 2), 0);
%!error <Wrong number of input!> zelOneWayScore (1, {1}, 1)
%!error id=linkseg:zelOneWayScore:notCell zelOneWayScore (eye (2), 1, 1, 1)
%!error id=linkseg:zelOneWayScore:indexOutOfRange zelOneWayScore (eye (2), {1, 2}, 1, 3)
