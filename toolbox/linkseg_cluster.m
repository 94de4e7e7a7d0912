%LINKSEG_CLUSTER  Cluster points or a weighted graph into K clusters.
%
%   [LABELS, INFO] = linkseg_cluster(X, K) clusters the rows of X into K
%   clusters by agglomerative merging on a k-nearest-neighbour graph.
%   LABELS = linkseg_cluster(X, [K1 K2 ...]) gives one column of labels per
%   K from one run (the cuts of one merge tree).
%   [LABELS, INFO] = linkseg_cluster(X, K, NAME, VALUE, ...) sets options.
%   [LABELS, INFO] = linkseg_cluster(W, K, 'graph', true, ...) clusters the
%   vertices of the graph whose weight matrix is W.
%   [LABELS, INFO] = linkseg_cluster(INFO, K) cuts the tree of INFO, the
%   second output of an earlier call, again at K (or a vector of K) without
%   recomputing it: the labels that call would give at K. Only the options
%   minSize and verbose apply; INFO is checked first (badInfo).
%
%   The steps, timed in INFO.times:
%     linkseg_knn  the exact 'neighbours' nearest neighbours of every
%              distinct point (copies of a point are one vertex, counted once
%              per copy in every score), and every further one whose
%              distance ties with the last of them (within 1e-5 of the
%              spread; on data with values on a grid, such as integers). The
%              distinct points are taken in ascending order of their values,
%              so every order of the rows of X gives the same partition.
%              Values are read to a precision q, the power of two at or below
%              1e-4 of the spread (the 5% to 95% range of each column):
%              rows that agree to q are copies of one point (at their mean),
%              and when every value lies within q/8 of a multiple of q it is
%              read as that multiple, so noise far below q changes nothing.
%              X is centred and scaled by a power of two first, so points
%              scaled by 1e-170 or 1e+150 give the labels they give at
%              scale 1.
%     graph    the sparse neighbour graph: each neighbour pair i, j weighs
%              exp(-d^2 / s_ij) both ways when both points list each other,
%              and half that when only one does (so a dense group does not
%              draw in the sparse points beside it). s_ij is the scale,
%              widened to the squared distance of the 3rd neighbour of i or
%              of j where that is larger: a point in a sparse region (a
%              heavy tail, a far outlier) keeps weight to its nearest points
%              and joins their cluster instead of falling out of the graph
%              into a cluster of its own, while the points of dense regions,
%              small tight groups among them, are weighed by the one scale.
%     initial  initial clusters: the groups that joining every point to its
%              nearest neighbour makes (when they share an edge; in a graph:
%              the vertex of its strongest weight). While there are more than
%              'maxInitial' groups, groups join the group they have the
%              highest mean weight to, the strongest pairs first, stopping at
%              that count (groups with no edge to another join the one whose
%              centroid is nearest; in a graph, the next smallest). They do
%              not depend on K, so that every K is a cut of one tree.
%     zelSeedGridNear  pair scores of the near clusters (rukFindKcCluster
%              marks the 'near' nearest of each cluster by mean link).
%     merging  the pair with the highest score (rukLeastNear on the negated
%              table, over each cluster's listed near clusters) merges, and
%              the merged cluster is rescored against every cluster it shares
%              an edge with (the directed scores of zelOneWayScoreAll and
%              zelOneWayScore, from the sums of the weights between every
%              vertex and every cluster), down to one cluster:
%              INFO.initialTree. When no pair with a positive score is left
%              (the graph falls into pieces), the two clusters whose
%              centroids lie nearest join; in a graph, the smallest and the
%              next smallest.
%     tree     INFO.tree, with a leaf per point: inside every initial
%              cluster the points are ordered along its principal axis (in a
%              graph: by vertex; copies of a point side by side) and cut
%              again and again at the widest gap (of its middle half, for
%              a piece of more than 64 points; copies and equal gaps: in
%              halves); then the merges of the initial tree.
%     labels   the tree cut at K clusters, with the minSize rule below.
%
%   minSize, far clusters and nested cuts: the clusters for K are those for
%   K - 1 with one more merge of the tree undone: the highest merge left
%   whose two sides both hold at least minSize points (minSize for this K)
%   or lie far from every other point. The smaller side becomes a cluster of
%   its own; smaller pieces merged above it stay with the larger side. So a
%   cluster smaller than minSize is not one of the K while a larger one
%   could be split instead, the labels for a K do not depend on the other K
%   asked for, and each coarser cut is a union of clusters of each finer
%   one. A single far point, or a few, keep weight to their nearest points
%   (see graph) and join their cluster: they take none of the K. A small
%   group far from every other point (of more than three points, so that
%   each one's 3rd neighbour lies within it) is a piece of the graph of its
%   own, and stands as one of the K: far is more than twice the root mean
%   square distance of the points from their mean (in a graph: no edge
%   leaves it), asked of the clusters of the initial tree.
%
%   Inputs
%     X  n-by-d points, one per row, of any real numeric or logical class
%        (converted to double); all finite. Duplicate points are allowed.
%     W  with 'graph', true: an n-by-n weight matrix, full or sparse, finite
%        and non-negative; it need not be symmetric (it is scored as given;
%        the neighbour relation and the initial groups use both directions).
%        The diagonal is ignored when forming the initial groups.
%     K  the number of clusters: a whole number 1 <= K <= n of any real
%        numeric or logical class (true is 1), or a vector of them.
%
%   Options (name, value pairs or structs of them, in any mix; names in any
%   case, a unique prefix is enough). make quality-cluster measures what the
%   defaults and their alternatives give; the README quotes its figures.
%     'neighbours'  (alias 'neighbors') the nearest neighbours of every
%                   point (default 10; at most n - 1 are used). More joins
%                   more of the graph into one piece and links clusters
%                   across thin gaps; fewer keeps small groups apart but may
%                   break a thin or sparse cluster into pieces.
%     'scale'       the weight scale s of exp(-d^2/s), a positive number in
%                   the units of X squared (of X .* INFO.columnScale;
%                   default: 5 times the median squared distance of all
%                   neighbour pairs, robust against
%                   far outliers; 1 when every distance is 0; a number
%                   given is widened for sparse points alike, as under
%                   graph). Smaller makes weights fall off faster and keeps
%                   small groups apart; larger blurs nearby clusters
%                   together. The factor was 20 before the
%                   widening: 5 was chosen with it on the sets and stress
%                   cases of make quality-cluster, where it keeps two
%                   half-moons of noise 0.1 apart that 20 joined.
%                   'local': a scale per point instead, the pair i, j
%                   weighing exp(-d^2 / (20 * sigma_i * sigma_j)) with
%                   sigma_i the distance of point i to its 7th neighbour
%                   (its last, with fewer neighbours); INFO.scale is then
%                   20 * median(sigma)^2. It follows the density: try it
%                   where clusters of very different densities lie side by
%                   side; a small sparse group is then taken as dense as the
%                   others.
%     'maxInitial'  the most initial clusters (default 200): the score
%                   tables are nC-by-nC, so this and K, not n, bound their
%                   memory. Fewer initial clusters join more by mean weight
%                   before the scores decide, and run faster; more leave
%                   more of the decisions to the scores.
%     'minSize'     the fewest points of a cluster among the K, as above
%                   (default ceil(0.05 * n / K); 0 or 1 turns the rule off).
%                   Without it outliers take clusters of their own. Raise it
%                   when small clusters of outliers remain; lower it to keep
%                   a small true cluster.
%     'near'        Kc, the near clusters of every cluster that
%                   zelSeedGridNear scores (default 3, at most nC - 1); the
%                   merge lists keep 2*Kc of them. It changes the labels
%                   little. Fewer is faster on many initial clusters; more
%                   scores more pairs at the start (the merging rescores
%                   every linked pair anyway).
%     'graph'       true: the first input is W (default false).
%     'verbose'     true: print every stage with its time, and during a
%                   long initial, merging or labels stage the fraction done
%                   and the time left at most every 5 seconds
%                   ("  merging: 42% (12.3 s, about 17 s left)", one line
%                   rewritten in place on a terminal; default false).
%     'metric'      'euclidean' (default) or 'cosine': every row of X
%                   scaled to unit length first (a zero row is refused),
%                   then the Euclidean path; for embeddings, where the
%                   direction of a row means something and its length not.
%     'columns'     'auto' (default), 'raw' or 'spread': how the columns of
%                   X are weighed in the distances. 'auto': when the robust
%                   spreads (5% to 95% range) of the columns that vary
%                   differ by more than a factor 100, the columns are in
%                   units apart and the widest would set every distance
%                   alone (a set of concentrations beside counts), so each
%                   is multiplied by the power of two nearest 1/spread
%                   (exact: integers and ties stay); otherwise X is used as
%                   given. 'spread': always so; 'raw': never. INFO.columnScale
%                   holds the factors (all 1 when X is used as given); the
%                   scale, the heights of INFO.tree and the points of
%                   INFO.recut are in the units of X .* INFO.columnScale.
%                   Not for 'cosine' (the rows' directions are kept). Give
%                   'raw' for points in one unit whose spread along one
%                   axis is over 100 times that across it (groups along a
%                   thin line). New: chosen on make quality-cluster, where
%                   it reads wine and breast cancer raw (spread ratios above
%                   2000) nearly as standardised and leaves every other set
%                   and stress case (ratios below 20) as it was.
%
%   Outputs
%     LABELS  n-by-numel(K) double: column j holds cluster numbers 1 ... K(j),
%             numbered in the order the clusters first appear (LABELS(1, j)
%             is 1).
%     INFO    struct:
%             initialClusters  m, the leaves of INFO.initialTree
%             merges, fallbacks  merges of the initial tree made to reach
%                       min(K) clusters, and how many of them joined
%                       clusters without a scored pair
%             neighbours, scale  the values used (0 and NaN for a graph)
%             columnScale  1-by-d, the factor of every column of X (see
%                       'columns'; [] for a graph)
%             near      Kc used
%             minSize   the minSize used for each K (1-by-numel(K))
%             initial   n-by-1, the initial cluster of every point,
%                       numbered by first appearance
%             tree      (n-1)-by-3 merge history with a leaf per point, in
%                       the linkage format of Octave's statistics package
%                       and MATLAB: row r joins nodes tree(r,1) < tree(r,2)
%                       into node n + r (nodes 1 ... n are the points) at
%                       height tree(r,3), heights never falling. The n - m
%                       merges inside the initial clusters come first, at
%                       heights that are extents along the cluster's axis
%                       (0 for copies and in a graph; scaled below the
%                       first merge of the initial tree when needed); the
%                       merges of the initial tree follow at
%                       sqrt(scale/2 * log(1 + 1/score)) (scale 2 for a
%                       graph), about the distance across the gap for
%                       clusters apart, or the distance of the centroids
%                       for a join without a score (in a graph: twice the
%                       height before), each above the one before.
%                       cluster(tree, 'maxclust', k) gives the labels for
%                       K = k with minSize 0; dendrogram(tree) and
%                       cophenet(tree, pdist(X)) take it as it is.
%             initialTree  (m-1)-by-3, the merges of the initial clusters
%                       in the same format (nodes 1 ... m are the initial
%                       clusters of INFO.initial), heights rising: 1/score,
%                       or twice the last height for a join without a score
%             distinct  n-by-1, the graph vertex (distinct point) of every
%                       point, numbered by first appearance
%             graph     the sparse weights that were scored, over the
%                       distinct points (the vertices of W for a graph;
%                       weights below 2^-100 or above 2^100 at the most
%                       scaled by a power of two)
%             recut     what a re-cut needs besides: the points under
%                       every node of tree (sizes), the nodes of the
%                       initial tree (initNode), its joins without a score
%                       (fallbackAt), the scaled distinct points and the
%                       far distance for the far test (points, gapUnit)
%             times     seconds per stage: linkseg_knn, graph, initial,
%                       zelSeedGridNear, merging, tree, labels, total
%
%   Warnings (identifiers linkseg:linkseg_cluster:<reason>), where the data
%   cannot support K clusters; the labels are still K clusters:
%     looksLikeGraph  X is square, symmetric, non-negative and zero on the
%                     diagonal, like a weight matrix, but 'graph' is not
%                     true: its rows are clustered as points
%     tooFewDistinct  fewer distinct points than K: copies of a point are
%                     split (in halves, by point order)
%     disconnected    the graph falls into more pieces than K: some were
%                     joined by nearest centroid (in a graph: by size)
%     smallClusters   no K clusters of minSize points are found: merges
%                     with a smaller side were undone to reach K
%
%   The result is deterministic: no random numbers are drawn, and any order
%   of the rows of X gives the same partition (only the numbers of the
%   clusters follow the order): ties are broken by the points' values, not
%   their positions. Likewise any order of the vertices of W: they are
%   ordered by their weights first (colours refined from each vertex's
%   edges, as in the Weisfeiler-Lehman test), and only vertices the weights
%   cannot tell apart, as in a graph with symmetries, keep the order they
%   came in. Memory: the
%   graph stays sparse (about 2*n*neighbours stored weights), linkseg_knn
%   takes about n*(d + 1) doubles, the score tables nC-by-nC for nC initial
%   clusters (at most maxInitial), and the merging keeps the weight
%   sums of every vertex to every cluster (n-by-nC doubles, twice that for
%   a graph W that is not symmetric) while they take at most 2.5e8 entries
%   (2 GB), else it forms them anew on each merge. A million points in 10
%   dimensions take about 2.5 GB in all.
%
%   Errors (identifiers linkseg:linkseg_cluster:<reason>)
%     wrongInputCount "linkseg_cluster: two inputs are needed: X and K"
%     badX            "linkseg_cluster: X must be a real numeric n-by-d matrix with n >= 1"
%     notFinite       "linkseg_cluster: row <i> of X holds NaN" (likewise Inf;
%                     the first row that holds either)
%     badK            "linkseg_cluster: K must be a whole number within 1 ... <n>"
%     notSquare       "linkseg_cluster: W must be a square matrix"
%     badW            "linkseg_cluster: W must be real numeric, finite and non-negative"
%     badOption       "linkseg_cluster: options come as name, value pairs"
%     unknownOption   "linkseg_cluster: unknown option '<name>'; the options are: <a, b>"
%     unknownOption   "linkseg_cluster: option '<name>' is ambiguous: <a, b>"
%     badOption       "linkseg_cluster: <name> must be a whole number of at least 1"
%                     (neighbours, near, maxInitial)
%     badOption       "linkseg_cluster: scale must be a positive number or 'local'"
%     badOption       "linkseg_cluster: minSize must be a number of at least 0"
%     badOption       "linkseg_cluster: <name> must be true or false" (graph, verbose)
%     badOption       "linkseg_cluster: metric must be 'euclidean' or 'cosine'"
%     badOption       "linkseg_cluster: metric does not apply to a graph W"
%     badOption       "linkseg_cluster: <name> does not apply to a re-cut of INFO (only minSize and verbose do)"
%     zeroRow         "linkseg_cluster: row <i> of X is zero: it has no direction for the cosine metric"
%     tooLarge        "linkseg_cluster: X holds values as large as <v>, so large that their sums overflow: scale X down"
%     badInfo         "linkseg_cluster: INFO is not as linkseg_cluster returned it: <field>: <why>"
%     outOfMemory     "linkseg_cluster: the labels for <k> values of K take <g> GB, more than the <f> GB free"
%     tooManyOutputs  "linkseg_cluster: too many outputs: at most LABELS and INFO"
%   Errors of the modules come through unchanged.
%
%   Example:
%     X = [0 0; 0 1; 1 0; 10 10; 10 11; 11 10];
%     [labels, info] = linkseg_cluster(X, 2);
%     labels'                 % 1 1 1 2 2 2
%     info.initialClusters    % 2
%
%   See also linkseg_segment, linkseg_knn, zelSeedGridNear, rukLeastNear.

% SPDX-License-Identifier: BSD-3-Clause

function [labels, varargout] = linkseg_cluster (X, K, varargin)
  started = tic;
  if nargout > 2
    error ('linkseg:linkseg_cluster:tooManyOutputs', 'linkseg_cluster: too many outputs: at most LABELS and INFO');
  end
  if nargin < 2
    error ('linkseg:linkseg_cluster:wrongInputCount', 'linkseg_cluster: two inputs are needed: X and K');
  end
  [opt, given] = parse_options (varargin);
  if isstruct (X)
    [labels, varargout{1:nargout-1}] = cluster_recut (X, K, opt, given, started);
    return;
  end
  if opt.graph && given.metric
    error ('linkseg:linkseg_cluster:badOption', 'linkseg_cluster: metric does not apply to a graph W');
  end
  if opt.graph && given.columns
    error ('linkseg:linkseg_cluster:badOption', 'linkseg_cluster: columns does not apply to a graph W');
  end
  say = @(varargin) say_if (opt.verbose, varargin{:});
  if opt.graph
    X = cluster_check_graph (X);
  else
    X = cluster_check_points (X, opt.metric);
  end
  n = size (X, 1);
  Ks = cluster_check_k (K, n);

  [V, times] = cluster_graph (X, opt, say);
  % The initial clusters do not depend on K (a K of 1), so that every K is
  % a cut of the one tree.
  [group, leafOf, C, times.initial] = cluster_initial (V, 1, opt, say);
  [linkTab, near, times.zelSeedGridNear] = cluster_seed_scores (V, C, opt.near, say);
  [tree, fallbackAt, times.merging] = cluster_merge (V, C, group, linkTab, 2 * near, opt.verbose, say);
  clear linkTab;
  t = tic;
  pt = cluster_tree (tree, fallbackAt, V, C, leafOf);
  times.tree = toc (t);
  say ('  %-16s %d merges, a leaf per point%s\n', 'tree', n - 1, stage_time (times.tree));
  [labels, minSizes, times.labels] = cluster_labels (Ks, pt, fallbackAt, group, leafOf, V, opt);
  say ('  %-16s %d nested cuts%s\n', 'labels', numel (unique (Ks)), stage_time (times.labels));
  times.total = toc (started);
  if opt.verbose    % (the list of K is written only when it is printed: K may be long)
    say ('  %-16s %s clusters%s\n', 'total', num2str (Ks), stage_time (times.total));
  end
  if nargout > 1
    m = numel (C);
    fallbacks = nnz (fallbackAt(1:max (m - min (Ks), 0)));
    cut = struct ('sizes', pt.sizes, 'initNode', pt.initNode, 'fallbackAt', fallbackAt, 'points', V.P, ...
                  'gapUnit', V.gapUnit);
    [oldLeaf, oldOf] = deal (leafOf, V.of);
    [leafOf, tree, V.of, V.G] = cluster_output_order (leafOf, tree, V);
    cut = cluster_recut_order (cut, oldLeaf, leafOf, oldOf, V.of);
    varargout{1} = struct ('initialClusters', m, 'merges', max (m - min (Ks), 0), 'fallbacks', fallbacks, ...
                           'neighbours', V.kn, 'near', near, 'scale', V.scale, 'columnScale', V.columnScale, 'minSize', minSizes, ...
                           'initial', leafOf, 'tree', pt.tree, 'initialTree', tree, 'distinct', V.of, ...
                           'graph', V.G, 'recut', cut, 'times', times);
  end
end

% ---- Inputs and options ----------------------------------------------------
% One row per option: name, default, check, the text of its message; GIVEN
% the options the caller set.
function [opt, given] = parse_options (args)
  table = {
    'neighbours', 10,    {'whole', 1},  ''
    'near',       3,     {'whole', 1},  ''
    'scale',      [],    @scale_value,  'a positive number or ''local'''
    'maxInitial', 200,   {'whole', 1},  ''
    'minSize',    [],    {'number', 0}, ''
    'graph',      false, {'flag'},      ''
    'verbose',    false, {'flag'},      ''
    'metric',     'euclidean', {'choice', 'euclidean', 'cosine'}, ''
    'columns',    'auto', {'choice', 'auto', 'raw', 'spread'}, ''
  };
  [opt, given] = linkseg_options ('linkseg_cluster', table, args, struct ('neighbors', 'neighbours'));
end

% A positive finite number (as a double), or 'local' in any case.
function [ok, value] = scale_value (value)
  if ischar (value) && strcmpi (value, 'local')
    ok = true;
    value = 'local';
    return;
  end
  ok = isnumeric (value) && isscalar (value) && isreal (value) && value > 0 && value < Inf;
  if ok
    value = double (value);
  end
end

%!demo
%! % Three blobs, one point far from everything, K = 2 ... 5 from one run.
%! randn ('state', 3);
%! X = [randn(200, 2); randn(200, 2) + 6; randn(200, 2) + [6 -6]; 1000 1000];
%! [labels, info] = linkseg_cluster (X, [3 4 5]);
%! for j = 1:3
%!   printf ('K = %d: sizes %s\n', j + 2, mat2str (accumarray (labels(:, j), 1)'));
%! end
%! printf ('%d initial clusters; the last three merges of the tree:\n', info.initialClusters);
%! disp (info.tree(end-2:end, :));

% Tests: run them with `test linkseg_cluster` in Octave.
%!test
%! % the example of the help
%! X = [0 0; 0 1; 1 0; 10 10; 10 11; 11 10];
%! [labels, info] = linkseg_cluster(X, 2);
%! assert (labels', [1 1 1 2 2 2]);       % 1 1 1 2 2 2
%! assert (info.initialClusters, 2);      % 2
%! assert (linkseg_cluster (X([4 1 5 2 6 3], :), 2), [1; 2; 1; 2; 1; 2]);
%!test
%! X = [0 0; 0 1; 5 5; 5 6; 9 0];
%! assert (linkseg_cluster (X, 1), ones (5, 1));
%! assert (linkseg_cluster (X, 5), (1:5)');
%! assert (linkseg_cluster ([2 3], 1), 1);
%!test
%! W = blkdiag (ones (3), ones (2), ones (4));
%! [labels, info] = linkseg_cluster (W, 2, 'graph', true);
%! assert (labels, [1 1 1 1 1 2 2 2 2]');
%! assert (info.fallbacks, 1);
%!error <two inputs are needed> linkseg_cluster (ones (3, 2))
%!error id=linkseg:linkseg_cluster:badK linkseg_cluster (ones (4, 2), 5)
%!error id=linkseg:linkseg_cluster:notFinite linkseg_cluster ([1 2; NaN 4], 1)
%!error id=linkseg:linkseg_cluster:notSquare linkseg_cluster (ones (3, 4), 1, 'graph', true)
%!error id=linkseg:linkseg_cluster:badW linkseg_cluster ([1 -1; 0 1], 1, 'graph', true)
%!error id=linkseg:linkseg_cluster:unknownOption linkseg_cluster (ones (3, 2), 1, 'bogus', 1)
%!error id=linkseg:linkseg_cluster:badOption linkseg_cluster (ones (3, 2), 1, 'near', 0)
