% Modules with large results against the host's floor: a module that only creates
% an output of the same kind and size and returns it (linkseg_output_floor), and
% linewise_apply against a literal build of its loops.
% Prints: FLOOR <module> <case> <floor_seconds> <module_seconds>
%         BENCH <module> <case> <literal_seconds> <module_seconds>

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 3);
n = 4000;
X = rand (n); r = rand (1, n); c = rand (n, 1);
assert (isequal (linewise_apply (X, r, c, 1), linkseg_literal_linewise (X, r, c)));
t_floor = bench_time (@() linkseg_output_floor (2, n, n), 5);
t_mod = bench_time (@() linewise_apply (X, r, c, 1), 5);
t_lit = bench_time (@() linkseg_literal_linewise (X, r, c), 5);
printf ('FLOOR linewise_apply add_%dx%d %g %g\n', n, n, t_floor, t_mod);
printf ('FLOOR linewise_apply zeros_%dx%d %g %g\n', n, n, bench_time (@() linkseg_output_floor (1, n, n), 5), ...
        bench_time (@() linewise_apply (X, r, c, 0), 5));
printf ('BENCH linewise_apply literal_build_add_%dx%d %g %g\n', n, n, t_lit, t_mod);

function both = floor_pairs (total, npix)
  a = linkseg_output_floor (3, total, 1);
  b = linkseg_output_floor (3, npix + 1, 1);
  both = numel (a) + numel (b);
end
for sz = [512 1000]
  [pI, pS] = gridlinks ([sz sz], [3 3]);
  total = numel (pI);
  t_floor = bench_time (@() floor_pairs (total, sz * sz), 5);
  t_mod = bench_time (@() gridlinks ([sz sz], [3 3]), 5);
  printf ('FLOOR gridlinks %dx%d_r3 %g %g\n', sz, sz, t_floor, t_mod);
end

[pI, pS] = gridlinks ([400 400], [3 3]);
W = edgecrossweight (rand (400), double (rand (400) > 0.5), pI, pS, 1);
t_floor = bench_time (@() linkseg_output_floor (4, rows (W), columns (W), nzmax (W)), 5);
t_mod = bench_time (@() sidescale (W, rand (rows (W), 1), rand (1, columns (W))), 5);
printf ('FLOOR sidescale pixels400x400_r3 %g %g\n', t_floor, t_mod);
