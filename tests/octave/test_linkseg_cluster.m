% linkseg_cluster as users call it: well-separated shapes recovered exactly,
% the edge cases of K and n, the fallback of a disconnected graph, every
% error with its identifier, determinism, and the effect of every option.

% SPDX-License-Identifier: BSD-3-Clause

id = @(reason) ['linkseg:linkseg_cluster:' reason];

function X = blobs (centres, sizes, spread, seed)
  % Gaussian blobs around the rows of centres, from a generator of its own.
  state = seed;
  X = [];
  for c = 1:rows (centres)
    z = zeros (sizes(c), columns (centres));
    for k = 1:numel (z)
      state = mod (16807 * state, 2147483647); u1 = state / 2147483647;
      state = mod (16807 * state, 2147483647); u2 = state / 2147483647;
      z(k) = sqrt (-2 * log (u1)) * cos (2 * pi * u2);
    end
    X = [X; centres(c, :) + spread * z];
  end
end

function truth = by_first (labels)
  [~, firstAt, j] = unique (labels(:), 'first');
  [~, order] = sort (firstAt);
  rank(order) = 1:numel (order);
  truth = rank(j)(:);
end

% ---- Known answers: the clusters come back exactly, numbered by first appearance.
cases = {};
% three 2-D blobs of uneven sizes, listed interleaved
X = blobs ([0 0; 8 0; 0 8], [20 50 80], 0.5, 3); t = repelem ([1; 2; 3], [20 50 80]);
p = mod ((0:149)' * 37, 150) + 1;
cases(end+1, :) = {'blobs 2-D', X(p, :), t(p), 3};
% four blobs in 6 dimensions
C = 10 * eye (6)(1:4, :);
cases(end+1, :) = {'blobs 6-D', blobs(C, [30 30 15 45], 0.6, 5), repelem((1:4)', [30 30 15 45]), 4};
% two concentric rings, densely sampled: no centroid method separates them
a = 2 * pi * (0:199)' / 200;
cases(end+1, :) = {'rings', [cos(a) sin(a); 4*cos(a) 4*sin(a)], repelem([1; 2], [200 200]), 2};
% duplicated points in two far groups
cases(end+1, :) = {'duplicates', [repmat([1 1], 7, 1); repmat([9 9], 5, 1)], repelem([1; 2], [7 5]), 2};
for c = 1:rows (cases)
  [name, X, truth, K] = cases{c, :};
  [labels, info] = linkseg_cluster (X, K);
  assert (isequal (size (labels), [rows(X) 1]) && isa (labels, 'double'), '%s: labels are %s', name, mat2str (size (labels)));
  assert (isequal (labels, by_first (truth)), '%s: not recovered: %s', name, mat2str (labels'));
  assert (info.merges == max (info.initialClusters - K, 0) && info.fallbacks == 0, name);
  % the same answer for another class of X, and the same again (deterministic)
  assert (isequal (linkseg_cluster (single (X), K), labels), '%s: single differs', name);
  [again, info2] = linkseg_cluster (X, K);
  assert (isequal (again, labels) && isequal (rmfield (info2, 'times'), rmfield (info, 'times')), '%s: not deterministic', name);
end
assert (isequal (linkseg_cluster (int16 ([0 0; 0 1; 1 0; 20 20; 20 21]), 2), [1; 1; 1; 2; 2]));
assert (isequal (linkseg_cluster (logical ([1 0; 1 0; 0 1]), 2), [1; 1; 2]));

% A graph: two dense blocks joined by one weak, one-way link; full and
% sparse W alike.
W = zeros (9);
W(1:4, 1:4) = 1; W(5:9, 5:9) = 2; W(4, 5) = 0.01;
order = [5 1 6 2 7 3 8 4 9];
W = W(order, order);
[g, ginfo] = linkseg_cluster (W, 2, 'graph', true);
assert (isequal (g, [1 2 1 2 1 2 1 2 1]'), 'graph: %s', mat2str (g'));
assert (isequal (linkseg_cluster (sparse (W), 2, 'graph', true), g) && isequal (linkseg_cluster (W', 2, 'graph', true), g));
assert (isnan (ginfo.scale) && ginfo.neighbours == 0 && issparse (ginfo.graph) && isequal (full (ginfo.graph), W));

% ---- K and n at their edges.
X = [0 0; 0 1; 5 5; 5 6; 9 0];
assert (isequal (linkseg_cluster (X, 1), ones (5, 1)));
assert (isequal (linkseg_cluster (X, 5), (1:5)'));
[one, oneInfo] = linkseg_cluster ([3 4 5], 1);
assert (one == 1 && oneInfo.initialClusters == 1 && oneInfo.merges == 0);
assert (isequal (linkseg_cluster (ones (4, 2), 1), ones (4, 1)));
same = linkseg_cluster (ones (6, 3), 3);                     % all points equal: any 3 groups
assert (isequal (unique (same)', 1:3) && same(1) == 1);
assert (isequal (linkseg_cluster (1, 1, 'graph', true), 1));

% ---- No scored pair left: the fallback. Four groups of points, each its own
% piece of a 3-neighbour graph; K = 2 joins by nearest centroid. (Points in
% one unit: read as given, 'columns', 'raw', since the groups lie along a
% line, their spread across it 1/300 of the spread along it.)
X = blobs ([0 0; 3 0; 100 0; 104 0], [6 6 6 6], 0.1, 9);
[f, finfo] = linkseg_cluster (X, 2, 'neighbours', 3, 'columns', 'raw');
assert (isequal (f, repelem ([1; 2], [12 12])), 'fallback by centroid: %s', mat2str (f'));
assert (finfo.fallbacks == 2, 'fallbacks %d', finfo.fallbacks);
% In a graph: pieces of sizes 3, 2 and 4; the two smallest join.
W = blkdiag (ones (3), ones (2), ones (4));
[f, finfo] = linkseg_cluster (W, 2, 'graph', true);
assert (isequal (f, [1 1 1 1 1 2 2 2 2]') && finfo.fallbacks == 1, 'graph fallback: %s', mat2str (f'));

% ---- Options and their effects.
X = blobs ([0 0; 6 0; 0 6], [40 40 40], 0.7, 13);
[~, i10] = linkseg_cluster (X, 3);
[~, i4] = linkseg_cluster (X, 3, 'neighbours', 4);
assert (i10.neighbours == 10 && i4.neighbours == 4 && nnz (i4.graph) < nnz (i10.graph));
assert (all (sum (i4.graph != 0, 1) >= 4) && all (sum (i10.graph != 0, 1) >= 10));
[~, ismall] = linkseg_cluster (X, 3, 'neighbours', 500);   % at most n - 1 are used
[~, ialias] = linkseg_cluster (X, 3, struct ('Neighbors', 4), 'minS', 0);   % alias, any case, a prefix
assert (ialias.neighbours == 4 && ialias.minSize == 0 && isequal (rmfield (ialias, 'times'), rmfield (setfield (i4, 'minSize', 0), 'times')));
assert (ismall.neighbours == 119);
% A pair weighs its weight when both points list each other, half when one
% does (share(r, c): 1 or 1/2; the points are distinct and without ties).
D2 = sum ((permute (X, [1 3 2]) - permute (X, [3 1 2])) .^ 2, 3) + diag (Inf (120, 1));
d2 = sort (D2);
lists = @(kn) D2 <= d2(kn, :);                    % column j: the points j lists
share = @(kn, r, c) (lists (kn)(sub2ind ([120 120], r, c)) + lists (kn)(sub2ind ([120 120], c, r))) / 2;
% A scale given is widened alike: exp(-d^2 / max(s, r_i, r_j)), r the squared
% distance to the 3rd neighbour, so a sparse point keeps weight to its nearest.
[~, is] = linkseg_cluster (X, 3, 'scale', 0.05);
[r, c, w] = find (is.graph);
wide = max (0.05, max (d2(3, r)', d2(3, c)'));
assert (is.scale == 0.05 && max (abs (w - share (10, r, c) .* exp (-sum ((X(r, :) - X(c, :)) .^ 2, 2) ./ wide))) < 1e-12);
assert (any (share (10, r, c) == 0.5) && any (share (10, r, c) == 1), 'one-sided pairs are not exercised');
assert (any (wide > 0.05) && any (wide == 0.05), 'the widening is not exercised');
assert (abs (i10.scale - 5 * median (reshape (d2(1:10, :), [], 1))) < 1e-9 * i10.scale, 'derived scale %g', i10.scale);
% the default weights likewise
[r, c, w] = find (i10.graph);
wide = max (i10.scale, max (d2(3, r)', d2(3, c)'));
assert (max (abs (w - share (10, r, c) .* exp (-sum ((X(r, :) - X(c, :)) .^ 2, 2) ./ wide))) < 1e-12, 'default weights');
assert (any (wide > i10.scale) && any (wide == i10.scale), 'the widening is not exercised');
% 'local': a pair weighs exp(-d^2 / (20 sigma_i sigma_j)), sigma the distance to
% the 7th neighbour (with 4 neighbours: the 4th), on the same neighbour pairs;
% the name in any case.
for o = {{{'scale', 'local'}, i10}, {{'Scale', 'LOCAL', 'neighbours', 4}, i4}}
  [opts, global_info] = o{1}{:};
  [~, il] = linkseg_cluster (X, 3, opts{:});
  sig = sqrt (d2(min (7, il.neighbours), :));
  [r, c, w] = find (il.graph);
  want = share (il.neighbours, r, c) .* exp (-sum ((X(r, :) - X(c, :)) .^ 2, 2) ./ (20 * sig(r)' .* sig(c)'));
  assert (isequal (il.graph != 0, global_info.graph != 0) && max (abs (w - want)) < 1e-12, 'local weights');
  assert (abs (il.scale - 20 * median (sig) ^ 2) < 1e-9 * il.scale, 'local scale %g', il.scale);
end
[~, im] = linkseg_cluster (X, 3, 'maxInitial', 8);
assert (i10.initialClusters > 8 && im.initialClusters <= 8 && im.initialClusters >= 3);
out1 = evalc ('linkseg_cluster (X, 3, ''near'', 1, ''verbose'', true);');
out10 = evalc ('linkseg_cluster (X, 3, ''near'', 10, ''verbose'', true);');
assert (! isempty (strfind (evalc ('linkseg_cluster (X, 3, ''verbose'', true);'), '(Kc = 3)')), 'default near');
pairs = @(s) str2double (regexp (s, '(\d+) near pairs scored', 'tokens', 'once'){1});
assert (pairs (out1) < pairs (out10), 'near: %d and %d pairs', pairs (out1), pairs (out10));
assert (! isempty (strfind (out1, '(Kc = 1)')) && ! isempty (strfind (out10, '(Kc = 10)')));
for s = {'linkseg_knn', 'kNN graph', 'initial', 'zelSeedGridNear', 'merging', 'tree', 'labels', 'total'}
  assert (! isempty (regexp (out10, ['\n  ' s{1} ' .*\[[0-9.]+ s\]'], 'once')), 'stage %s not printed:\n%s', s{1}, out10);
end
assert (isempty (evalc ('linkseg_cluster (X, 3);')), 'prints without verbose');
assert (isempty (strfind (out10, '%')), 'a short merging prints no progress line:\n%s', out10);
for f = {'linkseg_knn', 'graph', 'initial', 'zelSeedGridNear', 'merging', 'tree', 'labels', 'total'}
  assert (isscalar (i10.times.(f{1})) && i10.times.(f{1}) >= 0, f{1});
end
assert (isequal (by_first (i10.initial), i10.initial) && max (i10.initial) == i10.initialClusters);

% ---- The merge tree: against a literal agglomeration over zelLinkScore.
% From the initial clusters, the linked pair with the highest zelLinkScore
% merges, at height 1/score (never below the height before); for a graph
% read as given (not symmetric) and for points (the symmetric kNN graph).
function ref = reference_tree (W, initial)
  m = max (initial);
  members = arrayfun (@(c) find (initial == c)', 1:m, 'UniformOutput', false);
  ids = 1:m;
  ref = zeros (m - 1, 3);
  h = 0;
  for r = 1:m - 1
    best = 0;
    for i = 1:numel (members)
      for j = i + 1:numel (members)
        s = zelLinkScore (full (W), members{i}, members{j});
        if s > best
          best = s; bi = i; bj = j;
        end
      end
    end
    assert (best > 0, 'reference: no linked pair left');
    h = max (1 / best, h + eps (h));
    ref(r, :) = [sort([ids(bi) ids(bj)]), h];
    members{bi} = [members{bi}, members{bj}];
    ids(bi) = m + r;
    members(bj) = []; ids(bj) = [];
  end
end
state = 11;
W = zeros (30);
for k = 1:30
  for j = [mod(k, 30) + 1, mod(k + 6, 30) + 1, mod(3 * k, 30) + 1]
    state = mod (16807 * state, 2147483647);
    W(k, j) = 0.1 + state / 2147483647;             % one way: W is not symmetric
  end
end
[~, tinfo] = linkseg_cluster (W, 1, 'graph', true, 'maxInitial', 8, 'near', 7);   % every pair seeded
ref = reference_tree (W, tinfo.initial);
assert (tinfo.initialClusters == 8 && isequal (tinfo.initialTree(:, 1:2), ref(:, 1:2)), 'graph tree:\n%s\n%s', ...
        mat2str (tinfo.initialTree(:, 1:2)), mat2str (ref(:, 1:2)));
assert (max (abs (tinfo.initialTree(:, 3) - ref(:, 3)) ./ ref(:, 3)) < 1e-12, 'graph tree heights');
X = blobs ([0 0; 5 0; 0 5; 5 5], [15 15 15 15], 1.2, 21);
[~, tinfo] = linkseg_cluster (X, 1, 'maxInitial', 9, 'near', 8);
ref = reference_tree (tinfo.graph, tinfo.initial);
assert (isequal (tinfo.initialTree(:, 1:2), ref(:, 1:2)) && max (abs (tinfo.initialTree(:, 3) - ref(:, 3)) ./ ref(:, 3)) < 1e-12, ...
        'point tree:\n%s\n%s', mat2str (tinfo.initialTree), mat2str (ref));

% The tree in the linkage format: every node joined once, heights rising;
% several K in one run give the cuts of that tree, which the statistics
% package's cluster(..., 'maxclust', k) finds too; each column is the
% labels of a run with that K alone.
X = blobs ([0 0; 6 0; 0 6; 6 6; 3 12], [30 40 50 25 35], 0.8, 31);
Ks = [5 2 3];
[L, info] = linkseg_cluster (X, Ks, 'minSize', 0);
m = info.initialClusters; tree = info.initialTree;
assert (isequal (size (L), [rows(X) 3]) && isequal (size (tree), [m - 1, 3]) && max (info.initial) == m);
assert (all (diff (tree(:, 3)) > 0) && all (tree(:, 3) > 0), 'heights must rise');
assert (isequal (sort (reshape (tree(:, 1:2), 1, [])), 1:2*m-2), 'every node but the root joins once');
assert (all (tree(:, 1) < tree(:, 2)) && all (max (tree(:, 1:2), [], 2) < m + (1:m-1)'), 'a row joins nodes made before it');
for j = 1:3
  assert (isequal (L(:, j), linkseg_cluster (X, Ks(j), 'minSize', 0)), 'K = %d alone differs', Ks(j));
  assert (isequal (unique (L(:, j))', 1:Ks(j)) && L(1, j) == 1);
end
assert (isequal (L(:, 1), by_first (repelem ((1:5)', [30 40 50 25 35]))));
if ! isempty (pkg ('list', 'statistics'))
  state = warning ('off', 'all');
  pkg load statistics
  warning (state);
  for j = 1:3
    T = cluster (tree, 'maxclust', Ks(j));
    assert (isequal (by_first (T(info.initial)), L(:, j)), 'cluster (tree, maxclust, %d) differs', Ks(j));
  end
end
assert (isequal (linkseg_cluster (X, true), ones (rows (X), 1)) && isequal (linkseg_cluster (X, int8 (5), 'minSize', 0), L(:, 1)));

% ---- Degenerate inputs: fast, bounded, and said.
% Copies beyond the neighbour count: the copies of a point are one vertex.
X = blobs ([0 0; 6 0; 3 5], [20 20 20], 0.8, 41);
[labels, info] = linkseg_cluster (kron (X, ones (15, 1)), 3);
assert (isequal (labels, kron (linkseg_cluster (X, 3), ones (15, 1))), 'copies change the clusters');
assert (isequal (labels, kron (by_first (repelem ((1:3)', [20 20 20])), ones (15, 1))) && info.fallbacks == 0);
assert (isequal (info.distinct, kron ((1:60)', ones (15, 1))) && rows (info.graph) == 60);
% Scaled by 1e-170 or 1e+150: the same labels and tree; the scale follows.
for o = {{}, {'scale', 'local'}}
  [a, ia] = linkseg_cluster (X, 3, o{1}{:});
  for f = [1e-170 1e150]
    [b, ib] = linkseg_cluster (X * f, 3, o{1}{:});
    assert (isequal (a, b) && isequal (ia.tree(:, 1:2), ib.tree(:, 1:2)), 'scaled by %g', f);
    assert (f < 1 || abs (ib.scale / (ia.scale * f ^ 2) - 1) < 1e-12, 'scale at %g', f);   % 1e-340 is no double
  end
end
assert (isequal (linkseg_cluster (X, 3, 'scale', 'local'), by_first (repelem ((1:3)', [20 20 20]))), 'local: three blobs');
% Fewer distinct points than K: a warning, and copies split into K groups.
function [wid, varargout] = warned (f)
  % Runs f with warnings shown quietly; the identifier of the last one.
  lastwarn ('');
  w = warning ('query', 'backtrace');
  warning ('off', 'backtrace');
  out = cell (1, max (nargout - 1, 1));
  evalc ('[out{:}] = f ();');
  varargout = out;
  warning (w.state, 'backtrace');
  [~, wid] = lastwarn ();
end
[wid, labels] = warned (@() linkseg_cluster (ones (100, 2), 3));
assert (strcmp (wid, 'linkseg:linkseg_cluster:tooFewDistinct') && isequal (accumarray (labels, 1)', [25 25 50]));
% Evenly spaced points: one nearest-neighbour chain, cut into runs.
labels = linkseg_cluster ((1:400)', 4);
assert (isequal (unique (labels)', 1:4) && all (diff (labels) >= 0), 'not 4 runs: %s', mat2str (accumarray (labels, 1)'));
% A graph of equal weights and more pieces than maxInitial: the initial
% clusters stay within maxInitial.
[labels, info] = linkseg_cluster (ones (300), 2, 'graph', true);
assert (info.initialClusters <= 200 && isequal (unique (labels)', [1 2]));
P = kron ((1:300)', [1; 1]) * [50 0] + repmat ([0 0; 0 1], 300, 1);   % 300 far-apart pairs
[wid, labels, info] = warned (@() linkseg_cluster (P, 3, 'neighbours', 1, 'columns', 'raw'));
assert (info.initialClusters == 200 && strcmp (wid, 'linkseg:linkseg_cluster:disconnected'));
assert (all (diff (labels) >= 0) && isequal (unique (labels)', 1:3), 'pieces join by nearest centroid');
% near is capped at the initial clusters less one.
[~, info] = linkseg_cluster (X, 3, 'near', 1e6, 'maxInitial', 12);
assert (info.near == info.initialClusters - 1);

function labels = cut_tree_of (tree, K)
  % The first n - K merges made, one by one; clusters by first appearance.
  n = rows (tree) + 1;
  owner = num2cell (1:n);
  for r = 1:n - K
    owner{n + r} = [owner{tree(r, 1)}, owner{tree(r, 2)}];
    owner{tree(r, 1)} = []; owner{tree(r, 2)} = [];
  end
  labels = zeros (n, 1);
  for c = find (! cellfun (@isempty, owner))
    labels(owner{c}) = c;
  end
  labels = by_first (labels);
end
% ---- Nested cuts: every column is the call with that K alone, and each
% coarser cut is a union of clusters of each finer one, with the default
% minSize (which changes with K), a fixed one and none; also for K above the
% initial clusters (cuts inside them) and for copies.
function nested (L, name)
  for a = 1:columns (L)
    for b = 1:columns (L)
      if max (L(:, a)) < max (L(:, b))          % a coarser than b
        for c = 1:max (L(:, b))
          assert (numel (unique (L(L(:, b) == c, a))) == 1, '%s: K = %d is no union of K = %d clusters', ...
                  name, max (L(:, a)), max (L(:, b)));
        end
      end
    end
  end
end
sets = {
  'help example',   [0 0; 0 1; 1 0; 10 10; 10 11; 11 10],                                  [2 3],        {}
  'uneven blobs',   [blobs([0 0; 7 0; 0 7], [60 25 8], 1, 61); 30 30; 31 30],              [2 3 4 5 10], {}
  'fixed minSize',  blobs([0 0; 5 0; 0 5; 5 5], [40 30 20 10], 1.2, 63),                   [10 3 2 5],   {'minSize', 6}
  'no minSize',     blobs([0 0; 5 0; 0 5; 5 5], [40 30 20 10], 1.2, 63),                   [2 3 5 10],   {'minSize', 0}
  'K above m',      blobs([0 0; 9 0], [30 30], 1, 65),                                     [2 6 40 60],  {'maxInitial', 4}
  'copies',         [repmat([1 1], 9, 1); repmat([5 5], 4, 1); 9 9],                       [2 3 6 14],   {}
  'graph',          blkdiag(ones(5), 2*ones(4), ones(6)) + 0.01,                              [2 3 7],      {'graph', true}
};
for s = 1:rows (sets)
  [name, X, Ks, o] = sets{s, :};
  [wid, L, info] = warned (@() linkseg_cluster (X, Ks, o{:}));
  for j = 1:numel (Ks)
    [~, alone] = warned (@() linkseg_cluster (X, Ks(j), o{:}));
    assert (isequal (L(:, j), alone), '%s: the column for K = %d differs from K = %d alone', name, Ks(j), Ks(j));
    assert (isequal (unique (L(:, j))', 1:Ks(j)) && L(1, j) == 1, '%s: K = %d', name, Ks(j));
  end
  nested (L, name);
end
assert (isequal (linkseg_cluster ([0 0; 0 1; 1 0; 10 10; 10 11; 11 10], [2 3])(:, 1), [1 1 1 2 2 2]'));
[~, L] = warned (@() linkseg_cluster ([repmat([1 1], 9, 1); repmat([5 5], 4, 1); 9 9], [2 3]));
assert (isequal (L(:, 2), [ones(9, 1); 2 * ones(4, 1); 3]), 'copies: %s', mat2str (L'));

% ---- The tree with a leaf per point: the linkage format, merges inside the
% initial clusters first, heights that never fall, and a plain cut of it
% (the toolbox's cut_tree, and the statistics package's cluster) is the
% labels with minSize 0.
X = [blobs([0 0; 6 0; 30 0; 90 0], [25 25 25 25], 0.6, 71); repmat([0 0], 3, 1)];
n = rows (X);
[L, info] = linkseg_cluster (X, 1:8, 'minSize', 0);
tree = info.tree; m = info.initialClusters;
assert (isequal (size (tree), [n - 1, 3]) && isequal (size (info.initialTree), [m - 1, 3]));
assert (isequal (sort (reshape (tree(:, 1:2), 1, [])), 1:2*n-2) && all (tree(:, 1) < tree(:, 2)), 'every node joins once');
assert (all (max (tree(:, 1:2), [], 2) < n + (1:n-1)'), 'a row joins nodes made before it');
assert (all (diff (tree(:, 3)) >= 0) && all (tree(:, 3) >= 0) && all (diff (tree(n-m+1:end, 3)) > 0), 'heights');
% the first n - m rows stay inside an initial cluster
under = [info.initial', zeros(1, n - 1)];
for r = 1:n - m
  a = under(tree(r, 1)); b = under(tree(r, 2));
  assert (a == b && a > 0, 'row %d joins two initial clusters', r);
  under(n + r) = a;
end
% copies join at height 0; the top three heights follow the gaps (24, 60)
copyRows = find (tree(:, 1) > 100 & tree(:, 2) <= 103);
assert (numel (copyRows) == 1 && tree(copyRows, 3) == 0, 'two copies join at height 0');
top = tree(end-2:end, 3)';
assert (top(3) / top(2) > 1.5 && top(2) / top(1) > 1.5 && top(3) < 200, 'top heights %s', mat2str (top, 3));
for K = 1:8
  assert (isequal (cut_tree_of (tree, K), L(:, K)), 'the cut of the tree at %d is not the labels', K);
end
if ! isempty (pkg ('list', 'statistics'))
  state = warning ('off', 'all');
  pkg load statistics
  warning (state);
  for K = 1:8
    assert (isequal (by_first (cluster (tree, 'maxclust', K)), L(:, K)), 'cluster (info.tree, maxclust, %d) differs', K);
  end
  c = cophenet (tree, pdist (X));
  assert (c > 0.7, 'cophenet %g', c);
end

% ---- minSize: a tiny cluster is not one of the K while a larger one can be
% split; it joins the cluster it links to most. A point far from every other
% keeps weight to its nearest points, so it joins a cluster rather than
% taking one of the K while a real group is merged.
% A tight group of 4 points (its 3rd neighbour inside it, so its weights
% outward stay at the global scale) between two blobs.
X = [blobs([0 0; 7 0], [60 60], 1, 51); blobs([3.5 6], 4, 0.05, 52)];
[a, ia] = linkseg_cluster (X, 3, 'minSize', 0);
[b, ib] = linkseg_cluster (X, 3, 'minSize', 10);
assert (isequal (accumarray (a, 1)', [60 60 4]) && ia.minSize == 0, 'sizes %s', mat2str (accumarray (a, 1)'));
assert (ib.minSize == 10 && all (accumarray (b, 1) >= 10), 'sizes %s', mat2str (accumarray (b, 1)'));
assert (numel (unique (b(1:60))) + numel (unique (b(61:120))) == 3, 'one blob is split');
[~, idef] = linkseg_cluster (X, [3 2]);
assert (isequal (idef.minSize, ceil (0.05 * 124 ./ [3 2])), 'default minSize %s', mat2str (idef.minSize));
c = linkseg_cluster ([X; 1000 1000], 3, 'minSize', 10);
assert (isequal (c(1:124), b) && all (accumarray (c, 1) >= 10), 'far point: %s', mat2str (accumarray (c, 1)'));

% ---- Re-cut: linkseg_cluster (INFO, K) gives the labels of the call with
% that K, from INFO alone; a changed INFO is refused, never trusted.
function ms = warned_minsize (X, Ks, o)
  w = warning ('off', 'all');
  [~, info] = linkseg_cluster (X, Ks, o{:});
  warning (w);
  ms = info.minSize;
end
recuts = {
  'blobs',  [blobs([0 0; 7 0; 0 7], [60 25 8], 1, 61); 30 30; 31 30], {},              [2 3 5 40]
  'copies', [repmat([1 1], 9, 1); repmat([5 5], 4, 1); 9 9],         {},              [2 3 14]
  'graph',  blkdiag(ones(5), 2*ones(4), ones(6)) + 0.01,             {'graph', true}, [2 3 7]
  'fixed',  blobs([0 0; 5 0; 0 5; 5 5], [40 30 20 10], 1.2, 63),     {'minSize', 6},  [4 2]
};
for c = 1:rows (recuts)
  [name, X, o, Ks] = recuts{c, :};
  [~, ~, info] = warned (@() linkseg_cluster (X, 1, o{:}));
  extra = o(strcmp (o, 'minSize') | [false, strcmp(o(1:end-1), 'minSize')]);
  [~, direct] = warned (@() linkseg_cluster (X, Ks, o{:}));
  [~, again, info2] = warned (@() linkseg_cluster (info, Ks, extra{:}));
  assert (isequal (again, direct), '%s: the re-cut differs', name);
  assert (isequal (info2.minSize, warned_minsize (X, Ks, o)) && isequal (info2.tree, info.tree), '%s: re-cut info', name);
end
X = blobs ([0 0; 6 0; 0 6], [30 30 30], 0.7, 81);
[~, info] = linkseg_cluster (X, 2);
assert (isequal (linkseg_cluster (info, [3 2], 'minSize', 0), linkseg_cluster (X, [3 2], 'minSize', 0)));
out = evalc ('linkseg_cluster (info, 3, ''verbose'', true);');
assert (! isempty (strfind (out, 'cut from INFO')), out);
% every kind of change to INFO is refused with badInfo
n = rows (X);
function info = changed (info, what, value)
  % info with one field (a.b for a field of a field) set to value
  parts = strsplit (what, '.');
  if numel (parts) == 1
    info.(what) = value;
  else
    info.(parts{1}).(parts{2}) = value;
  end
end
t = info.tree;
loop = t; loop(end, 1:2) = [t(end, 1), 2 * n - 1];                 % the root joins itself
twice = t; twice(2, 1:2) = t(1, 1:2);                              % nodes used twice
hostile = {
  'tree', loop; 'tree', twice; 'tree', t(1:end-1, :); 'tree', [t(:, 1:2) + 0.5, t(:, 3)]; 'tree', 'x'
  'tree', [t(:, 1:2) * 1e9, t(:, 3)]; 'tree', [t(:, 1) NaN(n - 1, 1) t(:, 3)]; 'tree', cat(3, t, t)
  'initial', info.initial(1:end-1); 'initial', info.initial + 1; 'initial', 0 * info.initial; 'initial', info.initial'
  'distinct', [info.distinct(2:end); 1]; 'distinct', info.distinct * 2; 'graph', full(info.graph); 'graph', -info.graph
  'initialClusters', 1e9; 'initialClusters', 0; 'recut', 3; 'recut.sizes', ones(1, 2 * n - 1)
  'recut.initNode', zeros(1, 2 * n - 1); 'recut.fallbackAt', true; 'recut.points', info.recut.points(1:2, :)
  'recut.gapUnit', -1; 'recut.gapUnit', 'x'; 'recut.gapUnit', NaN; 'recut.gapUnit', int8(1)
};
for h = 1:rows (hostile)
  bad = changed (info, hostile{h, :});
  try
    linkseg_cluster (bad, 2);
    error ('re-cut: INFO with %s changed (case %d) was accepted', hostile{h, 1}, h);
  catch err
    assert (strcmp (err.identifier, 'linkseg:linkseg_cluster:badInfo'), 'case %d (%s): %s', h, hostile{h, 1}, err.message);
  end
end
expect_error (@() linkseg_cluster (rmfield (info, 'recut'), 2), ...
              'linkseg_cluster: INFO is not as linkseg_cluster returned it: INFO: it is no struct with the fields initialClusters, initial, tree, distinct, graph and recut', ...
              id ('badInfo'));
expect_error (@() linkseg_cluster (info, 2, 'neighbours', 5), ...
              'linkseg_cluster: neighbours does not apply to a re-cut of INFO (only minSize and verbose do)', id ('badOption'));
expect_error (@() linkseg_cluster (info, n + 1), sprintf ('linkseg_cluster: K must be a whole number within 1 ... %d', n), id ('badK'));
expect_error (@() linkseg_cluster (info, 2, 'bogus', 1), ...
              'linkseg_cluster: unknown option ''bogus''; the options are: neighbours, near, scale, maxInitial, minSize, graph, verbose, metric, columns', ...
              id ('unknownOption'));

% ---- A weight matrix given as points: warned; as a graph, not.
W = blkdiag (ones (4), ones (3)) - eye (7);
[wid, l] = warned (@() linkseg_cluster (W, 2));
assert (strcmp (wid, 'linkseg:linkseg_cluster:looksLikeGraph'));
for quiet = {{W, 2, 'graph', true}, {W + eye(7), 2}, {[W; ones(1, 7)], 2}, {ones(3, 2), 1}, {zeros(4), 1}}
  assert (isempty (warned (@() linkseg_cluster (quiet{1}{:}))), 'a warning for %s', mat2str (size (quiet{1}{1})));
end

% ---- The cosine metric: rows scaled to unit length, then the Euclidean path;
% the length of a row does not matter; a zero row is refused.
E = [blobs([1 0 0; 0 1 0; 0 0 1], [20 20 20], 0.1, 91)];
lengths = 1 + mod ((1:60)' * 7, 13);
[cl, ci] = linkseg_cluster (E .* lengths, 3, 'metric', 'cosine');
U = E ./ sqrt (sum (E .^ 2, 2));
[el, ei] = linkseg_cluster (U, 3);
assert (isequal (cl, el) && isequal (size (ci.tree), size (ei.tree)) && isequal (cl, by_first (repelem ((1:3)', [20 20 20]))));
assert (isequal (linkseg_cluster (E * 1e-300, 3, 'metric', 'COSINE'), cl) && isequal (linkseg_cluster (E * 1e300, 3, 'metric', 'cosine'), cl));
expect_error (@() linkseg_cluster ([1 2; 0 0; 3 4], 2, 'metric', 'cosine'), ...
              'linkseg_cluster: row 2 of X is zero: it has no direction for the cosine metric', id ('zeroRow'));
expect_error (@() linkseg_cluster ([1 2; 3 4], 2, 'metric', 'manhattan'), ...
              'linkseg_cluster: metric must be ''euclidean'' or ''cosine''', id ('badOption'));
expect_error (@() linkseg_cluster (ones (3), 2, 'graph', true, 'metric', 'cosine'), ...
              'linkseg_cluster: metric does not apply to a graph W', id ('badOption'));
expect_error (@() linkseg_cluster (ones (3), 2, 'graph', true, 'columns', 'raw'), ...
              'linkseg_cluster: columns does not apply to a graph W', id ('badOption'));
expect_error (@() linkseg_cluster ([1 2; 3 4], 2, 'columns', 'unit'), ...
              'linkseg_cluster: columns must be one of ''auto'', ''raw'', ''spread''', id ('badOption'));

% ---- Hostile sizes and scales: each distinct K once, K = n at once, weights
% far from 1, values whose sums overflow, three outputs.
L = linkseg_cluster (rand (100, 2), ones (1, 1e5));
assert (isequal (size (L), [100 1e5]) && all (L(:) == 1));
assert (isequal (linkseg_cluster (zeros (1e5, 1), 1e5), (1:1e5)'));
try
  linkseg_cluster (zeros (1e5, 1), ones (1, 1e6));         % 745 GB of labels
  error ('labels that cannot fit were not refused');
catch err
  want = 'linkseg_cluster: the labels for 1000000 values of K take 745 GB, more than the ';
  assert (strcmp (err.identifier, id ('outOfMemory')) && strncmp (err.message, want, numel (want)), err.message);
end
[~, L] = warned (@() linkseg_cluster (rand (2e4, 2), [2e4 2e4]));
assert (isequal (L, repmat ((1:2e4)', 1, 2)));
rand ('seed', 1);
W = blkdiag (rand (30), rand (30));
for f = [1 1e-160 1e-170 1e-300 1e300]
  [wid, l, gi] = warned (@() linkseg_cluster (W * f, 2, 'graph', true));
  assert (isequal (accumarray (l, 1)', [30 30]) && gi.fallbacks == 0 && isempty (wid), 'W * %g: %s, %s', f, ...
          mat2str (accumarray (l, 1)'), wid);
end
expect_error (@() linkseg_cluster ([1e308 0; 1e308 1; 1e308 5], 2), ...
              'linkseg_cluster: X holds values as large as 1e+308, so large that their sums overflow: scale X down', id ('tooLarge'));
assert (isequal (linkseg_cluster ([1e307 0; 1e307 1; 1e307 5], 2), [1; 1; 2]));
function three ()
  [a, b, c] = linkseg_cluster (ones (3, 2), 1);
end
expect_error (@three, 'linkseg_cluster: too many outputs: at most LABELS and INFO', id ('tooManyOutputs'));
% messages agree with their counts
[~, ~] = warned (@() linkseg_cluster (ones (4, 2), 2));
assert (! isempty (strfind (lastwarn (), 'only 1 distinct value for K = 2')), lastwarn ());
P = [0 0; 0 1; 50 0; 50 1; 100 0; 100 1];
[~, ~] = warned (@() linkseg_cluster (P, 2, 'neighbours', 1));
assert (! isempty (strfind (lastwarn (), ': 1 was joined by')), lastwarn ());
[~, ~] = warned (@() linkseg_cluster (P, 1, 'neighbours', 1));
[~, ~] = warned (@() linkseg_cluster ([P; 150 0; 150 1], 2, 'neighbours', 1));
assert (! isempty (strfind (lastwarn (), ': 2 were joined by')), lastwarn ());

% ---- Errors: every message with its identifier; Octave stays up.
errs = {
  @() linkseg_cluster (ones (3, 2)),                  'linkseg_cluster: two inputs are needed: X and K', 'wrongInputCount'
  @() linkseg_cluster (zeros (0, 2), 1),              'linkseg_cluster: X must be a real numeric n-by-d matrix with n >= 1', 'badX'
  @() linkseg_cluster ({1}, 1),                       'linkseg_cluster: X must be a real numeric n-by-d matrix with n >= 1', 'badX'
  @() linkseg_cluster ([1 2; 3 4i], 1),               'linkseg_cluster: X must be a real numeric n-by-d matrix with n >= 1', 'badX'
  @() linkseg_cluster (ones (2, 2, 2), 1),            'linkseg_cluster: X must be a real numeric n-by-d matrix with n >= 1', 'badX'
  @() linkseg_cluster ([1 2; 3 4; Inf NaN; NaN 0], 1), 'linkseg_cluster: row 3 of X holds NaN', 'notFinite'
  @() linkseg_cluster ([1 2; 3 -Inf], 1),             'linkseg_cluster: row 2 of X holds Inf', 'notFinite'
  @() linkseg_cluster (ones (4, 2), 0),               'linkseg_cluster: K must be a whole number within 1 ... 4', 'badK'
  @() linkseg_cluster (ones (4, 2), 5),               'linkseg_cluster: K must be a whole number within 1 ... 4', 'badK'
  @() linkseg_cluster (ones (4, 2), 1.5),             'linkseg_cluster: K must be a whole number within 1 ... 4', 'badK'
  @() linkseg_cluster (ones (4, 2), [1 5]),           'linkseg_cluster: K must be a whole number within 1 ... 4', 'badK'
  @() linkseg_cluster (ones (4, 2), zeros (1, 0)),    'linkseg_cluster: K must be a whole number within 1 ... 4', 'badK'
  @() linkseg_cluster (ones (4, 2), 1i),              'linkseg_cluster: K must be a whole number within 1 ... 4', 'badK'
  @() linkseg_cluster (ones (4, 2), '2'),             'linkseg_cluster: K must be a whole number within 1 ... 4', 'badK'
  @() linkseg_cluster (ones (3, 4), 1, 'graph', true), 'linkseg_cluster: W must be a square matrix', 'notSquare'
  @() linkseg_cluster ([1 -1; 0 1], 1, 'graph', true), 'linkseg_cluster: W must be real numeric, finite and non-negative', 'badW'
  @() linkseg_cluster (sparse ([1 NaN; 0 1]), 1, 'graph', true), 'linkseg_cluster: W must be real numeric, finite and non-negative', 'badW'
  @() linkseg_cluster ([1 1i; 0 1], 1, 'graph', true), 'linkseg_cluster: W must be real numeric, finite and non-negative', 'badW'
  @() linkseg_cluster (ones (3, 2), 1, 'near'),       'linkseg_cluster: options come as name, value pairs', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'bogus', 1),   'linkseg_cluster: unknown option ''bogus''; the options are: neighbours, near, scale, maxInitial, minSize, graph, verbose, metric, columns', 'unknownOption'
  @() linkseg_cluster (ones (3, 2), 1, 'm', 1),       'linkseg_cluster: option ''m'' is ambiguous: maxInitial, minSize, metric', 'unknownOption'
  @() linkseg_cluster (ones (3, 2), 1, 7, 1),         'linkseg_cluster: options come as name, value pairs', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'neighbours', 0), 'linkseg_cluster: neighbours must be a whole number of at least 1', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'near', 2.5),  'linkseg_cluster: near must be a whole number of at least 1', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'maxInitial', NaN), 'linkseg_cluster: maxInitial must be a whole number of at least 1', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'scale', 0),   'linkseg_cluster: scale must be a positive number or ''local''', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'scale', Inf), 'linkseg_cluster: scale must be a positive number or ''local''', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'scale', 'loc'), 'linkseg_cluster: scale must be a positive number or ''local''', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'minSize', -1), 'linkseg_cluster: minSize must be a number of at least 0', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'graph', 2),   'linkseg_cluster: graph must be true or false', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'verbose', 'yes'), 'linkseg_cluster: verbose must be true or false', 'badOption'
};
for e = 1:rows (errs)
  expect_error (errs{e, 1}, errs{e, 2}, id (errs{e, 3}));
end
