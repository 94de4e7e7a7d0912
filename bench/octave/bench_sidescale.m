% sidescale against spdiags products, the vectorised Octave code for the same
% job; both must give the same matrix.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 2);

W = bench_pixel_graph (256, 256, 3);
n = rows (W);
f = 1 ./ sqrt (full (sum (W, 2)));
g = rand (n, 1) + 0.5;
Wc = W + 1i * W;
cases = {
  'both_real',    W,  f, f
  'rows_real',    W,  f, []
  'columns_real', W,  [], g
  'both_complex', Wc, f, g
};
for k = 1:rows (cases)
  [name, S, r, c] = cases{k, :};
  if (isempty (r))
    user = @() S * spdiags (c, 0, n, n);
  elseif (isempty (c))
    user = @() spdiags (r, 0, n, n) * S;
  else
    user = @() spdiags (r, 0, n, n) * S * spdiags (c, 0, n, n);
  end
  mine = @() sidescale (S, r, c);
  assert (isequal (user (), mine ()), name);
  printf ('BENCH sidescale %s %g %g\n', name, bench_time (user), bench_time (mine));
end
