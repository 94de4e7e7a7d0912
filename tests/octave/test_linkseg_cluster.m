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
  assert (info.initialClusters >= K && info.merges == info.initialClusters - K && info.fallbacks == 0, name);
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
% piece of a 3-neighbour graph; K = 2 joins by nearest centroid.
X = blobs ([0 0; 3 0; 100 0; 104 0], [6 6 6 6], 0.1, 9);
[f, finfo] = linkseg_cluster (X, 2, 'neighbours', 3);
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
assert (ismall.neighbours == 119);
[~, is] = linkseg_cluster (X, 3, 'scale', 2.5);
[r, c, w] = find (is.graph);
assert (is.scale == 2.5 && max (abs (w - exp (-sum ((X(r, :) - X(c, :)) .^ 2, 2) / 2.5))) < 1e-12);
d2 = sort (sum ((permute (X, [1 3 2]) - permute (X, [3 1 2])) .^ 2, 3) + diag (Inf (120, 1)));
assert (abs (i10.scale - mean (reshape (d2(1:10, :), [], 1))) < 1e-9 * i10.scale, 'derived scale %g', i10.scale);
[~, im] = linkseg_cluster (X, 3, 'maxInitial', 8);
assert (i10.initialClusters > 8 && im.initialClusters <= 8 && im.initialClusters >= 3);
out1 = evalc ('linkseg_cluster (X, 3, ''near'', 1, ''verbose'', true);');
out10 = evalc ('linkseg_cluster (X, 3, ''verbose'', true);');
pairs = @(s) str2double (regexp (s, '(\d+) near pairs scored', 'tokens', 'once'){1});
assert (pairs (out1) < pairs (out10), 'near: %d and %d pairs', pairs (out1), pairs (out10));
assert (! isempty (strfind (out1, '(Kc = 1)')) && ! isempty (strfind (out10, '(Kc = 10)')));
for s = {'linewise_apply', 'rukLowestRanked', 'kNN graph', 'initial', 'zelSeedGridNear', 'merging'}
  assert (! isempty (regexp (out10, ['\n  ' s{1} ' .*\[[0-9.]+ s\]'], 'once')), 'stage %s not printed:\n%s', s{1}, out10);
end
assert (isempty (evalc ('linkseg_cluster (X, 3);')), 'prints without verbose');
for f = {'linewise_apply', 'rukLowestRanked', 'graph', 'initial', 'zelSeedGridNear', 'merging', 'total'}
  assert (isscalar (i10.times.(f{1})) && i10.times.(f{1}) >= 0, f{1});
end
assert (isequal (by_first (i10.initial), i10.initial) && max (i10.initial) == i10.initialClusters);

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
  @() linkseg_cluster (ones (4, 2), [1 2]),           'linkseg_cluster: K must be a whole number within 1 ... 4', 'badK'
  @() linkseg_cluster (ones (4, 2), '2'),             'linkseg_cluster: K must be a whole number within 1 ... 4', 'badK'
  @() linkseg_cluster (ones (3, 4), 1, 'graph', true), 'linkseg_cluster: W must be a square matrix', 'notSquare'
  @() linkseg_cluster ([1 -1; 0 1], 1, 'graph', true), 'linkseg_cluster: W must be real numeric, finite and non-negative', 'badW'
  @() linkseg_cluster (sparse ([1 NaN; 0 1]), 1, 'graph', true), 'linkseg_cluster: W must be real numeric, finite and non-negative', 'badW'
  @() linkseg_cluster ([1 1i; 0 1], 1, 'graph', true), 'linkseg_cluster: W must be real numeric, finite and non-negative', 'badW'
  @() linkseg_cluster (ones (3, 2), 1, 'near'),       'linkseg_cluster: options come as name, value pairs', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'bogus', 1),   'linkseg_cluster: unknown option bogus', 'unknownOption'
  @() linkseg_cluster (ones (3, 2), 1, 7, 1),         'linkseg_cluster: unknown option of class double', 'unknownOption'
  @() linkseg_cluster (ones (3, 2), 1, 'neighbours', 0), 'linkseg_cluster: neighbours must be a whole number of at least 1', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'near', 2.5),  'linkseg_cluster: near must be a whole number of at least 1', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'maxInitial', NaN), 'linkseg_cluster: maxInitial must be a whole number of at least 1', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'scale', 0),   'linkseg_cluster: scale must be a positive number', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'scale', Inf), 'linkseg_cluster: scale must be a positive number', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'graph', 2),   'linkseg_cluster: graph must be true or false', 'badOption'
  @() linkseg_cluster (ones (3, 2), 1, 'verbose', 'yes'), 'linkseg_cluster: verbose must be true or false', 'badOption'
};
for e = 1:rows (errs)
  expect_error (errs{e, 1}, errs{e, 2}, id (errs{e, 3}));
end
