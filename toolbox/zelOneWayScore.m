%ZELONEWAYSCORE  Directed link score from one listed cluster to another.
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
%   Errors
%     "Wrong number of input!"
%     "fromCluster must be a double array" (likewise toCluster)
%     "fromCluster must not be empty" (likewise toCluster)
%     "graphW is not a square matrix!"
%     "graphW must be a full double array"
%     "initClusters is not a cell!"
%     "cluster k of initClusters must be a full double array"
%     "cluster k of initClusters holds a vertex number outside 1 ... n"
%     "fromCluster must be a number within 1 ... nC" (likewise toCluster)
%   Only the two clusters scored are checked (and read), so a call inside a
%   merge loop costs those two clusters, not the whole list.
%   Identifiers are linkseg:zelOneWayScore:<reason>.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     s = zelOneWayScore(W, {[1 2], 3}, 1, 2)   % 5.25
%
%   See also zelOneWayScoreAll, zelLinkScore, zelSeedGrid.
