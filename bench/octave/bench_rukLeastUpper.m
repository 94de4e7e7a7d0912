% rukLeastUpper against the masked min a user would otherwise write: the least
% entry of the strict upper triangle of the live block of a score table, as an
% agglomerative run asks once per merge.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 2);

function [v, r, c] = masked_min (T, n)
  L = T(1:n, 1:n);
  L(tril (true (n))) = Inf;
  [v, at] = min (L(:));                % first minimum in column-major order
  if (! (v < 1e10))
    v = 1e10; r = 1; c = 1;
  else
    [r, c] = ind2sub ([n n], at);
  end
end
function [v, r, c] = three_outputs (T, n)
  [v, r, c] = rukLeastUpper (T, n);
end

for n = [500 2000]
  T = rand (n);
  f_oct = @() masked_min (T, n);
  [v1, r1, c1] = f_oct ();
  [v2, r2, c2] = rukLeastUpper (T, n);
  assert (isequal ([v1 r1 c1], [v2 r2 c2]), 'rukLeastUpper differs from the masked min');
  t_oct = bench_time (f_oct);
  t_mod = bench_time (@() three_outputs (T, n));
  printf ('BENCH rukLeastUpper n%d %g %g\n', n, t_oct, t_mod);
end

