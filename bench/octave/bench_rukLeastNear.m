% rukLeastNear against what a user would otherwise write: min over the whole
% live block, and min over the entries that the near-cluster table lists.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 3);

function [v, a, b] = block_min (T, n)
  [v, at] = min (reshape (T(1:n, 1:n), [], 1));
  [r, c] = ind2sub ([n n], at);
  [v, a, b] = finish (v, r, c);
end
function [v, a, b] = near_min (T, n, Kc)
  r = fix (Kc - 0.5) + 1;
  ok = r >= 1 & r <= n;
  c = repmat (1:n, size (Kc, 1), 1);
  vals = Inf (size (Kc));
  vals(ok) = T(sub2ind (size (T), r(ok), c(ok)));
  [v, at] = min (vals(:));             % first in column order, then listed order
  [v, a, b] = finish (v, r(at), c(at));
end
function [v, a, b] = finish (v, r, c)
  if (! (v < 1e10))
    v = 1e10; r = 1; c = 1;
  end
  a = min (r, c); b = max (r, c);
end
function [v, a, b] = three_outputs (varargin)
  [v, a, b] = rukLeastNear (varargin{:});
end

n = 2000;
T = rand (n);
for K = [0 20 200]
  if (K == 0)
    Kc = [];
    f_oct = @() block_min (T, n);
    f_mod = @() three_outputs (T, n);
    name = sprintf ('n%d_full', n);
  else
    Kc = randi (n, K, n);
    f_oct = @() near_min (T, n, Kc);
    f_mod = @() three_outputs (T, n, Kc);
    name = sprintf ('n%d_K%d', n, K);
  end
  [v1, a1, b1] = f_oct ();
  [v2, a2, b2] = f_mod ();
  assert (isequal ([v1 a1 b1], [v2 a2 b2]), 'rukLeastNear differs from the plain min');
  t_oct = bench_time (f_oct);
  t_mod = bench_time (f_mod);
  printf ('BENCH rukLeastNear %s %g %g\n', name, t_oct, t_mod);
end

