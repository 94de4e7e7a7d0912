% zelOneWayScore against the vectorised Octave a user would write for one pair:
% the two blocks of W between the clusters, summed along rows and columns.

% SPDX-License-Identifier: BSD-3-Clause

1;
function s = oneway_pair (W, K, p, q)
  A = fix (K{p}(:) - 0.5) + 1; B = fix (K{q}(:) - 0.5) + 1;
  s = sum (sum (W(B, A), 2) .* sum (W(A, B), 1).') / numel (A)^2;
end
rand ('seed', 2);
n = 4000; nC = 200;
W = rand (n); W(rand (n) < 0.25) = 0;
perm = randperm (n); K = cell (1, nC);
for k = 1:nC, K{k} = perm(k:nC:end); end
a = zelOneWayScore (W, K, 3, 150); b = oneway_pair (W, K, 3, 150);
assert (abs (a - b) <= 1e-10 * max (1, abs (b)));
% Many pairs per timing, as a clustering run asks for them.
pairs = [randi(nC, 1, 200); randi(nC, 1, 200)];
function run_pairs (f, W, K, pairs)
  for k = 1:columns (pairs), f (W, K, pairs(1,k), pairs(2,k)); end
end
t_oct = bench_time (@() run_pairs (@oneway_pair, W, K, pairs));
t_mod = bench_time (@() run_pairs (@zelOneWayScore, W, K, pairs));
printf ('BENCH zelOneWayScore n4000_c200_200pairs %g %g\n', t_oct, t_mod);
