% linewise_apply against Octave's broadcasting, the way a user writes it.
% Prints: BENCH linewise_apply <case> <octave_seconds> <module_seconds>

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 1);
for sz = [500 2000]
  X = rand (sz); r = rand (1, sz); c = rand (sz, 1);
  cases = {'add', 1, @() (r + X) + c; 'multiply', 2, @() (r .* X) .* c};
  for k = 1:rows (cases)
    [name, code, octave_way] = cases{k, :};
    if (! isequal (linewise_apply (X, r, c, code), octave_way ()))
      error ('bench_linewise_apply: %s results differ', name);
    end
    t_oct = bench_time (octave_way);
    t_mod = bench_time (@() linewise_apply (X, r, c, code));
    printf ('BENCH linewise_apply %s_%dx%d %g %g\n', name, sz, sz, t_oct, t_mod);
  end
end
