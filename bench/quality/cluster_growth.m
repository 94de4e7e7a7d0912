% SPDX-License-Identifier: BSD-3-Clause
function p = cluster_growth (n, t)
  % CLUSTER_GROWTH  Growth exponent of time against size: the least-squares
  %   slope of log(t) on log(n), so t ~ n^p (1 = proportional). NaN with fewer
  %   than two sizes, or when a time is missing (NaN) or not positive.
  n = n(:); t = t(:);
  if (numel (n) != numel (t))
    error ('cluster_growth: %d sizes and %d times', numel (n), numel (t));
  end
  if (numel (n) < 2 || any (! (t > 0)) || numel (unique (n)) < 2)
    p = NaN;
    return;
  end
  x = log (n) - mean (log (n));
  y = log (t) - mean (log (t));
  p = sum (x .* y) / sum (x .^ 2);
end
