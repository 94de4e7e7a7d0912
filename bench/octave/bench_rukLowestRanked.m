% rukLowestRanked against sort, which a user would otherwise call: the k lowest
% entries of every column or row, with their positions.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 1);

function [Y, P] = sort_lowest_cols (X, k)
  [s, i] = sort (X, 1);
  Y = s(1:k, :); P = i(1:k, :);
end
function [Y, P] = sort_lowest_rows (X, k)
  [s, i] = sort (X, 2);
  Y = s(:, 1:k); P = i(:, 1:k);
end
function [Y, P] = two_outputs (X, k, d)
  [Y, P] = rukLowestRanked (X, k, d);
end

cases = {'2000x2000_k10_cols', 2000, 2000, 10, 1; ...
         '2000x2000_k10_rows', 2000, 2000, 10, 2; ...
         '100000x20_k5_rows', 100000, 20, 5, 2};
for c = 1:rows (cases)
  [name, m, n, k, d] = cases{c, :};
  X = rand (m, n);
  if (d == 1)
    f_oct = @() sort_lowest_cols (X, k);
  else
    f_oct = @() sort_lowest_rows (X, k);
  end
  [Ys, Ps] = f_oct ();
  [Y, P] = rukLowestRanked (X, k, d);
  assert (isequal (Y, Ys) && isequal (P, Ps), 'rukLowestRanked differs from sort');
  t_oct = bench_time (@() f_oct ());
  t_mod = bench_time (@() two_outputs (X, k, d));
  printf ('BENCH rukLowestRanked %s %g %g\n', name, t_oct, t_mod);
end

