% linkseg_knn against the nearest-neighbour search a user would write in
% Octave: squared distances to a block of points at a time (linewise_apply on
% the product, |xi|^2 + |xj|^2 - 2 xi.xj, as linkseg_cluster did) and their
% lowest entries (rukLowestRanked), or for small n the whole distance matrix
% and sort. Then the growth of linkseg_knn's time from 100,000 to 1,000,000
% points of the same mixture.
% SPDX-License-Identifier: BSD-3-Clause
randn ('state', 1); rand ('state', 1);

function X = mixture (n, d)
  centres = 4 * randn (10, d);
  X = centres(randi (10, n, 1), :) + randn (n, d);
end

function [d2, nbr] = blocked_product (X, k)
  n = rows (X);
  sq = sum (X .^ 2, 2);
  block = max (1, min (n, floor (4e6 / n)));
  d2 = zeros (k, n); nbr = zeros (k, n);
  for s = 1:block:n
    cols = s:min (s + block - 1, n);
    D = linewise_apply (-2 * (X * X(cols, :)'), sq(cols)', sq, 1);
    D = max (D, 0);
    D(cols + (0:numel (cols) - 1) * n) = Inf;
    [d2(:, cols), nbr(:, cols)] = rukLowestRanked (D, k, 1);
  end
end

function [IDX, D2] = two_outputs (X, k)
  [IDX, D2] = linkseg_knn (X, k, 'squared', true);
end

cases = {'20000x10_k10_mixture', mixture(20000, 10), 10; ...
         '1797x64_k10_mixture', mixture(1797, 64), 10; ...
         '1797x64_k10_uniform', 16 * rand(1797, 64), 10};
for c = 1:rows (cases)
  [name, X, k] = cases{c, :};
  [d2, nbr] = blocked_product (X, k);
  [IDX, D2] = linkseg_knn (X, k, 'squared', true);
  % The product form rounds differently; the neighbour sets agree up to ties.
  agree = mean (sum (sort (nbr', 2) == sort (IDX, 2), 2) == k);
  assert (agree > 0.95, 'linkseg_knn and the product disagree on %s', name);
  t_oct = bench_time (@() blocked_product (X, k), 3);
  t_mod = bench_time (@() two_outputs (X, k), 3);
  printf ('BENCH linkseg_knn %s %g %g\n', name, t_oct, t_mod);
end

sizes = [100000 1000000];
t = zeros (size (sizes));
for s = 1:numel (sizes)
  X = mixture (sizes(s), 10);
  tic; [IDX, D2] = linkseg_knn (X, 10, 'squared', true); t(s) = toc;
  clear D2 IDX X;
end
e = log (t(2) / t(1)) / log (sizes(2) / sizes(1));
printf ('SCALING linkseg_knn 100000..1000000x10_k10 - %.2f(%.1fs,%.1fs)\n', e, t(1), t(2));
