% [PT, V, GROUP] = cluster_recut_info (INFO): what cluster_labels needs to
% cut the tree of INFO, the second output of linkseg_cluster, again: the
% tree with its node sizes and initial-tree nodes, the vertices (the scaled
% points and the graph for the far test) and the initial cluster of every
% vertex. Every field is checked first, so that a changed INFO is refused
% (linkseg:linkseg_cluster:badInfo) instead of giving other labels, an index
% error or a loop.
% SPDX-License-Identifier: BSD-3-Clause
function [pt, V, group] = cluster_recut_info (info)
  need = {'initialClusters', 'initial', 'tree', 'distinct', 'graph', 'recut'};
  if ~(isstruct (info) && isscalar (info) && all (isfield (info, need)))
    bad ('INFO', 'it is no struct with the fields initialClusters, initial, tree, distinct, graph and recut');
  end
  r = info.recut;
  if ~(isstruct (r) && isscalar (r) && all (isfield (r, {'sizes', 'initNode', 'fallbackAt', 'points', 'gapUnit'})))
    bad ('recut', 'it is no struct with the fields sizes, initNode, fallbackAt, points and gapUnit');
  end
  n = numel (info.initial);
  m = info.initialClusters;
  if ~(whole (m, 1, max (n, 1)) && isscalar (m) && n >= 1 && iscolumn (info.initial) ...
       && whole (info.initial, 1, m) && isequal (first_appearance (info.initial), info.initial) ...
       && max (info.initial) == m)
    bad ('initial', 'it must number the points'' initial clusters 1 ... initialClusters by first appearance');
  end
  tree = check_tree (info.tree, n);
  G = info.graph;
  nd = size (G, 1);
  if ~(issparse (G) && isreal (G) && size (G, 2) == nd && nd >= 1 && all (isfinite (nonzeros (G))) ...
       && all (nonzeros (G) >= 0))
    bad ('graph', 'it must be a square sparse matrix of finite non-negative weights');
  end
  if ~(iscolumn (info.distinct) && numel (info.distinct) == n && whole (info.distinct, 1, nd) ...
       && isequal (first_appearance (info.distinct), info.distinct) && max (info.distinct) == nd)
    bad ('distinct', 'it must number the vertices of graph by first appearance, one for every point');
  end
  group = zeros (nd, 1);
  group(info.distinct) = info.initial;
  if ~isequal (group(info.distinct), info.initial)
    bad ('initial', 'the copies of a point lie in different initial clusters');
  end
  pt = struct ('tree', tree, 'sizes', check_sizes (r.sizes, tree, n), ...
               'initNode', check_init_nodes (r.initNode, n, m));
  if ~(islogical (r.fallbackAt) && numel (r.fallbackAt) == max (m - 1, 0))
    bad ('recut.fallbackAt', 'it must mark the joins without a score of the initial tree');
  end
  P = r.points;
  if ~(isempty (P) || (isreal (P) && isa (P, 'double') && ismatrix (P) && size (P, 1) == nd && all (isfinite (P(:)))))
    bad ('recut.points', 'it must hold the scaled distinct points, one row per vertex');
  end
  if ~(isa (r.gapUnit, 'double') && isscalar (r.gapUnit) && isreal (r.gapUnit) && r.gapUnit >= 0)
    bad ('recut.gapUnit', 'it must be a non-negative number');
  end
  S = G;
  if ~issymmetric (G)
    S = G + G';
  end
  S = S - spdiags (diag (S), 0, nd, nd);
  V = struct ('n', nd, 'of', info.distinct, 'mult', accumarray (info.distinct, 1, [nd 1]), 'P', P, ...
              'S', S, 'gapUnit', r.gapUnit);
  group = group';
end

function tree = check_tree (tree, n)
  ok = isnumeric (tree) && isreal (tree) && isequal (size (tree), [n - 1, 3]) && all (isfinite (tree(:)));
  if ok && n > 1
    nodes = tree(:, 1:2);
    ok = whole (nodes, 1, 2 * n - 2) && isequal (sort (nodes(:))', 1:2 * n - 2) ...
         && all (max (nodes, [], 2) < n + (1:n - 1)');
  end
  if ~ok
    bad ('tree', 'it must be (n-1)-by-3 in the linkage format, every node but the root joined once, after it is made');
  end
  tree = double (tree);
end

function sizes = check_sizes (sizes, tree, n)
  ok = isnumeric (sizes) && isequal (size (sizes), [1, 2 * n - 1]) && all (sizes(1:n) == 1);
  if ok && n > 1
    ok = isequal (sizes(n + 1:end)', sizes(tree(:, 1))' + sizes(tree(:, 2))');
  end
  if ~ok
    bad ('recut.sizes', 'it must hold the points under every node of tree');
  end
  sizes = double (sizes);
end

function initNode = check_init_nodes (initNode, n, m)
  ok = isnumeric (initNode) && isequal (size (initNode), [1, 2 * n - 1]) && whole (initNode, 0, 2 * m - 1);
  if ok
    named = initNode(initNode > 0);
    ok = isequal (sort (named), 1:2 * m - 1) && isequal (initNode(2 * n - m + 1:end), m + 1:2 * m - 1);
  end
  if ~ok
    bad ('recut.initNode', 'it must name the nodes of the initial tree, each once');
  end
  initNode = double (initNode);
end

function ok = whole (v, lo, hi)
  ok = isnumeric (v) && isreal (v) && all (v(:) == fix (v(:)) & v(:) >= lo & v(:) <= hi);
end

function bad (field, why)
  error ('linkseg:linkseg_cluster:badInfo', ...
         'linkseg_cluster: INFO is not as linkseg_cluster returned it: %s: %s', field, why);
end
