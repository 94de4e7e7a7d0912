%ZELSEEDGRIDNEAR  Seed score tables over the pairs of near clusters.
%
%   [LINKTAB, ONEWAYTAB] = zelSeedGridNear(GRAPHW, INITCLUSTERS, NEARPARAM)
%   builds the tables of zelSeedGrid (always normalised) for the pairs of
%   clusters that the function rukFindKcCluster marks as near. With a full
%   GRAPHW the call takes scratch memory from the host (the members as
%   indices, a vector of graph order); if the host cannot give it, the call
%   ends with "Out of memory: cannot allocate scratch memory" and returns
%   nothing.
%
%   First every pair is scored cheaply by its mean link: the mean over all
%   member pairs of the two weights between them. The table of these means,
%   negated (-0 for a pair without weight; the nearer the pair, the more
%   negative) and with -1e10 on the diagonal, is passed to
%   rukFindKcCluster(TABLE, NEARPARAM); its first output must be a full
%   logical array of at least nC*nC elements, element (j, i) with j < i
%   marking the pair of clusters j and i. The shipped rukFindKcCluster takes
%   NEARPARAM as Kc and marks the Kc nearest clusters of every cluster; put
%   your own function of that name first on the path to choose pairs
%   otherwise.
%
%   Inputs
%     GRAPHW        n-by-n double, full or sparse (its real part is read);
%                   sparse gives the same results; pairs that no weight links
%                   cost nothing beyond their table entries.
%     INITCLUSTERS  cell array of nC clusters; element k holds the one-based
%                   vertex numbers of cluster k, a double array of any shape; a
%                   member x addresses vertex fix(x - 0.5) + 1.
%     NEARPARAM     any value, handed to rukFindKcCluster unchanged.
%   Outputs (nC-by-nC doubles; -1e10 marks entries without a score)
%     LINKTAB       symmetric: for a marked pair of clusters j < i the two
%                   directed scores, each divided by its from-cluster's squared
%                   member count, added (as zelLinkScore's total); -1e10 for
%                   unmarked pairs and on the diagonal.
%     ONEWAYTAB     ONEWAYTAB(r, c): the directed score from cluster r to
%                   cluster c for a marked pair, as zelOneWayScore; -1e10 for
%                   unmarked pairs and on the diagonal.
%
%   A score that is NaN is returned as the NaN with the sign bit clear
%   (num2hex 7ff8000000000000), whichever NaNs its sums met, so that a full
%   and a sparse graphW give the same bits.
%
%   Memory and interrupts: as for every module (help linkseg).
%   The call of rukFindKcCluster has no poll of ours: the host interrupts
%   it itself. On a full graph the marked pairs are scored on the threads
%   linkseg_threads allows; the tables are the same bits for every number
%   of threads.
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
%     tooManyOutputs    "Too many output arguments."
%     tooLarge          "Too many clusters: nC*nC must stay below 2^31"
%     nearCallFailed    "rukFindKcCluster failed: no near-cluster mask"
%     noNearMask        "rukFindKcCluster returned no near-cluster mask"
%     nearMaskNotLogical "rukFindKcCluster must return a full logical array"
%     nearMaskTooShort
%       "rukFindKcCluster returned m mask elements; nC*nC = q are needed"
%     outOfMemory       "Out of memory: cannot allocate scratch memory"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:zelSeedGridNear:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%   An error raised inside rukFindKcCluster ends the call with that error.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     [linkTab, oneWayTab] = zelSeedGridNear(W, {[1 2], 3}, 1)
%     % linkTab = [-1e10 16.25; 16.25 -1e10], oneWayTab = [-1e10 5.25; 11 -1e10]
%
%   See also rukFindKcCluster, zelSeedGrid, rukLeastNear.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = zelSeedGridNear (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('zelSeedGridNear', max (nargout, 1), varargin{:});
end

%!test
%! % a pair with an empty cluster is never near: -1e10, not NaN
%! W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%! [linkTab, oneWayTab] = zelSeedGridNear(W, {[1 2], 3, []}, 1);
%! u = -1e10;
%! same_bits (linkTab, [u 16.25 u; 16.25 u u; u u u]);
%! same_bits (oneWayTab, [u 5.25 u; 11 u u; u u u]);
%!error <Wrong number of input!> zelSeedGridNear (1, {1})
%!error id=linkseg:zelSeedGridNear:notSquare zelSeedGridNear (ones (2, 3), {1}, 1)
%!error id=linkseg:zelSeedGridNear:notCell zelSeedGridNear (eye (2), 1, 1)
