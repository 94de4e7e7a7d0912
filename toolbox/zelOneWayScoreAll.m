%ZELONEWAYSCOREALL  Directed link scores from one listed cluster to every cluster.
%   ROW = zelOneWayScoreAll(GRAPHW, INITCLUSTERS, FROMCLUSTER) scores the link
%   from cluster FROMCLUSTER to every cluster of the list INITCLUSTERS;
%   ROW(i) equals zelOneWayScore(GRAPHW, INITCLUSTERS, FROMCLUSTER, i) bit for
%   bit, and the from-cluster's own entry holds -1e10.
%
%   Inputs
%     GRAPHW        n-by-n double, full or sparse (its real part is read);
%                   sparse gives the same results in time of its stored
%                   weights, with O(n + members) scratch besides.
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
%   Errors
%     "Wrong number of input!"
%     "fromCluster must be a double array"
%     "fromCluster must not be empty"
%     "initClusters is not a cell!"
%     "fromCluster must be a number within 1 ... nC"
%     "graphW is not a square matrix!"
%     "graphW must be a full double array"
%     "cluster k of initClusters must be a full double array"
%     "cluster k of initClusters holds a vertex number outside 1 ... n"
%   Identifiers are linkseg:zelOneWayScoreAll:<reason>.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     row = zelOneWayScoreAll(W, {[1 2], 3}, 2)   % [11, -1e10]
%
%   See also zelOneWayScore, zelSeedGrid.
