% gridlinks against the vectorised Octave code for the same pattern: one masked
% shift per offset of the rectangle, then a sparse logical matrix, whose find()
% gives the runs in column order with ascending rows. Both must agree exactly.

% SPDX-License-Identifier: BSD-3-Clause

1;

function [pairIdx, pairStart] = octave_pairs (nr, nc, a, b)
  N = nr * nc;
  [I, J] = ndgrid (1:nr, 1:nc);
  rows = cell (1, (2*a+1) * (2*b+1)); cols = rows; k = 0;
  for dj = -b:b
    for di = -a:a
      ok = I + di >= 1 & I + di <= nr & J + dj >= 1 & J + dj <= nc;
      p = find (ok);
      k = k + 1; rows{k} = p + di + dj * nr; cols{k} = p;
    end
  end
  S = sparse (vertcat (rows{:}), vertcat (cols{:}), true, N, N);
  [i, j] = find (S);
  pairIdx = uint32 (i - 1);
  pairStart = uint32 ([0; cumsum(accumarray(j, 1, [N 1]))]);
end

function [pairIdx, pairStart] = module_pairs (nr, nc, a, b)
  [pairIdx, pairStart] = gridlinks ([nr nc], [a b]);
end

cases = {
  'full160x160r5', 160, 160, 5, 5
  'full300x200r2', 300, 200, 2, 2
  'full120x120r8x3', 120, 120, 8, 3
};
for k = 1:rows (cases)
  [name, nr, nc, a, b] = cases{k, :};
  [i1, s1] = octave_pairs (nr, nc, a, b);
  [i2, s2] = module_pairs (nr, nc, a, b);
  assert (isequal (i1, i2) && isequal (s1, s2), 'gridlinks %s differs from the Octave pattern', name);
  t_oct = bench_time (@() octave_pairs (nr, nc, a, b), 2);
  t_mod = bench_time (@() module_pairs (nr, nc, a, b));
  printf ('BENCH gridlinks %s %g %g\n', name, t_oct, t_mod);
end
