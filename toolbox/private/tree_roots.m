% PARENT = tree_roots (PARENT) follows parent pointers (an index vector in
% which a root points to itself) to the root of every entry, by pointer
% doubling: the passes grow with the log of the depth. The one place the
% workflows find the roots of their forests (cutting a merge tree, the
% spawned clusters, joining initial groups).
% SPDX-License-Identifier: BSD-3-Clause
function parent = tree_roots (parent)
  while true
    up = parent(parent);
    if isequal (up, parent)
      break;
    end
    parent = up;
  end
end
