% EVAL_QUALITY  How well linkseg_cluster and linkseg_segment find known
% structure, scored by normalised mutual information (NMI, 1 = exact), with
% their times; the same point sets clustered by what Octave users have
% instead: kmeans and the linkage clustering (linkage, cluster) of the
% statistics package. Not part of make test: run it with `make eval`, which
% installs octave-statistics first (or by hand: addpath build/octave and
% bench/octave, pkg load statistics, eval_quality).
%
% Point sets: Gaussian mixtures in 2, 10 and 50 dimensions with overlap and
% uneven sizes, three concentric rings, two half-moons, clusters of
% different densities. Images: shapes on a background at two noise levels,
% strong smooth shading, a textured region, the demo's five regions.
% Option variants of each function are scored beside the defaults: the table
% that chose the defaults.

% SPDX-License-Identifier: BSD-3-Clause

1;

function v = nmi (a, b)
  [~, ~, a] = unique (a(:));
  [~, ~, b] = unique (b(:));
  P = accumarray ([a b], 1) / numel (a);
  pa = sum (P, 2); pb = sum (P, 1);
  Q = pa * pb; nz = P > 0;
  I = sum (P(nz) .* log (P(nz) ./ Q(nz)));
  Ha = -sum (pa(pa > 0) .* log (pa(pa > 0)));
  Hb = -sum (pb(pb > 0) .* log (pb(pb > 0)));
  if Ha == 0 || Hb == 0
    v = double (Ha == Hb);
  else
    v = I / sqrt (Ha * Hb);
  end
end

function [X, y] = mixture (centres, sizes, spreads)
  X = []; y = [];
  for c = 1:rows (centres)
    X = [X; centres(c, :) + spreads(c) * randn(sizes(c), columns (centres))];
    y = [y; c * ones(sizes(c), 1)];
  end
end

function sets = point_sets ()
  randn ('state', 1); rand ('state', 1);
  sets = {};
  [X, y] = mixture ([0 0; 3 0; 0 3], [100 300 600], [0.8 0.8 0.8]);
  sets(end+1, :) = {'gauss 2-D, overlap, sizes 1:3:6', X, y};
  [X, y] = mixture (4 * eye (10)(1:5, :), [100 150 200 250 300], 0.9 * ones (1, 5));
  sets(end+1, :) = {'gauss 10-D, 5 clusters', X, y};
  [X, y] = mixture (3 * eye (50)(1:4, :), [150 250 350 450], 0.5 * ones (1, 4));
  sets(end+1, :) = {'gauss 50-D, 4 clusters', X, y};
  a = 2 * pi * rand (1500, 1); y = 1 + mod ((0:1499)', 3); r = y + 0.12 * randn (1500, 1);
  sets(end+1, :) = {'3 rings', [r.*cos(a), r.*sin(a)], y};
  t = pi * rand (1000, 1); y = 1 + (rand (1000, 1) > 0.5);
  X = [cos(t), sin(t)]; X(y == 2, :) = [1 - cos(t(y == 2)), 0.5 - sin(t(y == 2))];
  sets(end+1, :) = {'2 half-moons', X + 0.08*randn(1000, 2), y};
  [X, y] = mixture ([0 0; 4 0; 2 4], [500 200 300], [0.3 1.0 0.6]);
  sets(end+1, :) = {'densities 0.3/1.0/0.6', X, y};
end

function [img, truth] = shapes (nr, nc, noise, shade, texture)
  [u, v] = meshgrid (((1:nc) - 0.5) / nc, ((1:nr) - 0.5) / nr);
  truth = ones (nr, nc);
  truth((u - 0.25) .^ 2 + (v - 0.3) .^ 2 < 0.17 ^ 2) = 2;
  truth(abs (u - 0.72) < 0.14 & abs (v - 0.4) < 0.25) = 3;
  truth((u - 0.4) .^ 2 / 0.2 ^ 2 + (v - 0.78) .^ 2 / 0.12 ^ 2 < 1) = 4;
  vals = [0.5 0.9 0.1 0.8];
  img = vals(truth) + shade * (v - 0.5);
  if texture
    stripes = 0.15 * sign (sin (2 * pi * (u * nc + v * nr) / 6));
    img(truth == 3) = 0.3 + stripes(truth == 3);
  end
  img = img + noise * randn (nr, nc);
end

function [img, truth] = demo_image (side)
  [u, v] = meshgrid (((1:side) - 0.5) / side);
  truth = ones (side);
  img = 0.42 + 0.16 * v;
  disc = (u - 0.30) .^ 2 + (v - 0.30) .^ 2 < 0.19 ^ 2;
  square = ((u - 0.73) / 0.16) .^ 4 + ((v - 0.29) / 0.17) .^ 4 < 1;
  a = (u - 0.28) * cos (0.6) + (v - 0.73) * sin (0.6);
  b = (v - 0.73) * cos (0.6) - (u - 0.28) * sin (0.6);
  tilted = (a / 0.20) .^ 2 + (b / 0.10) .^ 2 < 1;
  oval = ((u - 0.73) / 0.17) .^ 2 + ((v - 0.74) / 0.12) .^ 2 < 1;
  S = {disc, square, tilted, oval}; values = [0.92, 0.05, 0.95, 0.08];
  for s = 1:4
    img(S{s}) = values(s); truth(S{s}) = s + 1;
  end
  k = [1 4 6 4 1] / 16; p = img([1 1 1:end end end], [1 1 1:end end end]);
  img = conv2 (k, k, p, 'valid') + 0.03 * randn (side);
end

function row (name, cells)
  printf ('| %-34s |', name);
  printf (' %s |', cells{:});
  printf ('\n');
end

function s = score (v, t)
  s = sprintf ('%.3f %6.2fs', v, t);
end

parts = getenv ('EVAL_PARTS');                     % e.g. "points images"; empty: everything
if isempty (parts)
  parts = 'points versus images';
end
max_recursion_depth (10000);                       % the statistics package's linkage recurses deeply
have_stats = ! isempty (pkg ('list', 'statistics'));
if have_stats
  pkg load statistics
else
  printf ('statistics package missing: kmeans and linkage columns are skipped (make eval installs it)\n');
end

% ---- Point sets ---------------------------------------------------------------
variants = {'defaults', {}; 'neighbours 5', {'neighbours', 5}; 'neighbours 20', {'neighbours', 20};
            'near 5', {'near', 5}; 'near 20', {'near', 20}; 'maxInitial 50', {'maxInitial', 50};
            'maxInitial 100', {'maxInitial', 100}; 'maxInitial 500', {'maxInitial', 500};
            'maxInitial 5000', {'maxInitial', 5000}};
sets = point_sets ();
if ! isempty (strfind (parts, 'points'))
printf ('\n## linkseg_cluster: NMI and time (one core) per option variant\n\n| point set (n) |');
printf (' %s |', variants{:, 1});
printf ('\n|---|%s\n', repmat ('---:|', 1, rows (variants)));
for s = 1:rows (sets)
  [name, X, y] = sets{s, :};
  K = max (y);
  cells = {};
  for v = 1:rows (variants)
    t = tic; labels = linkseg_cluster (X, K, variants{v, 2}{:}); cells{end+1} = score (nmi (labels, y), toc (t));
  end
  row (sprintf ('%s (%d)', name, rows (X)), cells);
end

end
if have_stats && ! isempty (strfind (parts, 'versus'))
  others = {'linkseg_cluster', 'kmeans (5 replicates)', 'linkage average', 'linkage ward', 'linkage single'};
  printf ('\n## Against the statistics package: NMI and time\n\n| point set (n) |');
  printf (' %s |', others{:});
  printf ('\n|---|%s\n', repmat ('---:|', 1, numel (others)));
  for s = 1:rows (sets)
    [name, X, y] = sets{s, :};
    K = max (y);
    cells = {};
    t = tic; labels = linkseg_cluster (X, K); cells{end+1} = score (nmi (labels, y), toc (t));
    rand ('state', 5); randn ('state', 5);
    t = tic; labels = kmeans (X, K, 'Replicates', 5); cells{end+1} = score (nmi (labels, y), toc (t));
    for method = {'average', 'ward', 'single'}
      t = tic; labels = cluster (linkage (X, method{1}), 'maxclust', K); cells{end+1} = score (nmi (labels, y), toc (t));
    end
    row (sprintf ('%s (%d)', name, rows (X)), cells);
  end
end

% ---- Images -------------------------------------------------------------------
if ! isempty (strfind (parts, 'images'))
randn ('state', 2);
images = {};
[img, t] = shapes (120, 160, 0.02, 0, false); images(end+1, :) = {'shapes, noise 0.02', img, t};
[img, t] = shapes (120, 160, 0.08, 0, false); images(end+1, :) = {'shapes, noise 0.08', img, t};
[img, t] = shapes (120, 160, 0.03, 0.4, false); images(end+1, :) = {'shapes, shading 0.4', img, t};
[img, t] = shapes (120, 160, 0.03, 0, true); images(end+1, :) = {'shapes, striped region', img, t};
[img, t] = demo_image (128); images(end+1, :) = {'demo image 128', img, t};
[img, t] = shapes (321, 481, 0.04, 0.1, false); images(end+1, :) = {'shapes 321x481, noise 0.04', img, t};
variants = {'defaults', {}; 'radius 3', {'radius', 3}; 'radius 7', {'radius', 7};
            'threshold 1e-3', {'threshold', 1e-3}; 'threshold 1e-1', {'threshold', 1e-1}; 'eigenvectors 2K', {}; 'smoothing 0', {'smoothing', 0};
            'smoothing 4', {'smoothing', 4}};
printf ('\n## linkseg_segment, method spectral: NMI and time (one core) per option variant\n\n| image |');
printf (' %s |', variants{:, 1});
printf ('\n|---|%s\n', repmat ('---:|', 1, rows (variants)));
for i = 1:rows (images)
  [name, img, truth] = images{i, :};
  K = max (truth(:));
  cells = {};
  for v = 1:rows (variants)
    opts = variants{v, 2};
    if strcmp (variants{v, 1}, 'eigenvectors 2K')
      opts = {'eigenvectors', 2 * K};
    end
    t = tic; s = linkseg_segment (img, K, 'method', 'spectral', opts{:}); cells{end+1} = score (nmi (s, truth), toc (t));
  end
  row (name, cells);
end
end
