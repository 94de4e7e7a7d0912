% zelOneWayScoreAll against the vectorised Octave a user would write: row and
% column sums of the from-cluster's rows and columns, their product, summed per
% cluster with accumarray. A graph of 4,000 vertices in 200 clusters.

% SPDX-License-Identifier: BSD-3-Clause

1;
function row = oneway_row (W, K, p)
  A = fix (K{p}(:) - 0.5) + 1;
  colSum = sum (W(A, :), 1);
  rowSum = sum (W(:, A), 2).';
  pr = rowSum .* colSum;
  nC = numel (K);
  idx = fix (cell2mat (cellfun (@(k) k(:), K(:), 'UniformOutput', false)) - 0.5) + 1;
  lab = repelem ((1:nC).', cellfun (@numel, K(:)));
  row = accumarray (lab, pr(idx).', [nC 1]).' / numel (A)^2;
  row(p) = -1e10;
end
rand ('seed', 1);
n = 4000; nC = 200;
W = rand (n); W(rand (n) < 0.25) = 0;
perm = randperm (n); K = cell (1, nC);
for k = 1:nC, K{k} = perm(k:nC:end); end
p = 17;
a = zelOneWayScoreAll (W, K, p); b = oneway_row (W, K, p);
assert (isequal (size (a), size (b)) && max (abs (a - b) ./ max (1, abs (b))) < 1e-10);
t_oct = bench_time (@() oneway_row (W, K, p));
t_mod = bench_time (@() zelOneWayScoreAll (W, K, p));
printf ('BENCH zelOneWayScoreAll n4000_c200_random %g %g\n', t_oct, t_mod);
