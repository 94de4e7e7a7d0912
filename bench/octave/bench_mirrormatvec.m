% mirrormatvec against W*x + W.'*x - diag(W).*x on the lower triangle, the
% vectorised Octave code for the same job; the two sum in different orders, so
% they agree to rounding.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 3);

G = bench_pixel_graph (256, 256, 3);
L = tril (G + G');
B = bench_pixel_graph (512, 512, 1); B = tril (B + B');
cases = {
  'pixel_graph_r3', L
  'pixel_graph_r1', B
};
for k = 1:rows (cases)
  [name, W] = cases{k, :};
  x = rand (rows (W), 1);
  user = @() W * x + W.' * x - diag (W) .* x;
  mine = @() mirrormatvec (x, W);
  a = user (); b = mine ();
  assert (norm (a - b, Inf) <= 1e-12 * norm (a, Inf), name);
  printf ('BENCH mirrormatvec %s %g %g\n', name, bench_time (user), bench_time (mine));
end
