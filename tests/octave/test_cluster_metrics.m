% SPDX-License-Identifier: BSD-3-Clause
% The scores of the clustering evaluation (bench/quality): NMI on hand-made
% labellings with known answers, the growth exponent of the scale benchmark,
% and the sweep's handling of option variants, on a set small enough to
% cluster instantly.
addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'bench', 'quality'));

% ---- cluster_nmi: known answers.
ln2 = log (2); ln3 = log (3);
% truth [1 1 2 2], labels [1 1 1 2]: I = 1.5 ln2 - 0.75 ln3, H = ln2 and 2 ln2 - 0.75 ln3
asym = (1.5 * ln2 - 0.75 * ln3) / ((ln2 + 2 * ln2 - 0.75 * ln3) / 2);
cases = {
  'same partition',          [1 1 2 2 3 3],   [1 1 2 2 3 3],   1
  'renamed, other values',   [1 1 2 2 3 3],   [-3 -3 10 10 0.5 0.5], 1
  'independent',             [1 1 2 2],       [1 2 1 2],       0
  'one cluster both',        [4 4 4],         [7 7 7],         1
  'one cluster one side',    [1 1 2 2],       [5 5 5 5],       0
  'all apart one side',      [1 1 1 1],       [1 2 3 4],       0
  'merged pair',             [1 1 2 2],       [1 1 1 2],       asym
  'merged pair, swapped',    [1 1 1 2],       [1 1 2 2],       asym
  'columns and rows',        [1; 1; 2; 2],    [1 1 1 2],       asym
  'three classes',           [1 1 2 2 3 3],   [1 1 1 2 3 3],   0.7396673768007592   % scikit-learn's value
  'order of points',         [2 3 1 3 2 2 1], [9 8 8 8 9 9 8], cluster_nmi([2 2 2 3 3 1 1], [9 9 9 8 8 8 8])
};
for c = 1:rows (cases)
  [name, a, b, want] = cases{c, :};
  got = cluster_nmi (a, b);
  if (! (abs (got - want) <= 1e-12))
    error ('cluster_nmi, %s: %.17g, expected %.17g', name, got, want);
  end
end
% 'order of points' above must not be a vacuous case
assert (abs (cluster_nmi ([2 2 2 3 3 1 1], [9 9 9 8 8 8 8]) - cluster_nmi ([1 1 1 2 2 3 3], [1 1 1 2 2 2 2])) < 1e-15);
% the issue's iris partition [50 98 2]: 0.717 arithmetic (0.736 with the geometric mean)
truth = repelem ((1:3)', 50); labels = [ones(50, 1); 2 * ones(98, 1); 3; 3];
assert (abs (cluster_nmi (truth, labels) - 0.7175) < 5e-5);
% a single point, and empty labellings
assert (cluster_nmi (1, 2), 1);
assert (cluster_nmi ([], []), 1);
try
  cluster_nmi ([1 2 3], [1 2]);
  error ('cluster_nmi accepted labellings of different lengths');
catch err
  assert (! isempty (strfind (err.message, '3 and 2 points')), err.message);
end

% ---- cluster_growth: the least-squares exponent of t against n.
n = [5e4 1e5 2e5 1e6];
assert (abs (cluster_growth (n, 3e-7 * n .^ 1.2) - 1.2) < 1e-12);
assert (abs (cluster_growth (n, 2 * n) - 1) < 1e-12);
assert (abs (cluster_growth ([1 2], [5 5])) < 1e-15);
assert (abs (cluster_growth ([1 2 4], [1 2 8]) - 1.5) < 1e-12);   % slope of the fit through 0, 1, 3
assert (isnan (cluster_growth (5e4, 1)));
assert (isnan (cluster_growth ([1 2], [1 NaN])));
assert (isnan (cluster_growth ([1 2], [1 0])));

% ---- cluster_quality_sweep: variants, an unknown option skipped, named variants.
setenv ('LINKSEG_QUALITY_OUT', tempname ());
X = [0 0; 0 1; 1 0; 10 10; 10 11; 11 10; 0 10; 1 10; 0 11];
y = [1 1 1 2 2 2 3 3 3]';
sets = struct ('name', {'three', 'three again'}, 'file', {'a', 'b'}, 'kind', {'drawn', 'real'}, ...
               'X', {X, X([4:9 1:3], :)}, 'y', {y, y([4:9 1:3])}, 'K', {3, 3});
r = cluster_quality_sweep ({{}, {'neighbours', 2}, {'noSuchOption', 1}, {'scale', @(info) 2 * info.scale}}, sets, true);
assert (r.names, {'defaults', 'neighbours 2', 'noSuchOption 1', 'scale 2 * info.scale'});
assert (r.available, [true true false true]);
assert (r.nmi(:, [1 2 4]), ones (2, 3), 1e-12);
assert (all (isnan (r.nmi(:, 3))));
assert (r.sizes{1, 1}, [3 3 3]);
assert (r.mean_real, r.nmi(2, :));
assert (! isempty (strfind (r.table, '| noSuchOption 1 |')) && ! isempty (strfind (r.table, 'n/a')));
assert (any (! cellfun (@isempty, strfind (r.errors, 'skipped'))));
r = cluster_quality_sweep ({'plain', {}; 'bad near', {'near', 0}}, sets(1), true);
assert (r.names, {'plain', 'bad near'});
assert (r.available, [true true]);                  % a bad value is an error of that call, not a skip
assert (isnan (r.nmi(1, 2)) && r.nmi(1, 1) == 1);
assert (! isempty (strfind (r.errors{1}, 'bad near on three')));
% a setting from n and K
r = cluster_quality_sweep ({{}, {'neighbours', @(info, n, K) n - K - 4}}, sets(1), true);
assert (r.names{2}, 'neighbours n - K - 4');
assert (r.nmi, [1 1], 1e-12);
% a setting that cannot be derived is an error of that set, not of the sweep
r = cluster_quality_sweep ({{}, {'scale', @(info) info.noSuchField}}, sets(1), true);
assert (isnan (r.nmi(2)) && r.nmi(1) == 1 && numel (r.errors) == 1);
