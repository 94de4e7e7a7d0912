% [LABELS, MINSIZES, SPENT] = cluster_labels (KS, PT, FALLBACKAT, GROUP, LEAFOF, V, OPT):
% the labels of linkseg_cluster, one column per K of KS, cut from the tree
% PT with a leaf per point (cluster_tree), with the minSize used for each K
% and the seconds spent.
%
% The cuts are nested: the clusters for K come from those for K - 1 by one
% more split, the highest merge of the tree not yet undone whose two sides
% both hold at least minSize(K) points or lie far from every other point,
% where minSize(K) is the option, or by default ceil(0.05 * n / K). The
% smaller side of an undone merge becomes a cluster; the merges above it
% that joined smaller pieces stay with the larger side. So the labels for K
% depend on K alone, not on the other K asked for, and each coarser cut is
% a union of clusters of each finer one. When no merge is left with both
% sides large enough, the highest merge left is undone (warning
% smallClusters). Far: every point outside lies more than V.gapUnit away
% (twice the root mean square distance of the points from their mean); in a
% graph, no edge leaves it; asked of the clusters of the initial tree only.
% SPDX-License-Identifier: BSD-3-Clause
function [labels, minSizes, spent] = cluster_labels (Ks, pt, fallbackAt, group, leafOf, V, opt)
  t = tic;
  n = numel (leafOf);
  m = max (leafOf);
  Kmax = max (Ks);
  ms = min_sizes (opt.minSize, n, Kmax);
  if Kmax == n && all (Ks == n)                    % every point alone
    say_warnings (n, m, V.n, fallbackAt, false (1, n), ms);
    labels = repmat ((1:n)', 1, numel (Ks));
    minSizes = ms(Ks);
    spent = toc (t);
    return;
  end
  [spawn, forced] = nested_splits (pt, ms, Kmax, group, V, opt.verbose);
  [distinct, ~, column] = unique (Ks);             % each distinct K once
  cuts = zeros (n, numel (distinct));
  for k = 1:numel (distinct)
    K = distinct(k);
    say_warnings (K, m, V.n, fallbackAt, forced, ms);
    cuts(:, k) = spawn_labels (pt.tree, n, spawn(2:K));
  end
  labels = cuts(:, column);
  minSizes = ms(Ks);
  spent = toc (t);
end

function ms = min_sizes (minSize, n, Kmax)
  if isempty (minSize)
    ms = ceil (0.05 * n ./ (1:Kmax));
  else
    ms = repmat (minSize, 1, Kmax);
  end
end

function say_warnings (K, m, distinct, fallbackAt, forced, ms)
  if K > distinct
    warning ('linkseg:linkseg_cluster:tooFewDistinct', ...
             'linkseg_cluster: the points hold only %s for K = %d: copies of a point were split among clusters', ...
             counted (distinct, 'distinct value', 'distinct values'), K);
  end
  if K > 1 && K < m && any (fallbackAt(1:m - K))
    warning ('linkseg:linkseg_cluster:disconnected', ...
             ['linkseg_cluster: the neighbour graph falls into more pieces than K = %d: ' ...
              '%s by nearest centroid or size'], K, counted (nnz (fallbackAt(1:m - K)), 'was joined', 'were joined'));
  end
  if any (forced(1:K)) && K <= distinct
    warning ('linkseg:linkseg_cluster:smallClusters', ...
             'linkseg_cluster: no %d clusters of at least minSize = %g points are found: the tree is cut at %d', ...
             K, ms(K), K);
  end
end

% "1 was joined", "2 were joined": the count with the words that agree with it.
function text = counted (count, one, many)
  if count == 1
    text = sprintf ('1 %s', one);
  else
    text = sprintf ('%d %s', count, many);
  end
end

% spawn(j), j = 2 ... Kmax: the node that becomes a cluster of its own at
% step j; forced(j): no merge had both sides large enough.
function [spawn, forced] = nested_splits (pt, ms, Kmax, group, V, verbose)
  tree = pt.tree;
  n = size (tree, 1) + 1;
  spawn = zeros (1, Kmax);
  forced = false (1, Kmax);
  undone = false (n - 1, 1);
  excl = pt.sizes;                                % points of a node not yet split off
  up = zeros (1, 2 * n - 1);                      % the parent of every node
  up(tree(:, 1)) = n + (1:n - 1);
  up(tree(:, 2)) = n + (1:n - 1);
  isTop = false (1, 2 * n - 1);
  isTop(end) = true;
  far = NaN (1, 2 * n - 1);
  progress = linkseg_progress ('start', verbose, '  labels', Kmax - 1);
  for j = 2:Kmax
    progress = linkseg_progress ('step', progress, j - 2);
    if ms(j) <= 1
      % Every side is large enough from here: the highest merges left.
      left = find (~undone, Kmax - j + 1, 'last');
      left = flipud (left(:))';
      side = smaller_side (tree, left, pt.sizes);
      spawn(j:Kmax) = side;
      break;
    end
    [r, forced(j), far] = next_split (pt, excl, ms(j), undone, far, group, V);
    undone(r) = true;
    s = smaller_side (tree, r, excl);
    spawn(j) = s;
    isTop(s) = true;
    a = up(s);
    while true                                    % the points of s leave its ancestors
      excl(a) = excl(a) - excl(s);
      if isTop(a)
        break;
      end
      a = up(a);
    end
  end
  if progress.shown
    linkseg_progress ('stop', progress);
  end
end

% The highest merge not undone whose sides both hold `least` points or lie
% far (far asked only where it decides), else the highest left (forced).
function [r, forced, far] = next_split (pt, excl, least, undone, far, group, V)
  c1 = pt.tree(:, 1); c2 = pt.tree(:, 2);
  forced = false;
  while true
    big = excl >= least | far == 1;
    maybe = ~big & pt.initNode > 0 & isnan (far);
    ok = ~undone & (big(c1) | maybe(c1))' & (big(c2) | maybe(c2))';
    r = find (ok, 1, 'last');
    if isempty (r)
      r = find (~undone, 1, 'last');
      forced = true;
      return;
    end
    ask = [c1(r), c2(r)];
    ask = ask(maybe(ask));
    if isempty (ask)
      return;
    end
    for a = ask
      far(a) = is_far (V, group, pt, a);
    end
  end
end

% The child of every row r with fewer points by `count` (the second among equal).
function side = smaller_side (tree, r, count)
  a = tree(r, 1)'; b = tree(r, 2)';
  side = b;
  first = count(a) < count(b);
  side(first) = a(first);
end

% The labels of the cut in which every node of `spawn` heads a cluster of its
% own (its points less those of the spawned nodes below it) and the root the
% rest, numbered by first appearance.
function labels = spawn_labels (tree, n, spawn)
  parent = 1:(2 * n - 1);
  parent(tree(:, 1)) = n + (1:n - 1);
  parent(tree(:, 2)) = n + (1:n - 1);
  parent(spawn) = spawn;
  parent = tree_roots (parent);
  labels = first_appearance (reshape (parent(1:n), [], 1));
end

% Whether the points under node a (a node of the initial tree) lie far from
% every other point.
function far = is_far (V, group, pt, a)
  m = max (group);
  leaves = false (1, 2 * m - 1);
  leaves(pt.initNode(a)) = true;
  for r = m - 1:-1:1                              % its rows are the tree's last m - 1
    row = size (pt.tree, 1) - (m - 1) + r;
    if leaves(m + r)
      leaves(pt.initNode(pt.tree(row, 1:2))) = true;
    end
  end
  inside = reshape (leaves(group), [], 1);
  if isempty (V.P)
    far = ~any (any (V.S(~inside, inside)));
    return;
  end
  limit = V.gapUnit ^ 2;
  % A neighbour pair that leaves it within the limit settles it at once.
  within = find (inside);
  [i, j] = find (V.S(:, inside));
  out = ~inside(i);
  far = false;
  if any (sum ((V.P(i(out), :) - V.P(within(j(out)), :)) .^ 2, 2) <= limit)
    return;
  end
  A = V.P(inside, :);
  B = V.P(~inside, :);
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
