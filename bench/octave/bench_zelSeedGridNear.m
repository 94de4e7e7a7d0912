% zelSeedGridNear against the vectorised Octave a user would write: the mean-link
% table from S.'*W*S, rukFindKcCluster on it, and the pair tables of all pairs
% (sparse membership products) kept where the mask marks. 4,000 vertices in 200
% clusters, Kc = 8.

% SPDX-License-Identifier: BSD-3-Clause

1;
function [L, O] = near_tables (W, K, Kc)
  nC = numel (K); counts = cellfun (@numel, K(:));
  idx = fix (cell2mat (cellfun (@(k) k(:), K(:), 'UniformOutput', false)) - 0.5) + 1;
  S = sparse (idx, repelem ((1:nC).', counts), 1, rows (W), nC);
  T = S.' * W * S;
  M = -((T + T.') ./ (counts * counts.'));
  M(1:nC+1:end) = -1e10;
  keep = triu (rukFindKcCluster (M, Kc), 1); keep = keep | keep.';
  R = W * S; C = S.' * W;
  O = ((R.' .* C) * S) ./ counts.^2;
  O(! keep) = -1e10;
  L = O + O.'; L(! keep) = -1e10;
end
rand ('seed', 4);
n = 4000; nC = 200;
W = rand (n); W(rand (n) < 0.25) = 0;
perm = randperm (n); K = cell (1, nC);
for k = 1:nC, K{k} = perm(k:nC:end); end
[L, O] = zelSeedGridNear (W, K, 8); [L2, O2] = near_tables (W, K, 8);
assert (isequal (L == -1e10, L2 == -1e10));
assert (max (abs (L(:) - L2(:)) ./ max (1, abs (L2(:)))) < 1e-10);
assert (max (abs (O(:) - O2(:)) ./ max (1, abs (O2(:)))) < 1e-10);
t_oct = bench_time (@() near_tables (W, K, 8));
t_mod = bench_time (@() zelSeedGridNear (W, K, 8));
printf ('BENCH zelSeedGridNear n4000_c200_random_kc8 %g %g\n', t_oct, t_mod);
