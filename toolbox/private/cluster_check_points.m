% X = cluster_check_points (X, METRIC): the points of linkseg_cluster checked
% (errors badX, notFinite, tooLarge, zeroRow) and as doubles; with METRIC
% 'cosine' every row scaled to unit length; a warning (looksLikeGraph) when
% X looks like a weight matrix.
% SPDX-License-Identifier: BSD-3-Clause
% X as doubles, each value finite and their column sums too (so that the
% centring cannot overflow); with the cosine metric, every row scaled to
% unit length (a zero row has no direction).
function X = cluster_check_points (X, metric)
  if ~((isnumeric (X) || islogical (X)) && isreal (X) && ndims (X) == 2 && size (X, 1) >= 1)
    error ('linkseg:linkseg_cluster:badX', ...
           'linkseg_cluster: X must be a real numeric n-by-d matrix with n >= 1');
  end
  X = double (full (X));
  bad = ~isfinite (X);
  if any (bad(:))
    row = find (any (bad, 2), 1);
    what = 'Inf';
    if any (isnan (X(row, :)))
      what = 'NaN';
    end
    error ('linkseg:linkseg_cluster:notFinite', 'linkseg_cluster: row %d of X holds %s', row, what);
  end
  if ~all (sum (abs (X), 1) <= 2^1022)
    error ('linkseg:linkseg_cluster:tooLarge', ...
           'linkseg_cluster: X holds values as large as %.3g, so large that their sums overflow: scale X down', ...
           max (abs (X(:))));
  end
  looks_like_graph (X);
  if strcmp (metric, 'cosine')
    X = unit_rows (X);
  end
end

% Every row divided by its length, computed scaled by a power of two so
% that neither tiny nor huge rows underflow or overflow.
function X = unit_rows (X)
  top = max (abs (X), [], 2);
  zero = find (top == 0, 1);
  if ~isempty (zero)
    error ('linkseg:linkseg_cluster:zeroRow', ...
           'linkseg_cluster: row %d of X is zero: it has no direction for the cosine metric', zero);
  end
  X = bsxfun (@rdivide, X, pow2 (nextpow2 (top)));
  X = bsxfun (@rdivide, X, sqrt (sum (X .^ 2, 2)));
end

% Warns when X looks like a weight matrix (square, symmetric, non-negative,
% zero on the diagonal) given without 'graph', true.
function looks_like_graph (X)
  n = size (X, 1);
  if n >= 3 && size (X, 2) == n && all (diag (X) == 0) && all (X(:) >= 0) && isequal (X, X') && any (X(:) > 0)
    warning ('linkseg:linkseg_cluster:looksLikeGraph', ...
             ['linkseg_cluster: X is square, symmetric, non-negative and zero on the diagonal, like a weight ' ...
              'matrix: its rows are clustered as points; linkseg_cluster(W, K, ''graph'', true) takes it as a graph']);
  end
end
