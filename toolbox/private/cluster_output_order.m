% [LEAFOF, TREE, OF, G] = cluster_output_order (LEAFOF, TREE, V): the
% leaves, the tree, the vertex of every point and the graph of
% linkseg_cluster renumbered for INFO by first appearance in the rows of X.
% The stages number vertices and leaves by the points' values (so that ties
% do not depend on the row order); a caller reads info.initial and
% info.distinct numbered by the first point in them, as the labels are, and
% info.tree and info.graph in those numbers.
% SPDX-License-Identifier: BSD-3-Clause
function [leafOf, tree, of, G] = cluster_output_order (leafOf, tree, V)
  [leafOf, leafMap] = first_appearance (leafOf);
  m = size (tree, 1) + 1;
  if m > 1
    ends = tree(:, 1:2);
    isLeaf = ends <= m;
    ends(isLeaf) = leafMap(ends(isLeaf));
    tree(:, 1:2) = sort (ends, 2);
  end
  [of, vertexMap] = first_appearance (V.of);
  order(vertexMap) = 1:numel (vertexMap);
  G = V.G(order, order);
end

