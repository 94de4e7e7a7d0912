% LABELS = cut_tree (TREE, K) cuts a merge tree in the linkage format into K
% clusters: TREE is (n-1)-by-2 or more, row r joining nodes TREE(r, 1) and
% TREE(r, 2) (leaves 1 ... n, row r forming node n + r); the first n - K
% merges are made and the last K - 1 undone. LABELS is n-by-1, the cluster
% of every leaf, numbered 1 ... K in the order the clusters first appear
% (LABELS(1) is 1). 1 <= K <= n; an empty TREE is one leaf.
% SPDX-License-Identifier: BSD-3-Clause
function labels = cut_tree (tree, K)
  n = size (tree, 1) + 1;
  parent = 1:(2 * n - 1);
  made = 1:n - K;
  parent(tree(made, 1)) = n + made;
  parent(tree(made, 2)) = n + made;
  roots = tree_roots (parent);
  labels = first_appearance (reshape (roots(1:n), [], 1));
end

