% dropsmall against logical masking plus sparse, the vectorised Octave code for
% the same job; both must give the same matrix.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 1); randn ('seed', 1);

function S = run_dropsmall (X, t)
  S = dropsmall (X, t);   % dropsmall needs its one output requested
end

M = 2 * rand (3000) - 1;
Z = complex (2 * rand (2000) - 1, 2 * rand (2000) - 1);
G = bench_pixel_graph (256, 256, 3);
cases = {
  'full_real_10pct',    M, 0.9
  'full_real_50pct',    M, 0.5
  'full_complex_20pct', Z, 1.0
  'sparse_real_30pct',  G, 0.7
};
for k = 1:rows (cases)
  [name, X, t] = cases{k, :};
  if (iscomplex (X))
    user = @() sparse (X .* (sqrt (real (X) .* real (X) + imag (X) .* imag (X)) > t));
  else
    user = @() sparse (X .* (abs (X) > t));
  end
  mine = @() run_dropsmall (X, t);
  assert (isequal (user (), mine ()), name);
  printf ('BENCH dropsmall %s %g %g\n', name, bench_time (user), bench_time (mine));
end
