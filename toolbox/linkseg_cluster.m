%LINKSEG_CLUSTER  Cluster points or a weighted graph into K clusters.
%
%   [LABELS, INFO] = linkseg_cluster(X, K) clusters the rows of X into K
%   clusters by agglomerative merging on a k-nearest-neighbour graph.
%   [LABELS, INFO] = linkseg_cluster(X, K, NAME, VALUE, ...) sets options.
%   [LABELS, INFO] = linkseg_cluster(W, K, 'graph', true, ...) clusters the
%   vertices of the graph whose weight matrix is W.
%
%   The steps, timed in INFO.times:
%     knn      the exact k nearest neighbours of every point (Euclidean,
%              after centring X): squared distances to a block of points
%              at a time with linewise_apply, their k lowest with
%              rukLowestRanked, so memory stays O(n * block) and no n-by-n
%              distance matrix is formed.
%     graph    the sparse neighbour graph: each neighbour pair weighs
%              exp(-d^2 / scale), both ways (the larger weight when both
%              points list each other).
%     initial  initial clusters: the groups that joining every point to its
%              nearest neighbour (in a graph: to the vertex of its strongest
%              weight) makes. While there are more than 'maxInitial' of
%              them, every group joins the group it has the highest mean
%              weight to. When there are fewer than K groups, every point
%              starts as a cluster of its own.
%     seed     pair scores of the near clusters with zelSeedGridNear
%              (rukFindKcCluster marks the 'near' nearest of each cluster).
%     merge    the pair with the highest score (rukLeastNear on the negated
%              table, over each cluster's listed near clusters) is merged,
%              and the merged cluster is rescored against every cluster it
%              shares an edge with (zelOneWayScoreAll from it, zelOneWayScore
%              into it), until K clusters remain.
%   Fallback: when no pair with a positive score is left (the graph falls
%   into more pieces than K), the smallest cluster (the lowest-numbered of equal size) is
%   joined to the cluster whose centroid lies nearest to its centroid; in
%   a graph, to the next smallest cluster. INFO.fallbacks counts these.
%
%   Inputs
%     X  n-by-d points, one per row, of any real numeric or logical class
%        (converted to double); all finite. Duplicate points are allowed.
%     W  with 'graph', true: an n-by-n weight matrix, full or sparse, finite
%        and non-negative; it need not be symmetric (it is scored as given;
%        the neighbour relation and the initial groups use both directions).
%        The diagonal is ignored when forming the initial groups.
%     K  the number of clusters, a whole number, 1 <= K <= n.
%
%   Options (name, value pairs; the defaults were chosen on the evaluation
%   in bench/octave/eval_quality.m)
%     'neighbours'  the number of nearest neighbours of every point
%                   (default 10; at most n - 1 are used).
%     'near'        Kc, the near clusters of every cluster that
%                   zelSeedGridNear scores (default 10); the merge lists
%                   keep 2*Kc of them.
%     'scale'       the weight scale s of exp(-d^2/s), a positive number
%                   (default: the mean squared distance of all neighbour
%                   pairs, or 1 when that is 0).
%     'maxInitial'  the most initial clusters (default 200): the score
%                   tables are nC-by-nC, so this, not n, bounds the memory;
%                   fewer, larger initial clusters (joined by mean weight)
%                   also scored better in the evaluation.
%     'graph'       true: the first input is W (default false).
%     'verbose'     true: print every stage with its time (default false).
%
%   Outputs
%     LABELS  n-by-1 double, cluster numbers 1 ... K, numbered in the order
%             the clusters first appear (LABELS(1) is 1).
%     INFO    struct: initialClusters (count after the initial stage),
%             merges, fallbacks, neighbours and scale (the values used; 0
%             and NaN for a graph), near, initial (n-by-1, the initial
%             cluster of every point, numbered like LABELS), graph (the
%             sparse n-by-n weights that were scored), and times (seconds
%             per stage: linewise_apply, rukLowestRanked, graph, initial,
%             zelSeedGridNear, merging, total).
%
%   The result is deterministic: no random numbers are drawn. Memory: the
%   graph stays sparse throughout (about 2*n*neighbours stored weights), the
%   distances take n-by-block doubles at a time (about 32 MB), and the score
%   tables nC-by-nC for nC initial clusters (at most 'maxInitial'). 20,000
%   points in 10 dimensions cluster in about a minute on one core with
%   reference BLAS (most of it in the distance products), peak memory
%   about 200 MB.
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
%     unknownOption   "linkseg_cluster: unknown option <name>"
%     badOption       "linkseg_cluster: <name> must be a whole number of at least 1"
%                     (neighbours, near, maxInitial)
%     badOption       "linkseg_cluster: scale must be a positive number"
%     badOption       "linkseg_cluster: <name> must be true or false" (graph, verbose)
%   Errors of the modules come through unchanged.
%
%   Example:
%     X = [0 0; 0 1; 1 0; 10 10; 10 11; 11 10];
%     [labels, info] = linkseg_cluster(X, 2);
%     labels'                 % 1 1 1 2 2 2
%     info.initialClusters    % 2
%
%   See also linkseg_segment, zelSeedGridNear, rukLeastNear, rukLowestRanked.

% SPDX-License-Identifier: BSD-3-Clause

function [labels, info] = linkseg_cluster (X, K, varargin)
  started = tic;
  if nargin < 2
    error ('linkseg:linkseg_cluster:wrongInputCount', 'linkseg_cluster: two inputs are needed: X and K');
  end
  opt = parse_options (varargin);
  say = @(varargin) say_if (opt.verbose, varargin{:});
  times = struct ('linewise_apply', 0, 'rukLowestRanked', 0, 'graph', 0, 'initial', 0, ...
                  'zelSeedGridNear', 0, 'merging', 0, 'total', 0);

  if opt.graph
    G = check_graph (X);
  else
    X = check_points (X);
  end
  if opt.graph
    n = size (G, 1);
  else
    n = size (X, 1);
  end
  if ~(isnumeric (K) && isscalar (K) && isreal (K) && K == fix (K) && K >= 1 && K <= n)
    error ('linkseg:linkseg_cluster:badK', 'linkseg_cluster: K must be a whole number within 1 ... %d', n);
  end
  K = double (K);

  if opt.graph
    kn = 0;
    scale = NaN;
    say ('linkseg_cluster: a graph of %d vertices, %d clusters\n', n, K);
    t = tic;
    S = G + G';
    S(1:n+1:end) = 0;
    adjacent = S ~= 0;
    nearest = strongest_neighbour (S);
    times.graph = toc (t);
    say ('  %-16s %d edges%s\n', 'graph', nnz (triu (adjacent, 1)), stage_time (times.graph));
  else
    kn = min (opt.neighbours, n - 1);
    say ('linkseg_cluster: %d points in %d dimensions, %d clusters\n', n, size (X, 2), K);
    [d2, nbr, block, times.linewise_apply, times.rukLowestRanked] = nearest_neighbours (X, kn);
    say ('  %-16s squared distances to %d points at a time (%d x %d)%s\n', 'linewise_apply', ...
         block, n, block, stage_time (times.linewise_apply));
    say ('  %-16s %d nearest neighbours of every point%s\n', 'rukLowestRanked', kn, ...
         stage_time (times.rukLowestRanked));
    t = tic;
    scale = opt.scale;
    if isempty (scale)
      scale = mean (d2(:));
      if ~(scale > 0)
        scale = 1;
      end
    end
    from = repmat (1:n, kn, 1);
    G = sparse (from(:), nbr(:), exp (-d2(:) / scale), n, n);
    G = max (G, G');                                % j near i or i near j: both ways
    S = G;
    adjacent = G ~= 0;
    if kn > 0
      nearest = nbr(1, :);
    else
      nearest = 1:n;
    end
    times.graph = toc (t);
    say ('  %-16s %d edges weighted exp(-d^2/%.3g), sparse%s\n', 'kNN graph', nnz (triu (adjacent, 1)), ...
         scale, stage_time (times.graph));
  end

  % Initial clusters.
  t = tic;
  group = union_groups (1:n, nearest);
  while max (group) > opt.maxInitial
    joined = union_groups (group, best_mean_partner (S, group));
    if max (joined) == max (group) || max (joined) < K
      break;
    end
    group = joined;
  end
  if max (group) < K
    group = 1:n;
  end
  clusters = groups_to_cells (group);
  group0 = first_appearance (group(:));
  nC = numel (clusters);
  times.initial = toc (t);
  say ('  %-16s %d initial clusters from nearest neighbours%s\n', 'initial', nC, stage_time (times.initial));

  % The linkage modules read the sparse graph as it is: no n-by-n array.
  graphW = G;

  t = tic;
  merges = 0;
  fallbacks = 0;
  if nC > K
    linkTab = zelSeedGridNear (graphW, clusters, opt.near);
  end
  times.zelSeedGridNear = toc (t);
  if nC > K
    say ('  %-16s %d x %d score table, %d near pairs scored (Kc = %d)%s\n', 'zelSeedGridNear', ...
         nC, nC, nnz (triu (linkTab > -1e10, 1)), opt.near, stage_time (times.zelSeedGridNear));
    t = tic;
    [group, merges, fallbacks] = merge_clusters (graphW, adjacent, points_of (X, opt.graph), clusters, ...
                                                 linkTab, K, 2 * opt.near);
    times.merging = toc (t);
    note = '';
    if fallbacks > 0
      note = sprintf (' (%d without a scored pair: joined by size or centroid)', fallbacks);
    end
    say ('  %-16s %d merges with rukLeastNear, zelOneWayScoreAll, zelOneWayScore%s%s\n', ...
         'merging', merges, note, stage_time (times.merging));
  end
  labels = first_appearance (group(:));
  times.total = toc (started);
  say ('  %-16s %d clusters%s\n', 'total', K, stage_time (times.total));
  info = struct ('initialClusters', nC, 'merges', merges, 'fallbacks', fallbacks, ...
                 'neighbours', kn, 'near', opt.near, 'scale', scale, ...
                 'initial', group0(:), 'graph', G, 'times', times);
end

% ---- Inputs and options ----------------------------------------------------
function opt = parse_options (args)
  opt = struct ('neighbours', 10, 'near', 10, 'scale', [], 'maxInitial', 200, ...
                'graph', false, 'verbose', false);
  if mod (numel (args), 2) ~= 0
    error ('linkseg:linkseg_cluster:badOption', 'linkseg_cluster: options come as name, value pairs');
  end
  for i = 1:2:numel (args)
    name = args{i};
    value = args{i+1};
    if ~ischar (name) || ~isfield (opt, name)
      error ('linkseg:linkseg_cluster:unknownOption', 'linkseg_cluster: unknown option %s', to_text (name));
    end
    switch name
      case {'graph', 'verbose'}
        if ~(isscalar (value) && (islogical (value) || isnumeric (value)) && isreal (value) ...
             && (value == 0 || value == 1))
          error ('linkseg:linkseg_cluster:badOption', 'linkseg_cluster: %s must be true or false', name);
        end
        value = logical (value);
      case 'scale'
        if ~(isnumeric (value) && isscalar (value) && isreal (value) && value > 0 && value < Inf)
          error ('linkseg:linkseg_cluster:badOption', 'linkseg_cluster: scale must be a positive number');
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

function s = to_text (x)
  if ischar (x)
    s = x;
  else
    s = ['of class ' class(x)];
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
  % Centred: the squared distances come from |xi|^2 + |xj|^2 - 2 xi.xj,
  % which loses digits far from the origin.
  X = bsxfun (@minus, X, mean (X, 1));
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

function P = points_of (X, isGraph)
  if isGraph
    P = [];
  else
    P = X;
  end
end

function say_if (on, varargin)
  if on
    fprintf (varargin{:});
  end
end

function s = stage_time (seconds)
  s = sprintf ('  [%.2f s]', seconds);
end

% ---- Graph -------------------------------------------------------------------
% The kn nearest neighbours of every point, nearest first (column j: those of
% point j), and their squared distances. Squared distances to one block of
% points at a time: memory O(n * block).
function [d2, nbr, block, tDist, tRank] = nearest_neighbours (X, kn)
  n = size (X, 1);
  d2 = zeros (kn, n);
  nbr = zeros (kn, n);
  block = max (1, min (n, floor (4e6 / n)));
  tDist = 0;
  tRank = 0;
  if kn == 0
    return;
  end
  sq = sum (X .^ 2, 2);
  for s = 1:block:n
    t = tic;
    cols = s:min (s + block - 1, n);
    m = numel (cols);
    D = linewise_apply (-2 * (X * X(cols, :)'), sq(cols)', sq, 1);   % |xi|^2 + |xj|^2 - 2 xi.xj
    D = max (D, 0);
    D(cols + (0:m-1) * n) = Inf;                    % a point is not its own neighbour
    tDist = tDist + toc (t);
    t = tic;
    [d2(:, cols), nbr(:, cols)] = rukLowestRanked (D, kn, 1);
    tRank = tRank + toc (t);
  end
end

% The vertex of the strongest weight of every vertex (itself when it has none;
% the lowest-numbered among equal weights).
function nearest = strongest_neighbour (S)
  [w, nearest] = max (S, [], 1);
  nearest = full (nearest);
  none = full (w) <= 0;
  nearest(none) = find (none);
end

% For every group, the group it has the highest mean weight to (itself when
% it has no edge to another group).
function partner = best_mean_partner (S, group)
  n = numel (group);
  nG = max (group);
  M = sparse (1:n, group, 1, n, nG);
  T = M' * S * M;
  count = full (sum (M, 1));
  [i, j, v] = find (T);
  off = i ~= j;
  i = i(off); j = j(off); v = v(off) ./ (count(i)' .* count(j)');
  partner = 1:nG;
  if isempty (v)
    partner = partner(group);
    return;
  end
  [~, order] = sortrows ([j, -v, i]);
  j = j(order); i = i(order);
  firstOf = [true; diff(j) ~= 0];
  partner(j(firstOf)) = i(firstOf);
  partner = partner(group);                         % per point: its group's partner group
  % union_groups needs a point of the partner group for every point.
  rep = zeros (1, nG);
  rep(group(end:-1:1)) = n:-1:1;
  partner = rep(partner);
end

% Labels of the groups that joining every element i to element to(i) makes,
% starting from the groups `start` (labels over the same elements), numbered
% 1, 2, ... by their lowest element. Union-find in which every pointer leads
% to a lower element, so one pass in ascending order resolves every root.
function labels = union_groups (start, to)
  n = numel (start);
  first = zeros (1, max (start));
  first(start(end:-1:1)) = n:-1:1;
  parent = first(start);                            % the lowest element of its group
  for i = 1:n
    a = i;
    while parent(a) ~= a
      a = parent(a);
    end
    b = to(i);
    while parent(b) ~= b
      b = parent(b);
    end
    r = min (a, b);
    parent(max (a, b)) = r;
    parent(i) = r;
    parent(to(i)) = r;
  end
  for i = 1:n
    parent(i) = parent(parent(i));
  end
  [~, ~, labels] = unique (parent);
  labels = labels(:)';
end

function C = groups_to_cells (labels)
  [sorted, order] = sort (labels);
  ends = [find(diff (sorted)), numel(sorted)];
  starts = [1, ends(1:end-1) + 1];
  C = cell (1, numel (ends));
  for c = 1:numel (ends)
    C{c} = order(starts(c):ends(c));
  end
end

function labels = first_appearance (labels)
  [~, firstAt] = unique (labels, 'first');
  [~, order] = sort (firstAt);
  map = zeros (max (labels), 1);
  map(labels(firstAt(order))) = 1:numel (order);
  labels = map(labels);
end

% ---- Merging -------------------------------------------------------------------
% Agglomerative merging until K clusters remain. T is the negated score
% table: its least entry is the pair with the highest score, and unscored
% pairs (-1e10 in the tables, +1e10 here) are never chosen. Column c of near
% lists the (at most L) clusters with the best scores against c; the search
% looks at the listed pairs while the lists are short against the number of
% clusters, and at the whole table after that.
function [labels, merges, fallbacks] = merge_clusters (G, adjacent, X, C, linkTab, K, L)
  unscored = 1e10;
  live = numel (C);
  % Whole columns are copied through an index vector: in Octave a plain ':'
  % column shares the table's storage, and the next write would copy the table.
  whole = (1:live)';
  slots = (1:L)';
  T = -linkTab;
  clear linkTab;
  T(T >= 0) = unscored;                             % pairs without any link score 0: not scored
  near = best_partners (T, L);
  owner = zeros (1, size (G, 1));
  for c = 1:live
    owner(C{c}) = c;
  end
  merges = 0;
  fallbacks = 0;
  while live > K
    [best, a, b] = rukLeastNear (T, live, near);
    if best >= unscored
      [best, a, b] = rukLeastNear (T, live);        % pairs that no list holds
    end
    if best >= unscored
      [a, b] = fallback_pair (C(1:live), X);
      fallbacks = fallbacks + 1;
    end

    % Merge b into a; the last live cluster takes b's place.
    C{a} = [C{a}, C{b}];
    owner(C{b}) = a;
    near(near == b) = a;
    last = live;
    if b ~= last
      C{b} = C{last};
      owner(C{b}) = b;
      T(:, b) = T(whole, last);
      T(b, :) = T(last, :);
      T(b, b) = unscored;
      near(:, b) = near(slots, last);
      near(near == last) = b;
    end
    C{last} = [];
    T(last, :) = unscored;
    T(:, last) = unscored;
    near(:, last) = NaN;
    live = live - 1;
    merges = merges + 1;

    % Rescore the merged cluster against every cluster it shares an edge with;
    % every other pair with it scores 0 and stays unscored.
    T(a, :) = unscored;
    T(:, a) = unscored;
    near(:, a) = NaN;
    others = unique (owner(any (adjacent(:, C{a}), 2)));
    others(others == a) = [];
    if isempty (others)
      continue;
    end
    list = [C(a), C(others)];
    out = zelOneWayScoreAll (G, list, 1);           % a -> each neighbour
    in = zeros (1, numel (others));
    for j = 1:numel (others)
      in(j) = zelOneWayScore (G, list, j + 1, 1);   % each neighbour -> a
    end
    negated = -(out(2:end) + in);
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
  labels = zeros (1, numel (owner));
  for c = 1:live
    labels(C{c}) = c;
  end
end

% No scored pair is left: the smallest cluster (lowest number among equal
% sizes) and the cluster whose centroid is nearest to its centroid (points),
% or the next smallest cluster (a graph); smaller number first.
function [a, b] = fallback_pair (C, X)
  sizes = cellfun (@numel, C);
  [~, order] = sort (sizes);                        % stable: equal sizes by number
  a = order(1);
  if isempty (X)
    b = order(2);
  else
    centre = zeros (numel (C), size (X, 2));
    for c = 1:numel (C)
      centre(c, :) = mean (X(C{c}, :), 1);
    end
    dist = sum (bsxfun (@minus, centre, centre(a, :)) .^ 2, 2);
    dist(a) = Inf;
    [~, b] = min (dist);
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
