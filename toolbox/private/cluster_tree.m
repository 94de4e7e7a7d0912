% PT = cluster_tree (ITREE, FALLBACKAT, V, C, LEAFOF): the merge tree of
% linkseg_cluster with a leaf per point, from ITREE, the tree over the m
% initial clusters (cluster_merge), whose leaf c holds the points LEAFOF == c.
% PT holds
%   tree      (n-1)-by-3 in the linkage format: the n - m merges inside the
%             initial clusters first, then the m - 1 merges of ITREE
%   sizes     1-by-(2n-1), the points under every node
%   initNode  1-by-(2n-1), the node of ITREE that every node is (0 for the
%             nodes inside an initial cluster)
% Inside an initial cluster the points are ordered along its principal axis
% (a graph: by vertex; copies of a point side by side, by point order) and
% cut again and again (split_points: at the widest gap, equal values in
% halves, the first half the larger); a piece's height is its extent along that
% axis (0 for copies and in a graph), scaled below the first height of
% ITREE when needed. The merges of ITREE take heights on the scale of
% distances: sqrt(scale/2 * log(1 + 1/score)) with scale the graph's weight
% scale (for exp(-d^2/scale) weights and two clusters of single points that
% is about d once d^2 exceeds the scale; 2 for a graph), and a join without
% a scored pair the distance of the centroids (in a graph twice the height
% before); every height at least the one before.
% SPDX-License-Identifier: BSD-3-Clause
function pt = cluster_tree (itree, fallbackAt, V, C, leafOf)
  n = numel (leafOf);
  m = size (itree, 1) + 1;
  [order, lo, hi] = cluster_ranges (V, C, leafOf);
  proj = along_axis (V, C, order, lo, hi);
  [merges, heights, rootNode] = halvings (order, proj, V.of(order), lo, hi, n);
  nw = size (merges, 1);
  sizes = ones (1, 2 * n - 1);
  initNode = zeros (1, 2 * n - 1);
  sizes(n + (1:nw)) = merges(:, 3)';
  initNode(rootNode) = 1:m;
  tree = zeros (n - 1, 3);
  tree(1:nw, :) = [merges(:, 1:2), heights];
  if m > 1
    top = between_heights (itree, fallbackAt, V, C);
    within = max ([heights; 0]);
    if within >= top(1)
      tree(1:nw, 3) = heights * (top(1) / within) * (1 - 2^-20);
      within = max (tree(1:nw, 3));
    end
    map = [rootNode, n + nw + (1:m - 1)];
    prev = within;
    for r = 1:m - 1
      h = max (top(r), prev + eps (prev));
      tree(nw + r, :) = [sort(map(itree(r, 1:2))), h];
      sizes(n + nw + r) = sizes(tree(nw + r, 1)) + sizes(tree(nw + r, 2));
      initNode(n + nw + r) = m + r;
      prev = h;
    end
  end
  pt = struct ('tree', tree, 'sizes', sizes, 'initNode', initNode);
end

% The points of every initial cluster side by side: order lists them,
% cluster c in order(lo(c):hi(c)).
function [order, lo, hi] = cluster_ranges (V, C, leafOf)
  m = numel (C);
  counts = accumarray (leafOf(:), 1, [m 1])';
  hi = cumsum (counts);
  lo = hi - counts + 1;
  [~, order] = sort (leafOf(:));                  % stable: by point order within a cluster
  order = order';
end

% Every point's position along the principal axis of its initial cluster,
% in the units of X (0 for a graph). The axis comes from the cluster's
% distinct points in vertex order (each weighted by its copies) and points
% its largest component (the first among equal) to +, so a point's
% position is the same bits in every row order.
function proj = along_axis (V, C, order, lo, hi)
  proj = zeros (1, numel (order));
  if isempty (V.P)
    return;
  end
  for c = 1:numel (C)
    idx = order(lo(c):hi(c));
    if numel (idx) < 2
      continue;
    end
    [u, ~, which] = unique (V.of(idx));           % the cluster's vertices, ascending
    w = accumarray (which(:), 1);
    Y = V.P(u, :);
    Y = bsxfun (@minus, Y, (w' * Y) / sum (w));
    [vec, val] = eig (Y' * bsxfun (@times, w, Y));
    [~, top] = max (diag (val));
    axis = vec(:, top);
    [~, big] = max (abs (axis));
    axis = axis * sign (axis(big) + (axis(big) == 0));
    p = (Y * axis)' * V.unit;
    proj(lo(c):hi(c)) = p(which);
  end
end

% The halvings of every cluster's range, level by level: merges [a b size] of
% the merges, their heights, and the node of every cluster's whole range.
% Rows are listed by height, the deeper first among equal heights, then the
% later range first; so the larger first half is undone first by a cut.
function [merges, heights, rootNode] = halvings (order, proj, vertex, lo, hi, n)
  [proj, at] = sort_within (proj, vertex, lo, hi);
  order = order(at);
  pLo = lo(:); pHi = hi(:); pDepth = zeros (numel (lo), 1);
  parentOf = zeros (numel (lo), 1); side = zeros (numel (lo), 1);
  first = 1;
  while first <= numel (pLo)
    last = numel (pLo);
    idx = (first:last)';
    split = idx(pHi(idx) > pLo(idx));
    mid = split_points (proj, pLo(split), pHi(split));
    k = numel (split);
    pLo = [pLo; pLo(split); mid + 1];
    pHi = [pHi; mid; pHi(split)];
    pDepth = [pDepth; pDepth(split) + 1; pDepth(split) + 1];
    parentOf = [parentOf; split; split];
    side = [side; ones(k, 1); 2 * ones(k, 1)];
    first = last + 1;
  end
  isRow = pHi > pLo;
  pieces = find (isRow);
  h = proj(pHi(pieces))' - proj(pLo(pieces))';
  [~, rank] = sortrows ([h, -pDepth(pieces), -pLo(pieces)]);
  pieceNode = zeros (numel (pLo), 1);
  pieceNode(~isRow) = order(pLo(~isRow));
  pieceNode(pieces(rank)) = n + (1:numel (pieces));
  merges = zeros (numel (pieces), 3);
  child = find (parentOf > 0);
  rowOf = pieceNode(parentOf(child)) - n;
  merges(sub2ind (size (merges), rowOf, side(child))) = pieceNode(child);
  merges(:, 1:2) = sort (merges(:, 1:2), 2);
  merges(:, 3) = pHi(pieces(rank)) - pLo(pieces(rank)) + 1;
  heights = h(rank);
  rootNode = pieceNode(1:numel (lo))';
end

% Where every range lo:hi (sorted proj) is cut, after position mid: at the
% widest gap of proj (within its middle half when the range holds more than
% 64 points, so that a piece shrinks by a quarter at least and the levels
% stay few), the one nearest to the halving point lo + ceil(s/2) - 1 among
% equal gaps (the lower among two as near), so equal values (copies, a
% graph) are halved.
function mid = split_points (proj, lo, hi)
  mid = lo;
  if isempty (lo)
    return;
  end
  s = hi - lo + 1;
  half = lo + ceil (s / 2) - 1;
  q = floor ((s - 1) / 4);
  q(s <= 64) = 0;                                 % small pieces: the widest gap anywhere
  first = lo + q;
  len = hi - 1 - q - first + 1;
  k = numel (lo);
  pid = reshape (repelem ((1:k)', len), [], 1);
  ends = cumsum (len);
  i = first(pid) + (1:sum (len))' - (ends(pid) - len(pid)) - 1;
  gap = proj(i + 1)' - proj(i)';
  widest = accumarray (pid, gap, [k 1], @max);
  at = gap == widest(pid);
  key = 2 * abs (i - half(pid)) + (i > half(pid));
  best = accumarray (pid(at), key(at), [k 1], @min);
  away = floor (best / 2);
  mid = half - away;
  above = mod (best, 2) == 1;
  mid(above) = half(above) + away(above);
end

% Sorts proj within every range lo(c):hi(c), by vertex among equal values
% (copies side by side) and then by position; the positions.
function [proj, at] = sort_within (proj, vertex, lo, hi)
  owner = zeros (1, numel (proj));
  owner(lo) = 1;
  owner = cumsum (owner);
  [~, at] = sortrows ([owner(:), proj(:), vertex(:), (1:numel (proj))']);
  at = at';
  proj = proj(at);
end

% The heights of the merges of the initial tree on the scale of distances.
function top = between_heights (itree, fallbackAt, V, C)
  m = size (itree, 1) + 1;
  if isempty (V.P)
    scale = 2;
  else
    scale = V.scale;
  end
  top = sqrt (scale / 2 * log1p (itree(:, 3)'));
  if ~any (fallbackAt)
    return;
  end
  if isempty (V.P)
    for r = find (fallbackAt)
      top(r) = max (2 * top(max (r - 1, 1)) * (r > 1), 1);
    end
    return;
  end
  sums = zeros (2 * m - 1, size (V.P, 2));
  count = zeros (2 * m - 1, 1);
  for c = 1:m
    sums(c, :) = sum (V.P(C{c}, :), 1);
    count(c) = numel (C{c});
  end
  for r = 1:m - 1
    a = itree(r, 1); b = itree(r, 2);
    sums(m + r, :) = sums(a, :) + sums(b, :);
    count(m + r) = count(a) + count(b);
    if fallbackAt(r)
      top(r) = sqrt (sum ((sums(a, :) / count(a) - sums(b, :) / count(b)) .^ 2)) * V.unit;
    end
  end
end
