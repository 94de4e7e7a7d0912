%ZELONEWAYSCOREALL  Directed link scores from one cluster to every cluster.
%
%   ROW = zelOneWayScoreAll(GRAPHW, INITCLUSTERS, FROMCLUSTER) scores the link
%   from cluster FROMCLUSTER to every cluster of the list INITCLUSTERS;
%   ROW(i) equals zelOneWayScore(GRAPHW, INITCLUSTERS, FROMCLUSTER, i) bit for
%   bit, and the from-cluster's own entry holds -1e10. With a full GRAPHW the
%   call takes scratch memory from the host (the members as indices, about
%   three vectors of graph order); if the host cannot give it, the call ends
%   with "Out of memory: cannot allocate scratch memory" and returns nothing.
%
%   Inputs
%     GRAPHW        n-by-n double, full or sparse (its real part is read);
%                   sparse gives the same results in time of the stored
%                   weights in the listed clusters' columns, with O(n +
%                   members) scratch besides; only those columns are checked
%                   for a malformed sparse matrix, so a merge loop's call
%                   costs its list, not the whole graph.
%     INITCLUSTERS  cell array of nC clusters; element k holds the one-based
%                   vertex numbers of cluster k, a double array of any shape; a
%                   member x addresses vertex fix(x - 0.5) + 1.
%     FROMCLUSTER   double; its first element is the one-based number of the
%                   from-cluster, rounded like a member (2.5 is cluster 3).
%   Output
%     ROW           1-by-nC double: D(from -> cluster i) / numel(from)^2, and
%                   -1e10 at the from-cluster. NaN everywhere else when the
%                   from-cluster is empty; 0 for an empty to-cluster. An empty
%                   INITCLUSTERS gives a 1-by-0 row.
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
%     notFullDouble     "fromCluster must be a full double array"
%     empty             "fromCluster must not be empty"
%     notCell           "initClusters is not a cell!"
%     tooLarge
%       "initClusters is too large: sizes of 2^31 or more are not supported"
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
%     indexOutOfRange   "fromCluster must be a number within 1 ... nC"
%     clusterNotDouble  "cluster k of initClusters must be a full double array"
%     vertexOutOfRange
%       "cluster k of initClusters holds a vertex number outside 1 ... n"
%     tooManyOutputs    "Too many output arguments."
%     outOfMemory       "Out of memory: cannot allocate scratch memory"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:zelOneWayScoreAll:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     row = zelOneWayScoreAll(W, {[1 2], 3}, 2)   % [11, -1e10]
%
%   See also zelOneWayScore, zelSeedGrid.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = zelOneWayScoreAll (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('zelOneWayScoreAll', max (nargout, 1), varargin{:});
end

%!test
%! % -1e10 at the cluster itself, +0 towards an empty cluster
%! W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%! same_bits (zelOneWayScoreAll(W, {[1 2], 3, []}, 1), [-1e10, 5.25, 0]);
%!error <Wrong number of input!> zelOneWayScoreAll (1, {1})
%!error id=linkseg:zelOneWayScoreAll:notSquare zelOneWayScoreAll (ones (2, 3), {1}, 1)
%!error id=linkseg:zelOneWayScoreAll:indexOutOfRange zelOneWayScoreAll (eye (2), {1, 2}, 3)
