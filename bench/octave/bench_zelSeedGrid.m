% zelSeedGrid against the vectorised Octave a user would write: a sparse
% membership matrix S, row sums W*S and column sums S.'*W, their products summed
% per cluster. Graphs of 4,000 vertices in 200 clusters and 3,000 in 300; and the
% growth of both costs with their work (4 * sum over pairs of the two cluster
% sizes' product, the literal loops' reads) over 1,000, 2,000 and 4,000 vertices
% in clusters of 20: the least-squares exponent of time against work.

% SPDX-License-Identifier: BSD-3-Clause

1;
function [L, O] = seed_tables (W, K)
  nC = numel (K); counts = cellfun (@numel, K(:));
  idx = fix (cell2mat (cellfun (@(k) k(:), K(:), 'UniformOutput', false)) - 0.5) + 1;
  S = sparse (idx, repelem ((1:nC).', counts), 1, rows (W), nC);
  R = W * S;                  % R(v, X): sum over r in X of W(v, r)
  C = S.' * W;                % C(X, v): sum over r in X of W(r, v)
  O = ((R.' .* C) * S) ./ counts.^2;
  O(1:nC+1:end) = -1e10;
  T = O + O.'; U = triu (true (nC), 1);
  L = -1e10 * ones (nC); L(U) = T(U);
end
function [W, K] = problem (n, nC)
  W = rand (n); W(rand (n) < 0.25) = 0;
  perm = randperm (n); K = cell (1, nC);
  for k = 1:nC, K{k} = perm(k:nC:end); end
end
function [t_oct, t_mod, work] = race (n, nC, name)
  [W, K] = problem (n, nC);
  [L, O] = zelSeedGrid (W, K, true); [L2, O2] = seed_tables (W, K);
  assert (max (abs (L(:) - L2(:)) ./ max (1, abs (L2(:)))) < 1e-10);
  assert (max (abs (O(:) - O2(:)) ./ max (1, abs (O2(:)))) < 1e-10);
  t_oct = bench_time (@() seed_tables (W, K));
  t_mod = bench_time (@() zelSeedGrid (W, K, true));
  counts = cellfun (@numel, K);
  work = 2 * (sum (counts)^2 - sum (counts.^2));
  printf ('BENCH zelSeedGrid %s %g %g\n', name, t_oct, t_mod);
end
rand ('seed', 3);
race (3000, 300, 'n3000_c300_random');
sizes = [1000 2000 4000]; t = zeros (2, 3); work = zeros (1, 3);
for s = 1:3
  n = sizes(s);
  [t(1, s), t(2, s), work(s)] = race (n, n / 20, sprintf ('n%d_c%d_random', n, n / 20));
end
x = log (work) - mean (log (work));
slope = @(y) sum (x .* (log (y) - mean (log (y)))) / sum (x .^ 2);
printf ('SCALING zelSeedGrid n1000-4000_c20each %.2f %.2f\n', slope (t(1, :)), slope (t(2, :)));
