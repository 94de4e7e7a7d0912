% [TREE, FALLBACKAT, SPENT] = cluster_merge (V, C, GROUP, LINKTAB, L, VERBOSE, SAY):
% the merging of linkseg_cluster, from the initial clusters C (cluster_initial)
% and their score table LINKTAB (zelSeedGridNear) down to one cluster, with
% the seconds spent and, with verbose, the stage's line.
%
% The history is in the linkage format: row r = [a b h] joins clusters a and
% b (leaves 1 ... m, row r forms cluster m + r) at height h. The pair with
% the highest score merges first; its height is 1/score, raised where needed
% so that heights never fall. When no pair with a positive score is left,
% the two clusters whose centroids lie nearest join (in a graph: the smallest
% and the next smallest), at twice the height before (FALLBACKAT(r) marks
% such rows). T is the negated score table: its least entry is the pair with
% the highest score, and unscored pairs (-1e10 in the tables, +1e10 here) are
% never chosen. Column c of near lists the (at most L) clusters with the best
% scores against c; the search looks at the listed pairs while the lists are
% short against the number of clusters, and at the whole table after that.
% After a merge the merged cluster is rescored against every cluster it
% shares an edge with (the scores of zelOneWayScoreAll and zelOneWayScore,
% from the sums of the weights between each vertex and each cluster: see
% link_sums_start).
% SPDX-License-Identifier: BSD-3-Clause
function [tree, fallbackAt, spent] = cluster_merge (V, C, group, linkTab, L, verbose, say)
  t = tic;
  m = numel (C);
  [tree, fallbackAt] = merge_tree (V, C, group, linkTab, L, verbose);
  spent = toc (t);
  say ('  %-16s %d merges to one cluster, the best pair by rukLeastNear (%d without a scored pair: joined by centroid or size)%s\n', ...
       'merging', max (m - 1, 0), nnz (fallbackAt), stage_time (spent));
end

% The merging loop. The tables T, near and the vertex-by-cluster sums are
% written here, in place: handing one to a function that writes it would
% copy it on every merge.
function [tree, fallbackAt] = merge_tree (V, C, group, linkTab, L, verbose)
  m = numel (C);
  tree = zeros (max (m - 1, 0), 3);
  fallbackAt = false (1, max (m - 1, 0));
  if m < 2
    return;
  end
  % With verbose, the fraction of merges done at most every 5 seconds, on
  % a clock that starts with the stage (the tables below count too).
  progress = linkseg_progress ('start', verbose, '  merging', m - 1);
  unscored = 1e10;
  [T, near] = start_tables (linkTab, L, unscored);
  clear linkTab;
  [sums, inTab, outTab] = link_sums_start (V, group, m);
  owner = group;                                    % the live cluster of every vertex
  % The tree node, size and member sum of every live cluster.
  [node, count, centre] = deal (1:m, cellfun (@numel, C), centre_sums (V, C));
  clear C;
  % Whole columns are copied through an index vector: in Octave a plain ':'
  % column shares the table's storage, and the next write would copy the table.
  whole = (1:m)'; slots = (1:L)'; vertices = (1:V.n)';
  live = m;
  height = 0;
  for r = 1:m - 1
    progress = linkseg_progress ('step', progress, r - 1);
    [a, b, height, fallbackAt(r)] = best_pair (T, live, near, count, centre, height, unscored);
    tree(r, :) = [sort([node(a) node(b)]), height];
    % Merge b into a (a < b); the last live cluster takes b's place.
    last = live;
    [node, count, centre] = merged_cluster (node, count, centre, a, b, last, m + r);
    owner(owner == b) = a;
    near(near == b) = a;
    if b ~= last
      owner(owner == last) = b;
      T(:, b) = T(whole, last);
      T(b, :) = T(last, :);
      T(b, b) = unscored;
      near(:, b) = near(slots, last);
      near(near == last) = b;
    end
    if sums.kept                                    % columns after `last` go unread
      inTab(:, a) = inTab(:, a) + inTab(:, b);
      inTab(:, b) = inTab(vertices, last);
      if ~isempty (outTab)
        outTab(:, a) = outTab(:, a) + outTab(:, b);
        outTab(:, b) = outTab(vertices, last);
      end
    end
    live = live - 1;
    if live == 1
      break;
    end
    % Rescore the merged cluster against every cluster it shares an edge with;
    % every other pair with it scores 0 and stays unscored.
    T([last a], :) = unscored;
    T(:, [last a]) = unscored;
    near(:, [last a]) = NaN;
    [others, out, in] = link_sums_score (sums, inTab, outTab, V, owner, a, live, count);
    if ~isempty (others)
      negated = -(out + in);
      negated(negated >= 0) = unscored;
      T(a, others) = negated;
      T(others, a) = negated';
      near(:, a) = best_of (others, negated, L);
      near(listed_in_place (T, near, others, negated, a, unscored)) = a;
    end
  end
  if progress.shown                                 % a short merging prints only its stage line
    linkseg_progress ('stop', progress);
  end
end

% The negated score table of the seeded scores (pairs without any link score
% 0 and are not scored) and the lists of best partners.
function [T, near] = start_tables (linkTab, L, unscored)
  T = -linkTab;
  T(T >= 0) = unscored;
  near = best_partners (T, L);
end

% The small per-cluster state after b merges into a as tree node `made`, and
% the last live cluster takes b's place.
function [node, count, centre] = merged_cluster (node, count, centre, a, b, last, made)
  node(a) = made;
  count(a) = count(a) + count(b);
  node(b) = node(last);
  count(b) = count(last);
  if ~isempty (centre)
    centre(a, :) = centre(a, :) + centre(b, :);
    centre(b, :) = centre(last, :);
  end
end

% The (at most L) clusters of `others` with the best (least) negated scores,
% best first, NaN filling the rest of the list.
function list = best_of (others, negated, L)
  [~, order] = sort (negated);
  top = others(order(1:min (L, end)));
  list = NaN (L, 1);
  list(1:numel (top)) = top';
end

% The pair to merge among `live` clusters, its height, and whether it was
% joined without a scored pair (then at twice the height before).
function [a, b, height, fallback] = best_pair (T, live, near, count, centre, height, unscored)
  fallback = false;
  [best, a, b] = rukLeastNear (T, live, near);
  if best >= unscored
    [best, a, b] = rukLeastNear (T, live);          % pairs that no list holds
  end
  if best >= unscored
    [a, b] = fallback_pair (count(1:live), centre);
    fallback = true;
    height = max (2 * height, 1);
  else
    height = max (-1 / best, height + eps (height));
  end
end

% The places of near where a neighbour of the merged cluster a lists a in
% place of its worst listed partner, because a scores better than that one
% (an empty slot or a gone cluster is the worst).
function at = listed_in_place (T, near, others, negated, a, unscored)
  L = size (near, 1);
  lists = near(:, others);
  listed = ~isnan (lists);
  held = repmat (unscored, size (lists));
  cols = repmat (others, L, 1);
  held(listed) = T(sub2ind (size (T), lists(listed), cols(listed)));
  [worst, slot] = max (held, [], 1);
  put = ~any (lists == a, 1) & negated < worst;
  at = sub2ind (size (near), slot(put), others(put));
end

% The sums of the members' points of every cluster ([] for a graph).
function centre = centre_sums (V, C)
  centre = [];
  if ~isempty (V.P)
    centre = zeros (numel (C), size (V.P, 2));
    for c = 1:numel (C)
      centre(c, :) = sum (V.P(C{c}, :), 1);
    end
  end
end

% The directed scores of a merged cluster a. For a vertex x and a cluster Y
% let in(x, Y) = the sum of G(y, x) and out(x, Y) = the sum of G(x, y) over
% the members y of Y (each copy counted). Then
%   D(a -> Y) = sum over the members y of Y of in(y, a) * out(y, a),
%   D(Y -> a) = sum over the members x of a of in(x, Y) * out(x, Y),
% each divided by the squared size of its from-cluster: the scores of
% zelOneWayScore. When the vertex-by-cluster tables fit (at most 2.5e8
% entries, 2 GB: a million points and 200 initial clusters) they are kept
% (inTab = in(x, Y); outTab = out(x, Y), [] when G is symmetric and out = in)
% and merged column by column (in merge_tree), so a rescoring costs
% O(vertices + |a| * neighbours) even on a dense graph; otherwise the sums
% of the columns of a come from two sparse products on every merge.
function [sums, inTab, outTab] = link_sums_start (V, owner, m)
  sums.kept = V.n * m * (1 + ~isempty (V.Gt)) <= 2.5e8;
  sums.G = V.G;
  sums.Gt = V.Gt;                                   % [] when G is symmetric
  inTab = [];
  outTab = [];
  if sums.kept
    Mo = sparse (owner, 1:V.n, V.mult, m, V.n);
    inTab = full (V.G' * Mo');                      % in(x, Y)
    if ~isempty (V.Gt)                              % else symmetric: out = in
      outTab = full (V.G * Mo');
    end
  end
end

% The clusters `others` that share an edge with the merged cluster a, and
% the scores D(a -> others) (out) and D(others -> a) (in), from the kept
% tables or else from the graph.
function [others, out, in] = link_sums_score (sums, inTab, outTab, V, owner, a, live, count)
  if sums.kept
    [others, out, in] = scores_from_tables (sums, inTab, outTab, V, owner, a, live, count);
  else
    [others, out, in] = scores_from_graph (sums, V, owner, a, live, count);
  end
end

function [others, out, in] = scores_from_tables (sums, inAll, outAll, V, owner, a, live, count)
  inA = find (owner == a);
  mult = V.mult;
  if isempty (outAll)
    outAll = inAll;
  end
  % The clusters that share an edge with a: from the rows of a in the
  % tables while they are small, else from the graph's columns of a.
  if numel (inA) * live <= 4e6
    linked = any (inAll(inA, 1:live) ~= 0, 1) | any (outAll(inA, 1:live) ~= 0, 1);
    linked(a) = false;
    others = find (linked);
  else
    touched = any (sums.G(:, inA), 2);
    if ~isempty (sums.Gt)
      touched = touched | any (sums.Gt(:, inA), 2);
    end
    others = unique (owner(touched));
    others(others == a) = [];
  end
  inX = inAll(inA, others);                         % in(x, Y), x in a
  outX = outAll(inA, others);
  toA = mult .* inAll(:, a) .* outAll(:, a);        % per vertex y: in(y, a) * out(y, a)
  in = (mult(inA)' * (inX .* outX)) ./ count(others) .^ 2;
  out = accumarray (owner(:), toA, [live 1])';
  out = out(others) / count(a) ^ 2;
end

function [others, out, in] = scores_from_graph (sums, V, owner, a, live, count)
  inA = find (owner == a);
  mult = V.mult;
  Mo = sparse (owner, 1:V.n, mult, live, V.n);
  Ga = sums.G(:, inA);
  inX = (Mo * Ga)';                                 % in(x, Y) = sum of G(y, x), y in Y
  if isempty (sums.Gt)
    outX = inX;
    q = Ga * mult(inA);
    p = q;
  else
    Gta = sums.Gt(:, inA);
    outX = (Mo * Gta)';
    q = Ga * mult(inA);                             % out(y, a) = sum of G(y, x), x in a
    p = Gta * mult(inA);                            % in(y, a) = sum of G(x, y), x in a
  end
  toA = mult .* full (p .* q);
  linked = any (inX ~= 0, 1) | any (outX ~= 0, 1);
  linked(a) = false;
  others = find (linked);
  in = full ((mult(inA)' * (inX(:, others) .* outX(:, others))) ./ count(others) .^ 2);
  out = accumarray (owner(:), toA, [live 1])';
  out = full (out(others)) / count(a) ^ 2;
end

% No scored pair is left: the two clusters whose centroids are nearest
% (points; centre holds the sums of the members; the lowest column, then row,
% among equal distances), or the smallest cluster and the next smallest (a
% graph; lowest numbers among equal sizes); smaller number first.
function [a, b] = fallback_pair (count, centre)
  live = numel (count);
  if isempty (centre)
    [~, order] = sort (count);                      % stable: equal sizes by number
    a = order(1);
    b = order(2);
  else
    mid = bsxfun (@rdivide, centre(1:live, :), count(:));
    sq = sum (mid .^ 2, 2);
    dist = bsxfun (@plus, sq, sq') - 2 * (mid * mid');
    dist(1:live+1:end) = Inf;
    [~, at] = min (dist(:));
    [a, b] = ind2sub ([live live], at);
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
