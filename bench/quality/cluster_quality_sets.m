% SPDX-License-Identifier: BSD-3-Clause
function sets = cluster_quality_sets (quick)
  % CLUSTER_QUALITY_SETS  The labelled data sets of the clustering evaluation,
  %   as a struct array with fields name, file (the CSV base name), kind
  %   ('real' or 'drawn'), X (n-by-d), y (true classes 1 ... K), K and
  %   selection ('full' or 'quick').
  %
  %   Real: iris, wine, breast cancer and digits from Debian's python3-sklearn
  %   (written once to CSV by cluster_data.py, no network), each raw and
  %   standardised (every column centred and divided by its population
  %   standard deviation; constant columns only centred).
  %   Drawn, each from its own seed (the same points on every run): shapes
  %   that need a graph (moons, rings), blobs that are anisotropic, of unequal
  %   sizes or of varied spreads, the overlapping 10-D mixture of the scale
  %   benchmark, sizes 1:10, outliers labelled by their nearest centre,
  %   duplicates beyond the neighbour count, 1-D chains (evenly spaced; runs
  %   with gaps) and a point far from everything (its own class).
  %
  %   QUICK true (default: $LINKSEG_QUALITY_QUICK is 1): the drawn sets at
  %   about a third of their size, and digits left out.
  %   Every set is also written to <data>/<file>.csv (true class first), the
  %   input of the Python peers.
  if (nargin < 1)
    quick = strcmp (getenv ('LINKSEG_QUALITY_QUICK'), '1');
  end
  [~, data, here] = cluster_quality_dirs ();
  real_sets = {'iris', 'iris'; 'wine', 'wine'; 'breast cancer', 'breast_cancer'; 'digits', 'digits'};
  if (quick)
    real_sets(end, :) = [];
  end
  missing = ! cellfun (@(f) exist (fullfile (data, [f '.csv']), 'file'), real_sets(:, 2));
  if (any (missing))
    cmd = sprintf ('/usr/bin/python3 "%s" "%s"', fullfile (here, 'cluster_data.py'), data);
    if (system (cmd) != 0)
      error ('cluster_quality_sets: %s failed (python3-sklearn is needed: scripts/install-deps quality)', cmd);
    end
  end
  sets = struct ('name', {}, 'file', {}, 'kind', {}, 'X', {}, 'y', {}, 'K', {});
  for s = 1:rows (real_sets)
    T = dlmread (fullfile (data, [real_sets{s, 2} '.csv']), ',');
    y = T(:, 1); X = T(:, 2:end);
    sets(end+1) = make_set (real_sets{s, 1}, real_sets{s, 2}, 'real', X, y);
    sd = std (X, 1, 1);
    sd(sd == 0) = 1;
    sets(end+1) = make_set ([real_sets{s, 1} ' std'], [real_sets{s, 2} '_std'], 'real', ...
                            (X - mean (X, 1)) ./ sd, y);
  end

  f = 1;
  if (quick)
    f = 1 / 3;
  end
  m = @(n) max (20, round (f * n));

  seed (1);                                        % two half-moons
  n = m (1000); t = pi * rand (n, 1); y = 1 + (rand (n, 1) > 0.5);
  X = [cos(t), sin(t)];
  X(y == 2, :) = [1 - cos(t(y == 2)), 0.5 - sin(t(y == 2))];
  sets(end+1) = make_set ('moons', 'moons', 'drawn', X + 0.1 * randn (n, 2), y);

  seed (2);                                        % three concentric rings
  n = m (1500); a = 2 * pi * rand (n, 1); y = 1 + mod ((0:n-1)', 3); r = y + 0.12 * randn (n, 1);
  sets(end+1) = make_set ('rings', 'rings', 'drawn', [r .* cos(a), r .* sin(a)], y);

  seed (3);                                        % blobs stretched along a shared direction
  [X, y] = blobs ([0 0; 8 4; -2 10], m (500) * [1 1 1], [1 1 1]);
  sets(end+1) = make_set ('anisotropic blobs', 'anisotropic', 'drawn', X * [0.6 -0.64; -0.41 0.85], y);

  seed (4);                                        % 500, 100 and 10 points
  [X, y] = blobs ([0 0; 5 0; 2.5 4], [m(500), m(100), max(10, m(10))], [1 1 1]);
  sets(end+1) = make_set ('unequal blobs', 'unequal', 'drawn', X, y);

  seed (5);                                        % spreads 1, 2.5 and 0.5
  [X, y] = blobs ([0 0; 7 0; 3 6], m (500) * [1 1 1], [1 2.5 0.5]);
  sets(end+1) = make_set ('varied spreads', 'varied', 'drawn', X, y);

  [X, y] = cluster_mixture (m (2000), 6);         % 10-D, 10 overlapping clusters
  sets(end+1) = make_set ('10-D mixture', 'mixture10', 'drawn', X, y);

  seed (7);                                        % sizes 1:10:10:10 in 5-D
  C = 5 * eye (5)(1:4, :);
  [X, y] = blobs (C, [m(60) m(600) m(600) m(600)], [1 1 1 1]);
  sets(end+1) = make_set ('sizes 1:10', 'sizes1to10', 'drawn', X, y);

  seed (8);                                        % 3 blobs and 4% scattered points
  C = [0 0; 6 0; 3 5];
  [X, y] = blobs (C, m (300) * [1 1 1], [1 1 1]);
  no = max (4, round (0.04 * rows (X)));
  O = [-12 -12] + [30 29] .* rand (no, 2);
  [~, yo] = min ((O(:, 1) - C(:, 1)') .^ 2 + (O(:, 2) - C(:, 2)') .^ 2, [], 2);
  sets(end+1) = make_set ('outliers 4%', 'outliers', 'drawn', [X; O], [y; yo]);

  seed (9);                                        % every point 15 times (> 10 neighbours)
  [X, y] = blobs ([0 0; 5 0; 2.5 4], round (m (120) / 3) * [1 1 1], [1 1 1]);
  sets(end+1) = make_set ('duplicates x15', 'duplicates', 'drawn', kron (X, ones (15, 1)), kron (y, ones (15, 1)));

  n = 4 * round (m (1000) / 4);                    % evenly spaced: the four quarters
  sets(end+1) = make_set ('1-D even', 'chain_even', 'drawn', (1:n)', 1 + floor (4 * (0:n-1)' / n));

  n = round (m (1000) / 4);                        % four evenly spaced runs, gaps of 4
  y = repelem ((1:4)', n);
  sets(end+1) = make_set ('1-D runs', 'chain_runs', 'drawn', (1:4*n)' + 3 * (y - 1), y);

  randn ('state', 3);                              % three blobs and a point 150 sd away
  n = m (200);
  B = [randn(n, 2); randn(n, 2) + 6; randn(n, 2) + [6 -6]];
  sets(end+1) = make_set ('far outlier', 'far_outlier', 'drawn', [B; 1000 1000], [repelem((1:3)', n); 4]);

  [sets.selection] = deal (ifelse_text (quick, 'quick', 'full'));
  for s = 1:numel (sets)
    % through a file of this process, renamed into place: two evaluations
    % at once never read a half-written set
    path = fullfile (data, [sets(s).file '.csv']);
    part = sprintf ('%s.%d.tmp', path, getpid ());
    dlmwrite (part, [sets(s).y sets(s).X], 'precision', '%.17g');
    rename (part, path);
  end
end

function s = make_set (name, file, kind, X, y)
  [~, ~, y] = unique (y(:));
  s = struct ('name', name, 'file', file, 'kind', kind, 'X', double (X), 'y', y, 'K', max (y));
end

function seed (s)
  rand ('state', s); randn ('state', s);
end

% Gaussian blobs about the rows of centres, sizes(c) points with standard
% deviation spreads(c), class c.
function [X, y] = blobs (centres, sizes, spreads)
  X = zeros (0, columns (centres)); y = zeros (0, 1);
  for c = 1:rows (centres)
    X = [X; centres(c, :) + spreads(c) * randn(sizes(c), columns (centres))];
    y = [y; c * ones(sizes(c), 1)];
  end
end
