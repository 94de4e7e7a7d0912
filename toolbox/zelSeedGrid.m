%ZELSEEDGRID  Seed score tables over all pairs of listed clusters.
%   [LINKTAB, ONEWAYTAB] = zelSeedGrid(GRAPHW, INITCLUSTERS, NORMALISE) scores
%   every pair of distinct clusters of the list INITCLUSTERS once, in both
%   directions, over the graph whose weight matrix is GRAPHW. These are the
%   initial tables of a clustering run; rukLeastUpper searches LINKTAB.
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
%   Errors
%     "Wrong number of input!"
%     "normalise must be a logical or numeric array"
%     "normalise must not be empty"
%     "graphW is not a square matrix!"
%     "graphW must be a full double array"
%     "initClusters is not a cell!"
%     "cluster k of initClusters must be a full double array"
%     "cluster k of initClusters holds a vertex number outside 1 ... n"
%   Identifiers are linkseg:zelSeedGrid:<reason>.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     [linkTab, oneWayTab] = zelSeedGrid(W, {[1 2], 3}, true)
%     % linkTab = [-1e10 16.25; -1e10 -1e10], oneWayTab = [-1e10 5.25; 11 -1e10]
%
%   See also zelSeedGridNear, zelOneWayScore, zelLinkScore, rukLeastUpper.
