% [GROUP, LEAFOF, C, SPENT] = cluster_initial (V, KMAX, OPT, SAY): the initial
% clusters of linkseg_cluster (the leaves of its tree) over the vertices of
% V (cluster_graph): GROUP the leaf of every vertex, LEAFOF that of every
% point, C{c} the vertices of leaf c (each as often as it has copies), and
% the seconds spent; with verbose, the stage's line.
% SPDX-License-Identifier: BSD-3-Clause
function [group, leafOf, C, spent] = cluster_initial (V, Kmax, opt, say)
  t = tic;
  [group, splitNote] = initial_groups (V, Kmax, opt);
  [group, leafOf, C] = number_leaves (group, V);
  spent = toc (t);
  say ('  %-16s %d initial clusters from nearest neighbours%s%s\n', 'initial', numel (C), splitNote, ...
       stage_time (spent));
end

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
  % With verbose, the fraction of the joins done at most every 5 seconds.
  first = max (group);
  progress = linkseg_progress ('start', opt.verbose, '  initial', first - most);
  while max (group) > most
    progress = linkseg_progress ('step', progress, first - max (group));
    nG = max (group);
    [partner, key] = best_mean_partner (V.S, group, V.mult);
    if ~any (partner ~= 1:nG)
      [partner, key] = fallback_partner (V, group);
    end
    group = join_groups (group, partner, key, most);
  end
  if progress.shown
    linkseg_progress ('stop', progress);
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
    parent = tree_roots (parent);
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
    [d2, nbr] = cluster_neighbours (centre, 1);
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

% Numbers the groups (the leaves) by their first vertex, so by the points'
% values and not by their row order: leaf c is cluster c of info.initial.
% C{c} lists the vertices of leaf c, each as many times as it has copies.
function [group, leafOf, C] = number_leaves (group, V)
  [~, ~, group] = unique (group(:)');
  nG = max (group);
  firstV = accumarray (group(:), (1:V.n)', [nG 1], @min);
  [~, order] = sort (firstV);
  map(order) = 1:nG;
  group = reshape (map(group), 1, []);
  leafOf = reshape (group(V.of), [], 1);
  m = max (group);
  [~, byGroup] = sort (group);
  members = repelem (byGroup, V.mult(byGroup)');
  sizes = accumarray (group(:), V.mult, [m 1]);
  C = mat2cell (members, 1, sizes);
end
