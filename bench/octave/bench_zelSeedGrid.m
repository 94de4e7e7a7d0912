% zelSeedGrid against the vectorised Octave a user would write: a sparse
% membership matrix S, row sums W*S and column sums S.'*W, their products summed
% per cluster. A graph of 4,000 vertices in 200 clusters.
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
rand ('seed', 3);
n = 4000; nC = 200;
W = rand (n); W(rand (n) < 0.25) = 0;
perm = randperm (n); K = cell (1, nC);
for k = 1:nC, K{k} = perm(k:nC:end); end
[L, O] = zelSeedGrid (W, K, true); [L2, O2] = seed_tables (W, K);
assert (max (abs (L(:) - L2(:)) ./ max (1, abs (L2(:)))) < 1e-10);
assert (max (abs (O(:) - O2(:)) ./ max (1, abs (O2(:)))) < 1e-10);
t_oct = bench_time (@() seed_tables (W, K));
t_mod = bench_time (@() zelSeedGrid (W, K, true));
printf ('BENCH zelSeedGrid n4000_c200_random %g %g\n', t_oct, t_mod);
