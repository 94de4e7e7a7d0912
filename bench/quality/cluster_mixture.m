% SPDX-License-Identifier: BSD-3-Clause
function [X, y] = cluster_mixture (n, seed)
  % CLUSTER_MIXTURE  The overlapping Gaussian mixture of the scale benchmark
  %   and of the evaluation: n points in 10 dimensions from 10 clusters of
  %   equal weight, centres drawn with standard deviation 6 per coordinate and
  %   points with standard deviation 4 about them (neighbouring clusters
  %   overlap), in random order. Deterministic: the same n and seed give the
  %   same points; the centres depend on the seed only, so every n draws from
  %   the same mixture.
  d = 10; k = 10;
  randn ('state', seed); rand ('state', seed);
  centres = 6 * randn (k, d);
  y = 1 + mod ((0:n-1)', k);
  X = centres(y, :) + 4 * randn (n, d);
  order = randperm (n);
  X = X(order, :);
  y = y(order);
end
