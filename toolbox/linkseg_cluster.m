%LINKSEG_CLUSTER  Cluster points or a weighted graph into K clusters.
%
%   [LABELS, INFO] = linkseg_cluster(X, K) clusters the rows of X into K
%   clusters by agglomerative merging on a k-nearest-neighbour graph.
%   LABELS = linkseg_cluster(X, [K1 K2 ...]) gives one column of labels per
%   K from one run (the cuts of one merge tree).
%   [LABELS, INFO] = linkseg_cluster(X, K, NAME, VALUE, ...) sets options.
%   [LABELS, INFO] = linkseg_cluster(W, K, 'graph', true, ...) clusters the
%   vertices of the graph whose weight matrix is W.
%
%   The steps, timed in INFO.times:
%     linkseg_knn  the exact 'neighbours' nearest neighbours of every
%              distinct point (copies of a point are one vertex, counted once
%              per copy in every score). X is centred and scaled by a power
%              of two first, so points scaled by 1e-170 or 1e+150 give the
%              labels they give at scale 1.
%     graph    the sparse neighbour graph: each neighbour pair weighs
%              exp(-d^2 / scale), both ways (the larger weight when both
%              points list each other).
%     initial  initial clusters: the groups that joining every point to its
%              nearest neighbour makes (when they share an edge; in a graph:
%              the vertex of its strongest weight). While there are more than
%              max('maxInitial', K) groups, groups join the group they have the
%              highest mean weight to, the strongest pairs first, stopping at
%              that count (groups with no edge to another join the one whose
%              centroid is nearest; in a graph, the next smallest). When
%              there are fewer groups than K (evenly spaced points, a graph
%              of equal weights), they are cut into max(K, min(maxInitial,
%              20)) pieces along their principal axis (in a graph, in
%              breadth-first order).
%     zelSeedGridNear  pair scores of the near clusters (rukFindKcCluster
%              marks the 'near' nearest of each cluster by mean link).
%     merging  the pair with the highest score (rukLeastNear on the negated
%              table, over each cluster's listed near clusters) merges, and
%              the merged cluster is rescored against every cluster it shares
%              an edge with (the directed scores of zelOneWayScoreAll and
%              zelOneWayScore, from the sums of the weights between every
%              vertex and every cluster), down to one cluster: INFO.tree.
%              When no pair with a positive score is left (the graph falls
%              into pieces), the two clusters whose centroids lie nearest
%              join; in a graph, the smallest and the next smallest.
%     labels   the tree cut at K clusters, with the minSize rule below.
%
%   minSize and far clusters: a cluster smaller than minSize points is never
%   one of the K while a larger one could be split instead: the cut moves
%   down the tree (K + 1, K + 2, ... clusters) until K clusters hold at least
%   minSize points, and every smaller cluster joins the one of those it has
%   the most weight to (the nearest by centroid, in a graph the largest, when
%   it has none). A small cluster that lies far from every other point stands
%   as one of the K: far is more than twice the root mean square distance of
%   the points from their mean (in a graph: no edge leaves it). So a single
%   point 150 standard deviations away from three blobs is the fourth of
%   K = 4 clusters, and a blob is not split for it; at K = 3 it still stands,
%   and the two nearest blobs share a cluster.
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
%   case, a unique prefix is enough). The defaults were chosen on the evaluation
%   of make quality-cluster (bench/quality: iris, wine, breast cancer and
%   digits from python3-sklearn, raw and standardised, and 12 drawn sets:
%   moons, rings, anisotropic, unequal and varied blobs, an overlapping 10-D
%   mixture, sizes 1:10, outliers, copies, 1-D chains, a far point), NMI at
%   the true K; what each does there is said with it.
%     'neighbours'  (alias 'neighbors') the nearest neighbours of every
%                   point (default 10; at most n - 1 are used). More joins
%                   more of the graph: 20 helped iris std and the 10-D
%                   mixture but split unequal blobs wrongly (mean 0.82
%                   against 0.84).
%     'scale'       the weight scale s of exp(-d^2/s), a positive number in
%                   the units of X squared (default: 20 times the median
%                   squared distance of all neighbour pairs, robust against
%                   far outliers; 1 when every distance is 0). Smaller makes
%                   weights fall off faster and keeps small groups apart
%                   (x0.25: breast cancer std from 0.67 to 0.01); larger
%                   blurs nearby clusters together (x4: unequal blobs from
%                   0.95 to 0.66).
%                   'local': a scale per point instead, the pair i, j
%                   weighing exp(-d^2 / (20 * sigma_i * sigma_j)) with
%                   sigma_i the distance of point i to its 7th neighbour
%                   (its last, with fewer neighbours); INFO.scale is then
%                   20 * median(sigma)^2. It follows the density: on the
%                   evaluation it left the mean of the real sets at 0.691
%                   (iris std 0.75, digits 0.90 either way) and lowered the
%                   drawn sets from 0.939 to 0.906 (unequal blobs 0.95 to
%                   0.66: the 10-point blob is taken as dense as the others;
%                   outliers 4% 0.97 to 0.95; far outlier 1.00 to 0.91), so
%                   it is not the default. Factors 1 to 40 for the 20 and
%                   5th to 10th neighbours did no better.
%     'maxInitial'  the most initial clusters (default 200): the score
%                   tables are nC-by-nC, so this and K, not n, bound their
%                   memory. Fewer initial clusters join more by mean weight
%                   before the scores decide: 20 lowered the mean from 0.84
%                   to 0.82 (breast cancer std 0.67 to 0.47).
%     'minSize'     the fewest points of a cluster among the K, as above
%                   (default ceil(0.05 * n / K); 0 or 1 turns the rule off).
%                   Without it outliers take clusters of their own: outliers
%                   4% from 0.97 to 0.01, breast cancer from 0.41 to 0.015.
%                   Raise it when small clusters of outliers remain; lower it
%                   to keep a small true cluster (unequal blobs: 10 of 620).
%     'near'        Kc, the near clusters of every cluster that
%                   zelSeedGridNear scores (default 3, at most nC - 1); the
%                   merge lists keep 2*Kc of them. It changes the labels
%                   little: 2, 3, 5 and 10 give the same labels on every set
%                   but the evenly spaced chain (0.81 with 2 and 3, 0.64
%                   with 5 and 10) and digits std (0.001). Fewer is faster
%                   on many initial clusters; more scores more pairs at the
%                   start (the merging rescores every linked pair anyway).
%     'graph'       true: the first input is W (default false).
%     'verbose'     true: print every stage with its time, and during a
%                   long merging the fraction of merges done at most every
%                   5 seconds ("  merging: 42% (12.3 s)"; default false).
%
%   Outputs
%     LABELS  n-by-numel(K) double: column j holds cluster numbers 1 ... K(j),
%             numbered in the order the clusters first appear (LABELS(1, j)
%             is 1).
%     INFO    struct:
%             initialClusters  m, the leaves of the tree
%             merges, fallbacks  merges made to reach min(K), and how many
%                       of them joined clusters without a scored pair
%             neighbours, scale  the values used (0 and NaN for a graph)
%             near      Kc used
%             minSize   the minSize used for each K (1-by-numel(K))
%             initial   n-by-1, the leaf (initial cluster) of every point,
%                       numbered by first appearance
%             tree      (m-1)-by-3 merge history in the linkage format of
%                       Octave's statistics package and MATLAB: row r joins
%                       nodes tree(r,1) < tree(r,2) into node m + r (nodes
%                       1 ... m are the leaves) at height tree(r,3), heights
%                       rising (1/score, or twice the last height for a join
%                       without a score). cluster(tree, 'maxclust', k) of the
%                       statistics package gives the leaves' clusters at k:
%                       T(INFO.initial) are the labels for K = k with minSize
%                       0; dendrogram(tree) draws it.
%             distinct  n-by-1, the graph vertex (distinct point) of every
%                       point, numbered by first appearance
%             graph     the sparse weights that were scored, over the
%                       distinct points (the vertices of W for a graph)
%             times     seconds per stage: linkseg_knn, graph, initial,
%                       zelSeedGridNear, merging, labels, total
%
%   Warnings (identifiers linkseg:linkseg_cluster:<reason>), where the data
%   cannot support K clusters; the labels are still K clusters:
%     tooFewDistinct  fewer distinct points than K: copies of a point are
%                     split (the largest cluster halved, by point order)
%     disconnected    the graph falls into more pieces than K: some were
%                     joined by nearest centroid (in a graph: by size)
%     smallClusters   no cut of the tree gives K clusters of minSize points:
%                     the plain cut at K is returned
%
%   The result is deterministic: no random numbers are drawn. Memory: the
%   graph stays sparse (about 2*n*neighbours stored weights), linkseg_knn
%   takes about n*(d + 1) doubles, the score tables nC-by-nC for nC initial
%   clusters (at most max(maxInitial, K)), and the merging keeps the weight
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

function [labels, info] = linkseg_cluster (X, K, varargin)
  started = tic;
  if nargin < 2
    error ('linkseg:linkseg_cluster:wrongInputCount', 'linkseg_cluster: two inputs are needed: X and K');
  end
  opt = parse_options (varargin);
  say = @(varargin) say_if (opt.verbose, varargin{:});
  if opt.graph
    X = check_graph (X);
  else
    X = check_points (X);
  end
  n = size (X, 1);
  Ks = check_k (K, n);

  [V, times] = build_graph (X, opt, say);
  t = tic;
  [group, splitNote] = initial_groups (V, max (Ks), opt);
  [group, leafOf, C] = number_leaves (group, V);
  m = numel (C);
  times.initial = toc (t);
  say ('  %-16s %d initial clusters from nearest neighbours%s%s\n', 'initial', m, splitNote, ...
       stage_time (times.initial));

  t = tic;
  near = min (opt.near, max (m - 1, 1));
  linkTab = [];
  if m > 1
    linkTab = zelSeedGridNear (V.G, C, near);
  end
  times.zelSeedGridNear = toc (t);
  if m > 1
    say ('  %-16s %d x %d score table, %d near pairs scored (Kc = %d)%s\n', 'zelSeedGridNear', ...
         m, m, nnz (triu (linkTab > -1e10, 1)), near, stage_time (times.zelSeedGridNear));
  end
  t = tic;
  [tree, fallbackAt] = merge_tree (V, C, group, linkTab, 2 * near, opt.verbose);
  clear linkTab;
  times.merging = toc (t);
  say ('  %-16s %d merges to one cluster, the best pair by rukLeastNear (%d without a scored pair: joined by centroid or size)%s\n', ...
       'merging', max (m - 1, 0), nnz (fallbackAt), stage_time (times.merging));

  t = tic;
  labels = zeros (n, numel (Ks));
  minSizes = zeros (1, numel (Ks));
  for k = 1:numel (Ks)
    [labels(:, k), minSizes(k)] = labels_for_k (Ks(k), tree, fallbackAt, group, leafOf, V, opt);
  end
  times.labels = toc (t);
  times.total = toc (started);
  say ('  %-16s %s clusters%s\n', 'total', num2str (Ks), stage_time (times.total));
  fallbacks = nnz (fallbackAt(1:max (m - min (Ks), 0)));
  info = struct ('initialClusters', m, 'merges', max (m - min (Ks), 0), 'fallbacks', fallbacks, ...
                 'neighbours', V.kn, 'near', near, 'scale', V.scale, 'minSize', minSizes, ...
                 'initial', leafOf, 'tree', tree, 'distinct', V.of, 'graph', V.G, 'times', times);
end

% ---- Inputs and options ----------------------------------------------------
function opt = parse_options (args)
  defaults = struct ('neighbours', 10, 'near', 3, 'scale', [], 'maxInitial', 200, 'minSize', [], ...
                     'graph', false, 'verbose', false);
  [opt, given] = linkseg_options ('linkseg_cluster', defaults, args, struct ('neighbors', 'neighbours'));
  for name = fieldnames (given)'
    name = name{1};
    if ~given.(name)
      continue;
    end
    value = opt.(name);
    switch name
      case {'graph', 'verbose'}
        if ~(isscalar (value) && (islogical (value) || isnumeric (value)) && isreal (value) ...
             && (value == 0 || value == 1))
          error ('linkseg:linkseg_cluster:badOption', 'linkseg_cluster: %s must be true or false', name);
        end
        value = logical (value);
      case 'scale'
        if ischar (value) && strcmpi (value, 'local')
          opt.scale = 'local';
          continue;
        end
        if ~(isnumeric (value) && isscalar (value) && isreal (value) && value > 0 && value < Inf)
          error ('linkseg:linkseg_cluster:badOption', 'linkseg_cluster: scale must be a positive number or ''local''');
        end
        value = double (value);
      case 'minSize'
        if ~(isnumeric (value) && isscalar (value) && isreal (value) && value >= 0 && value < Inf)
          error ('linkseg:linkseg_cluster:badOption', 'linkseg_cluster: minSize must be a number of at least 0');
        end
        value = double (value);
      otherwise
        if ~(isnumeric (value) && isscalar (value) && isreal (value) && value == fix (value) ...
             && value >= 1)
          error ('linkseg:linkseg_cluster:badOption', ...
                 'linkseg_cluster: %s must be a whole number of at least 1', name);
        end
        value = double (value);
    end
    opt.(name) = value;
  end
end

function Ks = check_k (K, n)
  ok = (isnumeric (K) || islogical (K)) && isreal (K) && ~isempty (K) && isvector (K) && ~issparse (K);
  if ok
    Ks = double (K(:)');
    ok = all (Ks == fix (Ks) & Ks >= 1 & Ks <= n);
  end
  if ~ok
    error ('linkseg:linkseg_cluster:badK', 'linkseg_cluster: K must be a whole number within 1 ... %d', n);
  end
end

function X = check_points (X)
  if ~((isnumeric (X) || islogical (X)) && isreal (X) && ndims (X) == 2 && size (X, 1) >= 1)
    error ('linkseg:linkseg_cluster:badX', ...
           'linkseg_cluster: X must be a real numeric n-by-d matrix with n >= 1');
  end
  X = double (full (X));
  bad = ~isfinite (X);
  if any (bad(:))
    row = find (any (bad, 2), 1);
    what = 'Inf';
    if any (isnan (X(row, :)))
      what = 'NaN';
    end
    error ('linkseg:linkseg_cluster:notFinite', 'linkseg_cluster: row %d of X holds %s', row, what);
  end
end

function G = check_graph (W)
  if ~((isnumeric (W) || islogical (W)) && ndims (W) == 2 && size (W, 1) == size (W, 2) ...
       && size (W, 1) >= 1)
    error ('linkseg:linkseg_cluster:notSquare', 'linkseg_cluster: W must be a square matrix');
  end
  if ~isreal (W)
    error ('linkseg:linkseg_cluster:badW', 'linkseg_cluster: W must be real numeric, finite and non-negative');
  end
  G = sparse (double (W));
  [~, ~, v] = find (G);
  if any (~isfinite (v) | v < 0)
    error ('linkseg:linkseg_cluster:badW', 'linkseg_cluster: W must be real numeric, finite and non-negative');
  end
end



% ---- Graph -------------------------------------------------------------------
% The vertices and the weighted graph. For points, the vertices are the
% distinct rows of X in the order they first appear (copies of a point are one
% vertex, listed once per copy in the member lists, so every copy counts in the
% scores), centred and scaled by a power of two so that squared distances
% neither underflow nor overflow. V holds:
%   n, of (vertex of every point), mult (copies per vertex), P (the scaled
%   points, [] for a graph), unit (their scale factor), G (the graph that is
%   scored), Gt (its transpose, [] when it is symmetric), S (G + G', or G
%   when symmetric, without its diagonal: adjacency and link strength),
%   nearest (the vertex every vertex joins first), kn, scale (in the units of
%   X), gapUnit (the far-outlier distance, in the units of P).
function [V, times] = build_graph (X, opt, say)
  times = struct ('linkseg_knn', 0, 'graph', 0, 'initial', 0, 'zelSeedGridNear', 0, 'merging', 0, ...
                  'labels', 0, 'total', 0);
  n = size (X, 1);
  if opt.graph
    say ('linkseg_cluster: a graph of %d vertices\n', n);
    t = tic;
    V.n = n; V.of = (1:n)'; V.mult = ones (n, 1); V.P = []; V.unit = 1;
    V.G = X;
    if issymmetric (X)
      S = X;
      V.Gt = [];
    else
      V.Gt = X';
      S = X + V.Gt;
    end
    S = S - spdiags (diag (S), 0, n, n);
    V.S = S;
    V.nearest = strongest_neighbour (S);
    V.kn = 0; V.scale = NaN; V.gapUnit = Inf;
    times.graph = toc (t);
    if opt.verbose
      say ('  %-16s %d edges%s\n', 'graph', nnz (triu (S, 1)), stage_time (times.graph));
    end
    return;
  end
  say ('linkseg_cluster: %d points in %d dimensions\n', n, size (X, 2));
  t = tic;
  [~, firstAt, of] = unique (X, 'rows', 'first');
  [~, order] = sort (firstAt);
  pos(order) = 1:numel (order);
  of = pos(of(:))';
  P = X(firstAt(order), :);
  nu = size (P, 1);
  V.n = nu; V.of = of(:); V.mult = accumarray (of(:), 1, [nu 1]);
  P = bsxfun (@minus, P, mean (P, 1));
  top = max (abs (P(:)));
  unit = 1;
  if top > 0
    unit = pow2 (nextpow2 (top));
  end
  V.P = P / unit; V.unit = unit;
  kn = min (opt.neighbours, nu - 1);
  [d2, nbr, times.linkseg_knn] = neighbour_search (V.P, kn);
  say ('  %-16s %d nearest neighbours of %d distinct points%s\n', 'linkseg_knn', kn, nu, ...
       stage_time (times.linkseg_knn));
  t = tic;
  V.kn = kn;
  local = ischar (opt.scale);
  if local
    % A scale per point: sigma(i), the distance of point i to its 7th
    % neighbour (its last when it has fewer), and a pair i, j weighs
    % exp(-d^2 / (20 * sigma(i) * sigma(j))); 20 as for the global scale.
    % Distinct points lie apart, so sigma is positive unless the distances
    % underflow: such points take the least positive sigma (1 if none is).
    sig = ones (1, nu);
    if kn > 0
      sig = sqrt (d2(min (7, kn), :));
      positive = sig > 0;
      if any (positive)
        sig(~positive) = min (sig(positive));
      else
        sig(:) = 1;
      end
    end
    s = 20 * median (sig) ^ 2;                    % reported: the typical scale
  elseif isempty (opt.scale)
    base = 0;
    if kn > 0
      base = median (d2(:));                      % robust: far outliers do not move it
      if ~(base > 0)
        base = mean (d2(:));
      end
    end
    if ~(base > 0)
      base = 1;
    end
    s = 20 * base;
  else
    s = opt.scale / unit ^ 2;
  end
  V.scale = s * unit ^ 2;
  V.gapUnit = 2 * sqrt (sum (V.mult' * (V.P .^ 2)) / n);   % twice the root mean square radius
  from = repmat (1:nu, kn, 1);
  if local
    w = exp (-d2(:) ./ (20 * reshape (sig(from) .* sig(max (nbr, 1)), [], 1)));
  else
    w = exp (-d2(:) / s);
  end
  G = sparse (from(:), nbr(:), w, nu, nu);
  G = max (G, G');                                % j near i or i near j: both ways
  V.G = G;
  V.Gt = [];
  V.S = G;
  if kn > 0
    nearest = nbr(1, :);
    apart = w(1:kn:end)' <= 0;                    % no edge to the nearest: it stays alone
    nearest(apart) = find (apart);
  else
    nearest = 1:nu;
  end
  V.nearest = nearest;
  times.graph = toc (t);
  if opt.verbose
    say ('  %-16s %d edges weighted exp(-d^2/%.3g), sparse%s\n', 'kNN graph', nnz (triu (G, 1)), V.scale, ...
         stage_time (times.graph));
  end
end

% The kn nearest neighbours of every row of P, nearest first (column j: those
% of row j), their squared distances, and the seconds spent:
% linkseg_knn, exact, ties to the lower row number.
function [d2, nbr, spent] = neighbour_search (P, kn)
  t = tic;
  if kn == 0
    d2 = zeros (0, size (P, 1));
    nbr = d2;
  else
    [d2, nbr] = linkseg_knn (P, kn);
    d2 = d2'; nbr = nbr';
  end
  spent = toc (t);
end

% The vertex of the strongest weight of every vertex (itself when it has none;
% the lowest-numbered among equal weights).
function nearest = strongest_neighbour (S)
  [w, nearest] = max (S, [], 1);
  nearest = full (nearest);
  none = full (w) <= 0;
  nearest(none) = find (none);
end

% ---- Initial clusters ------------------------------------------------------
% Every vertex joins its nearest. While there are more than max(maxInitial,
% Kmax) groups, groups join the group of their highest mean weight, the
% strongest such pairs first, stopping at that count; groups without an edge
% to another group join the nearest by centroid (in a graph: the smallest
% join the next smallest). With fewer groups than Kmax, the largest group is
% cut (along its principal axis; in a graph, in breadth-first order) into
% max(Kmax, min(maxInitial, 20)) pieces in all (at most one per vertex): such
% data (evenly spaced points, a graph of equal weights) hold no finer
% structure for more pieces to find, and every piece costs a merge.
function [group, note] = initial_groups (V, Kmax, opt)
  note = '';
  nu = V.n;
  group = components (nu, 1:nu, V.nearest);
  most = max (opt.maxInitial, Kmax);
  while max (group) > most
    nG = max (group);
    [partner, key] = best_mean_partner (V.S, group, V.mult);
    if ~any (partner ~= 1:nG)
      [partner, key] = fallback_partner (V, group);
    end
    group = join_groups (group, partner, key, most);
  end
  if max (group) < min (Kmax, nu)
    note = sprintf (' (%d groups, fewer than K: cut)', max (group));
    group = split_groups (V, group, min (nu, max (Kmax, min (opt.maxInitial, 20))));
  end
end

% Labels 1, 2, ... over the elements 1 ... n of the pieces that the edges
% u(i) - v(i) make, numbered by their lowest element. Min-label hooking with
% pointer jumping: every pointer leads to a lower element.
function labels = components (n, u, v)
  parent = 1:n;
  u = u(:)'; v = v(:)';
  while true
    pu = parent(u); pv = parent(v);
    diffr = pu ~= pv;
    if ~any (diffr)
      break;
    end
    hi = max (pu(diffr), pv(diffr));
    lo = min (pu(diffr), pv(diffr));
    [hs, order] = sortrows ([hi(:) lo(:)]);
    firstOf = [true; diff(hs(:, 1)) ~= 0];
    hs = hs(firstOf, :);
    parent(hs(:, 1)) = min (parent(hs(:, 1)), hs(:, 2)');
    while true
      up = parent(parent);
      if isequal (up, parent)
        break;
      end
      parent = up;
    end
  end
  [~, ~, labels] = unique (parent);
  labels = labels(:)';
end

% For every group, the group it has the highest mean weight to (itself when
% it has no edge to another group), and minus that weight (the key that
% orders the joins).
function [partner, key] = best_mean_partner (S, group, mult)
  n = numel (group);
  nG = max (group);
  M = sparse (1:n, group, mult, n, nG);
  T = M' * S * M;
  count = full (sum (M, 1));
  [i, j, v] = find (T);
  off = i ~= j;
  i = i(off); j = j(off); v = v(off) ./ (count(i)' .* count(j)');
  partner = 1:nG;
  key = zeros (1, nG);
  if isempty (v)
    return;
  end
  [~, order] = sortrows ([j, -v, i]);
  j = j(order); i = i(order); v = v(order);
  firstOf = [true; diff(j) ~= 0];
  partner(j(firstOf)) = i(firstOf);
  key(j(firstOf)) = -v(firstOf);
end

% Groups without a link to another: the group whose centroid is nearest
% (points), or the next smallest group (a graph).
function [partner, key] = fallback_partner (V, group)
  nG = max (group);
  if isempty (V.P)
    count = accumarray (group(:), V.mult, [nG 1])';
    [~, order] = sort (count);
    partner = 1:nG;
    key = zeros (1, nG);
    partner(order(1:end-1)) = order(2:end);
    key(order) = 1:nG;
  else
    M = sparse (group, 1:V.n, V.mult, nG, V.n);
    centre = bsxfun (@rdivide, M * V.P, full (sum (M, 2)));
    [d2, nbr] = neighbour_search (centre, 1);
    partner = nbr(1, :);
    key = d2(1, :);
  end
end

% Joins group g to partner(g), in the order of key (least first, lower group
% first among equal keys), while more than `most` groups remain.
function group = join_groups (group, partner, key, most)
  nG = numel (partner);
  labels = components (nG, 1:nG, partner);
  if max (labels) >= most
    % Every join at once leaves at least `most`: no order needed.
    group = labels(group);
    return;
  end
  % The joins in key order, as many as leave `most` groups: each join leaves
  % one group fewer or the same, so the fewest joins that reach `most` are
  % found by bisection over their number.
  [~, order] = sortrows ([key(:), (1:nG)']);
  order = order';
  lo = 0;                                           % leaves more than `most`
  hi = nG;                                          % leaves at most `most`
  while hi - lo > 1
    mid = floor ((lo + hi) / 2);
    if max (components (nG, order(1:mid), partner(order(1:mid)))) > most
      lo = mid;
    else
      hi = mid;
    end
  end
  labels = components (nG, order(1:hi), partner(order(1:hi)));
  group = labels(group);
end

% Cuts the groups into `target` pieces in all, each into a number of pieces
% in proportion to its vertices (largest remainders first, lower group first
% among equal): into runs of equal length along its principal axis (points)
% or in breadth-first order (a graph).
function group = split_groups (V, group, target)
  nG = max (group);
  sizes = accumarray (group(:), 1, [nG 1])';
  share = sizes * target / sum (sizes);
  pieces = max (floor (share), 1);
  [~, order] = sortrows ([-(share - floor (share)); 1:nG]');
  for g = order'
    if sum (pieces) >= target
      break;
    end
    if pieces(g) < sizes(g)
      pieces(g) = pieces(g) + 1;
    end
  end
  pieces = min (pieces, sizes);
  next = nG;
  for g = find (pieces > 1)
    idx = find (group == g);
    if isempty (V.P)
      order = breadth_first (V.S(idx, idx));
    else
      Y = bsxfun (@minus, V.P(idx, :), mean (V.P(idx, :), 1));
      [vec, val] = eig (Y' * Y);
      [~, top] = max (diag (val));
      [~, order] = sort (Y * vec(:, top));
    end
    run = floor ((0:numel (idx) - 1) * pieces(g) / numel (idx));   % 0 ... pieces - 1
    part = run > 0;
    group(idx(order(part))) = next + run(part);
    next = next + pieces(g) - 1;
  end
  [~, ~, group] = unique (group);
  group = group(:)';
end

% Breadth-first order of the vertices of S from vertex 1 (vertices of equal
% depth in index order; unreached vertices last, in index order).
function order = breadth_first (S)
  n = size (S, 1);
  seen = false (n, 1);
  seen(1) = true;
  order = 1;
  frontier = 1;
  while ~isempty (frontier)
    next = find (any (S(:, frontier), 2) & ~seen);
    seen(next) = true;
    order = [order; next];
    frontier = next;
  end
  order = [order; find(~seen)];
end

% Numbers the groups (the leaves) by the first point in them: leaf c is
% cluster c of info.initial. C{c} lists the vertices of leaf c, each as many
% times as it has copies.
function [group, leafOf, C] = number_leaves (group, V)
  pointGroup = reshape (group(V.of), 1, []);
  [~, firstAt] = unique (pointGroup, 'first');
  [~, order] = sort (firstAt);
  map = zeros (1, max (group));
  map(pointGroup(firstAt(order))) = 1:numel (order);
  group = map(group);
  leafOf = reshape (group(V.of), [], 1);
  m = max (group);
  [~, byGroup] = sort (group);
  members = repelem (byGroup, V.mult(byGroup)');
  sizes = accumarray (group(:), V.mult, [m 1]);
  C = mat2cell (members, 1, sizes);
end

% ---- Merging -------------------------------------------------------------------
% Agglomerative merging down to one cluster; the history in the linkage
% format: row r = [a b h] joins clusters a and b (leaves 1 ... m, row r forms
% cluster m + r) at height h. The pair with the highest score merges first;
% its height is 1/score, raised where needed so that heights never fall.
% When no pair with a positive score is left, the two clusters whose
% centroids lie nearest join (in a graph: the smallest and the next
% smallest), at twice the height before (fallbackAt(r) marks such rows).
% T is the negated score table: its least entry is the pair with the highest
% score, and unscored pairs (-1e10 in the tables, +1e10 here) are never
% chosen. Column c of near lists the (at most L) clusters with the best
% scores against c; the search looks at the listed pairs while the lists are
% short against the number of clusters, and at the whole table after that.
% After a merge the merged cluster is rescored against every cluster it
% shares an edge with (the scores of zelOneWayScoreAll and zelOneWayScore,
% from the sums of the weights between each vertex and each cluster: see
% link_sums).
function [tree, fallbackAt] = merge_tree (V, C, group, linkTab, L, verbose)
  live = numel (C);
  m = live;
  tree = zeros (max (m - 1, 0), 3);
  fallbackAt = false (1, max (m - 1, 0));
  if m < 2
    return;
  end
  unscored = 1e10;
  % Whole columns are copied through an index vector: in Octave a plain ':'
  % column shares the table's storage, and the next write would copy the table.
  whole = (1:live)';
  slots = (1:L)';
  T = -linkTab;
  clear linkTab;
  T(T >= 0) = unscored;                             % pairs without any link score 0: not scored
  near = best_partners (T, L);
  owner = group;                                    % the live cluster of every vertex
  node = 1:m;                                       % the tree node of every live cluster
  count = cellfun (@numel, C);
  if isempty (V.P)
    centre = [];
  else
    centre = zeros (m, size (V.P, 2));
    for c = 1:m
      centre(c, :) = sum (V.P(C{c}, :), 1);
    end
  end
  clear C;
  [sums, inTab, outTab] = link_sums ('start', V, owner, m);
  vertices = (1:V.n)';
  height = 0;
  % With verbose, the fraction of merges done at most every 5 seconds (a
  % million points take minutes here).
  progress = linkseg_progress ('start', verbose, '  merging', m - 1);
  for r = 1:m - 1
    progress = linkseg_progress ('step', progress, r - 1);
    [best, a, b] = rukLeastNear (T, live, near);
    if best >= unscored
      [best, a, b] = rukLeastNear (T, live);        % pairs that no list holds
    end
    if best >= unscored
      [a, b] = fallback_pair (count(1:live), centre);
      fallbackAt(r) = true;
      height = max (2 * height, 1);
    else
      height = max (-1 / best, height + eps (height));
    end
    tree(r, :) = [sort([node(a) node(b)]), height];

    % Merge b into a; the last live cluster takes b's place.
    last = live;
    owner(owner == b) = a;
    node(a) = m + r;
    count(a) = count(a) + count(b);
    if ~isempty (centre)
      centre(a, :) = centre(a, :) + centre(b, :);
    end
    near(near == b) = a;
    if b ~= last
      owner(owner == last) = b;
      node(b) = node(last);
      count(b) = count(last);
      if ~isempty (centre)
        centre(b, :) = centre(last, :);
      end
      T(:, b) = T(whole, last);
      T(b, :) = T(last, :);
      T(b, b) = unscored;
      near(:, b) = near(slots, last);
      near(near == last) = b;
    end
    if sums.kept
      % In place (columns after `last` go unread; whole columns through an
      % index vector, as for T).
      inTab(:, a) = inTab(:, a) + inTab(:, b);
      inTab(:, b) = inTab(vertices, last);
      if ~isempty (outTab)
        outTab(:, a) = outTab(:, a) + outTab(:, b);
        outTab(:, b) = outTab(vertices, last);
      end
    end
    T(last, :) = unscored;
    T(:, last) = unscored;
    near(:, last) = NaN;
    live = live - 1;
    if live == 1
      break;
    end

    % Rescore the merged cluster against every cluster it shares an edge with;
    % every other pair with it scores 0 and stays unscored.
    T(a, :) = unscored;
    T(:, a) = unscored;
    near(:, a) = NaN;
    [others, out, in] = link_sums ('score', sums, inTab, outTab, V, owner, a, live, count);
    if isempty (others)
      continue;
    end
    negated = -(out + in);
    negated(negated >= 0) = unscored;
    T(a, others) = negated;
    T(others, a) = negated';
    [~, order] = sort (negated);
    top = others(order(1:min (L, end)));
    near(1:numel (top), a) = top';
    % A neighbour lists a in place of its worst listed partner when a scores
    % better than that one (an empty slot or a gone cluster is the worst).
    lists = near(:, others);
    listed = ~isnan (lists);
    held = repmat (unscored, size (lists));
    cols = repmat (others, L, 1);
    held(listed) = T(sub2ind (size (T), lists(listed), cols(listed)));
    [worst, at] = max (held, [], 1);
    put = ~any (lists == a, 1) & negated < worst;
    near(sub2ind (size (near), at(put), others(put))) = a;
  end
  if progress.shown                                 % a short merging prints only its stage line
    linkseg_progress ('stop', progress);
  end
end

% The directed scores of the merged cluster a. For a vertex x and a cluster
% Y let in(x, Y) = the sum of G(y, x) and out(x, Y) = the sum of G(x, y) over
% the members y of Y (each copy counted). Then
%   D(a -> Y) = sum over the members y of Y of in(y, a) * out(y, a),
%   D(Y -> a) = sum over the members x of a of in(x, Y) * out(x, Y),
% each divided by the squared size of its from-cluster: the scores of
% zelOneWayScore. When the vertex-by-cluster tables fit (at most 2.5e8
% entries, 2 GB: a million points and 200 initial clusters) they are kept
% and merged column by column (in merge_tree), so a rescoring costs
% O(vertices + |a| * neighbours) even on a dense graph; otherwise the sums
% of the columns of a come from two sparse products on every merge.
%   [sums, inTab, outTab] = link_sums ('start', V, owner, m)
%   [others, out, in] = link_sums ('score', sums, inTab, outTab, V, owner, a, live, count)
function [r1, r2, r3] = link_sums (what, varargin)
  switch what
    case 'start'
      [V, owner, m] = varargin{:};
      sums.kept = V.n * m * (1 + ~isempty (V.Gt)) <= 2.5e8;
      sums.G = V.G;
      sums.Gt = V.Gt;                               % [] when G is symmetric
      r2 = [];
      r3 = [];
      if sums.kept
        Mo = sparse (owner, 1:V.n, V.mult, m, V.n);
        r2 = full (V.G' * Mo');                     % in(x, Y)
        if ~isempty (V.Gt)                          % else symmetric: out = in
          r3 = full (V.G * Mo');
        end
      end
      r1 = sums;
    case 'score'
      [sums, inAll, outAll, V, owner, a, live, count] = varargin{:};
      inA = find (owner == a);
      mult = V.mult;
      if sums.kept
        if isempty (outAll)
          outAll = inAll;
        end
        % The clusters that share an edge with a: from the rows of a in the
        % tables while they are small, else from the graph's columns of a.
        if numel (inA) * live <= 4e6
          linked = any (inAll(inA, 1:live) ~= 0, 1) | any (outAll(inA, 1:live) ~= 0, 1);
          linked(a) = false;
          others = find (linked);
        else
          touched = any (sums.G(:, inA), 2);
          if ~isempty (sums.Gt)
            touched = touched | any (sums.Gt(:, inA), 2);
          end
          others = unique (owner(touched));
          others(others == a) = [];
        end
        inX = inAll(inA, others);                   % in(x, Y), x in a
        outX = outAll(inA, others);
        toA = mult .* inAll(:, a) .* outAll(:, a);  % per vertex y: in(y, a) * out(y, a)
        in = (mult(inA)' * (inX .* outX)) ./ count(others) .^ 2;
        out = accumarray (owner(:), toA, [live 1])';
        r1 = others; r2 = out(others) / count(a) ^ 2; r3 = in;
        return;
      else
        Mo = sparse (owner, 1:V.n, mult, live, V.n);
        Ga = sums.G(:, inA);
        inX = (Mo * Ga)';                           % in(x, Y) = sum of G(y, x), y in Y
        if isempty (sums.Gt)
          outX = inX;
          q = Ga * mult(inA);
          p = q;
        else
          Gta = sums.Gt(:, inA);
          outX = (Mo * Gta)';
          q = Ga * mult(inA);                       % out(y, a) = sum of G(y, x), x in a
          p = Gta * mult(inA);                      % in(y, a) = sum of G(x, y), x in a
        end
        toA = mult .* full (p .* q);
      end
      linked = any (inX ~= 0, 1) | any (outX ~= 0, 1);
      linked(a) = false;
      others = find (linked);
      in = (mult(inA)' * (inX(:, others) .* outX(:, others))) ./ count(others) .^ 2;
      out = accumarray (owner(:), toA, [live 1])';
      out = full (out(others)) / count(a) ^ 2;
      r1 = others; r2 = out; r3 = full (in);
  end
end

% No scored pair is left: the two clusters whose centroids are nearest
% (points; centre holds the sums of the members; the lowest column, then row,
% among equal distances), or the smallest cluster and the next smallest (a
% graph; lowest numbers among equal sizes); smaller number first.
function [a, b] = fallback_pair (count, centre)
  live = numel (count);
  if isempty (centre)
    [~, order] = sort (count);                      % stable: equal sizes by number
    a = order(1);
    b = order(2);
  else
    mid = bsxfun (@rdivide, centre(1:live, :), count(:));
    sq = sum (mid .^ 2, 2);
    dist = bsxfun (@plus, sq, sq') - 2 * (mid * mid');
    dist(1:live+1:end) = Inf;
    [~, at] = min (dist(:));
    [a, b] = ind2sub ([live live], at);
  end
  if a > b
    t = a; a = b; b = t;
  end
end

% Column c: the (at most L) rows with the least entries of column c below the
% unscored mark, least first; NaN fills the rest.
function near = best_partners (T, L)
  nC = size (T, 1);
  near = NaN (L, nC);
  for c = 1:nC
    scored = find (T(:, c) < 1e10);
    [~, order] = sort (T(scored, c));
    pick = scored(order(1:min (L, end)));
    near(1:numel (pick), c) = pick;
  end
end

% ---- Labels ------------------------------------------------------------------
% The K clusters of every point. The tree cut at K clusters, unless a cluster
% of the cut is smaller than minSize and not far from every other point: then
% the cut moves down the tree (to K + 1, K + 2, ... clusters) until K clusters
% are at least minSize or far, and every smaller cluster joins the one of
% them it has the most weight to (the nearest by centroid, or in a graph the
% largest, when it has none). Far: every point outside it lies more than
% V.gapUnit away (ten times the root mean square nearest-neighbour distance);
% in a graph, no edge leaves it.
function [labels, minSize] = labels_for_k (K, tree, fallbackAt, group, leafOf, V, opt)
  m = size (tree, 1) + 1;
  n = numel (leafOf);
  if isempty (opt.minSize)
    minSize = ceil (0.05 * n / K);
  else
    minSize = opt.minSize;
  end
  if K >= m
    labels = split_copies (leafOf, K);
    return;
  end
  if K > 1 && any (fallbackAt(1:m - K))
    warning ('linkseg:linkseg_cluster:disconnected', ...
             ['linkseg_cluster: the neighbour graph falls into more pieces than K = %d: ' ...
              '%d were joined by nearest centroid or size'], K, nnz (fallbackAt(1:m - K)));
  end
  points = accumarray (leafOf, 1, [m 1])';
  size_of = [points, zeros(1, m - 1)];
  for r = 1:m - 1
    size_of(m + r) = size_of(tree(r, 1)) + size_of(tree(r, 2));
  end
  far = NaN (1, 2 * m - 1);
  cut = K;
  found = false;
  while cut <= m
    leafNode = cut_tree (tree, m, cut);
    ids = unique (leafNode);
    small = ids(size_of(ids) < minSize);
    for s = small(isnan (far(small)))
      far(s) = is_far (V, group, leafNode == s);
    end
    keep = ids(size_of(ids) >= minSize | far(ids) == 1);
    if numel (keep) >= K
      found = true;
      break;
    end
    cut = cut + 1;
  end
  if ~found || cut == K
    if ~found
      warning ('linkseg:linkseg_cluster:smallClusters', ...
               'linkseg_cluster: no %d clusters of at least minSize = %g points are found: the tree is cut at %d', ...
               K, minSize, K);
    end
    leafNode = cut_tree (tree, m, K);
    labels = first_appearance (reshape (leafNode(leafOf), [], 1));
    return;
  end
  % Clusters of the cut on the vertices; the small ones join.
  [~, vc] = ismember (reshape (leafNode(group), 1, []), ids);
  nI = numel (ids);
  M = sparse (1:V.n, vc, V.mult, V.n, nI);
  strength = full (M' * V.S * M);
  isKept = ismember (ids, keep);
  target = 1:nI;
  for s = find (~isKept)
    w = strength(s, :);
    w(~isKept) = -Inf;
    [best, t] = max (w);
    if ~(best > 0)
      if isempty (V.P)
        sz = size_of(ids);
        sz(~isKept) = -Inf;
        [~, t] = max (sz);
      else
        mid = bsxfun (@rdivide, M' * V.P, full (sum (M, 1))');
        dist = sum (bsxfun (@minus, mid, mid(s, :)) .^ 2, 2);
        dist(~isKept) = Inf;
        [~, t] = min (dist);
      end
    end
    target(s) = t;
  end
  labels = first_appearance (reshape (target(vc(V.of)), [], 1));
end

% The tree node that every leaf lies in once the first m - cut merges are made.
function leafNode = cut_tree (tree, m, cut)
  parent = 1:(2 * m - 1);
  for r = 1:m - cut
    parent(tree(r, 1:2)) = m + r;
  end
  leafNode = 1:m;
  while true
    up = parent(leafNode);
    if isequal (up, leafNode)
      break;
    end
    leafNode = up;
  end
end

% Whether the vertices `inside` lie far from every other vertex.
function far = is_far (V, group, insideLeaf)
  inside = reshape (insideLeaf(group), [], 1);
  if isempty (V.P)
    far = ~any (any (V.S(~inside, inside)));
    return;
  end
  A = V.P(inside, :);
  B = V.P(~inside, :);
  limit = V.gapUnit ^ 2;
  far = true;
  step = max (1, floor (4e6 / max (size (A, 1), 1)));
  for s = 1:step:size (B, 1)
    part = B(s:min (s + step - 1, end), :);
    d2 = bsxfun (@plus, sum (A .^ 2, 2), sum (part .^ 2, 2)') - 2 * (A * part');
    if any (d2(:) <= limit)
      far = false;
      return;
    end
  end
end

% Fewer leaves than K (fewer distinct points than K): every leaf is a
% cluster, and the largest cluster (lowest number among equal) is cut into
% halves by point order until there are K.
function labels = split_copies (leafOf, K)
  labels = leafOf;
  nL = max (labels);
  if K > nL
    warning ('linkseg:linkseg_cluster:tooFewDistinct', ...
             'linkseg_cluster: the points hold only %d distinct values for K = %d: copies of a point were split among clusters', ...
             nL, K);
  end
  while nL < K
    sizes = accumarray (labels, 1, [nL 1]);
    [~, g] = max (sizes);
    idx = find (labels == g);
    nL = nL + 1;
    labels(idx(ceil (numel (idx) / 2) + 1:end)) = nL;
  end
  labels = first_appearance (labels);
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
