% [LABELS, MINSIZES, SPENT] = cluster_labels (KS, TREE, FALLBACKAT, GROUP, LEAFOF, V, OPT):
% the labels of linkseg_cluster, one column per K of KS, cut from the merge
% tree of cluster_merge, with the minSize used for each K and the seconds
% spent.
%
% The K clusters of every point: the tree cut at K clusters, unless a cluster
% of the cut is smaller than minSize and not far from every other point: then
% the cut moves down the tree (to K + 1, K + 2, ... clusters) until K clusters
% are at least minSize or far, and every smaller cluster joins the one of
% them it has the most weight to (the nearest by centroid, or in a graph the
% largest, when it has none). Far: every point outside it lies more than
% V.gapUnit away (twice the root mean square distance of the points from
% their mean); in a graph, no edge leaves it.
% SPDX-License-Identifier: BSD-3-Clause
function [labels, minSizes, spent] = cluster_labels (Ks, tree, fallbackAt, group, leafOf, V, opt)
  t = tic;
  labels = zeros (numel (leafOf), numel (Ks));
  minSizes = zeros (1, numel (Ks));
  for k = 1:numel (Ks)
    [labels(:, k), minSizes(k)] = labels_for_k (Ks(k), tree, fallbackAt, group, leafOf, V, opt);
  end
  spent = toc (t);
end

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
  [cut, leafNode, ids, keep] = sized_cut (K, tree, m, minSize, group, leafOf, V);
  if isempty (cut) || cut == K
    if isempty (cut)
      warning ('linkseg:linkseg_cluster:smallClusters', ...
               'linkseg_cluster: no %d clusters of at least minSize = %g points are found: the tree is cut at %d', ...
               K, minSize, K);
    end
    leafNode = cut_tree (tree, m, K);
    labels = first_appearance (reshape (leafNode(leafOf), [], 1));
    return;
  end
  labels = join_small (leafNode, ids, keep, group, V);
end

% The first cut (K, K + 1, ... clusters) with at least K clusters of minSize
% points or far, its tree node of every leaf, its nodes and the kept ones
% among them; cut is [] when no cut has that many.
function [cut, leafNode, ids, keep] = sized_cut (K, tree, m, minSize, group, leafOf, V)
  points = accumarray (leafOf, 1, [m 1])';
  size_of = [points, zeros(1, m - 1)];
  for r = 1:m - 1
    size_of(m + r) = size_of(tree(r, 1)) + size_of(tree(r, 2));
  end
  far = NaN (1, 2 * m - 1);
  for cut = K:m
    leafNode = cut_tree (tree, m, cut);
    ids = unique (leafNode);
    small = ids(size_of(ids) < minSize);
    for s = small(isnan (far(small)))
      far(s) = is_far (V, group, leafNode == s);
    end
    keep = ids(size_of(ids) >= minSize | far(ids) == 1);
    if numel (keep) >= K
      return;
    end
  end
  cut = [];
end

% The clusters `ids` of a cut on the vertices; those not kept join the kept
% one they have the most weight to (else the nearest by centroid, in a graph
% the largest).
function labels = join_small (leafNode, ids, keep, group, V)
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
        sz = full (sum (M, 1));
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
