% CUT = cluster_recut_order (CUT, OLDLEAF, NEWLEAF, OLDOF, NEWOF): INFO.recut
% in the numbers of INFO (cluster_output_order): the initial clusters named
% by initNode and the rows of the points follow the leaves and the vertices
% renumbered.
% SPDX-License-Identifier: BSD-3-Clause
function cut = cluster_recut_order (cut, oldLeaf, newLeaf, oldOf, newOf)
  leafMap(oldLeaf) = newLeaf;
  isLeaf = cut.initNode > 0 & cut.initNode <= numel (leafMap);
  cut.initNode(isLeaf) = leafMap(cut.initNode(isLeaf));
  if ~isempty (cut.points)
    points = cut.points;
    points(newOf, :) = cut.points(oldOf, :);
    cut.points = points;
  end
end
