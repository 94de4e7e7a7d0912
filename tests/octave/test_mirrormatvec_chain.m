% The chain a user runs on a weight matrix: normalise it to D^-1/2 * W * D^-1/2 with
% sidescale, keep its lower triangle, and multiply with mirrormatvec; compared with
% the same steps in plain Octave.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 11);
n = 300;
A = sprand (n, n, 0.03);
W = A + A' + speye (n);                     % symmetric weights, a full diagonal
d = full (sum (W, 2));
f = 1 ./ sqrt (d);
N = sidescale (W, f, f);
expect_same (N, spdiags (f, 0, n, n) * W * spdiags (f, 0, n, n), 'normalised weights');
assert (nnz (N) == nnz (W));

x = rand (n, 1);
y = mirrormatvec (x, tril (N));
assert (norm (y - N * x, Inf) <= 1e-13 * norm (N * x, Inf), 'product from the lower triangle');
% The whole matrix gives the same bits: its upper triangle is skipped.
expect_same (mirrormatvec (x, N), y, 'both triangles stored');
% Iterating the product, as a power method does, stays with Octave's.
v = x; u = x;
for k = 1:20
  v = mirrormatvec (v, tril (N)); v = v / norm (v);
  u = N * u; u = u / norm (u);
end
assert (norm (v - u, Inf) <= 1e-10);
