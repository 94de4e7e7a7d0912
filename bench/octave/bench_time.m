function t = bench_time (f, reps)
  % BENCH_TIME  Least wall time of f() over reps runs (default: enough runs to
  %   fill about half a second, at least 3), after one warm-up call.

  % SPDX-License-Identifier: BSD-3-Clause
  f ();
  if (nargin < 2)
    tic; f (); t1 = toc;
    reps = max (3, min (50, ceil (0.5 / max (t1, 1e-6))));
  end
  t = Inf;
  for r = 1:reps
    tic; f (); t = min (t, toc);
  end
end
