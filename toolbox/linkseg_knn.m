%LINKSEG_KNN  Exact k nearest neighbours of every row of a point matrix.
%
%   [IDX, D] = linkseg_knn(X, K) finds, for every row i of X, the K other
%   rows nearest to it in Euclidean distance, as knnsearch orders its
%   outputs. Row i of IDX holds their row numbers in X, nearest first; row i
%   of D their distances. Equal distances come in the order of their row
%   numbers (the lower first). Row i itself is never listed; a duplicate of
%   it is, at distance 0. IDX = linkseg_knn(X, K) returns the indices alone.
%
%   [IDX, D] = linkseg_knn(X, K, 'squared', true) gives the squared
%   distances in D, and [IDX, D] = linkseg_knn(X, K, 'metric', 'cosine')
%   searches by direction (see Options).
%
%   The squared distance of rows i and j is summed in column order, each
%   step rounded on its own: s = 0; for t = 1:d, e = X(i,t) - X(j,t);
%   s = s + e*e; end. With 'squared', true, D(i, r) equals that sum for
%   j = IDX(i, r), bit for bit; otherwise D(i, r) is sqrt of it, correctly
%   rounded. The neighbours are ranked by that sum, so the result is the same
%   on every machine, every call and every number of threads.
%   The module builds a kd-tree over the rows, answers a sample of 64 rows
%   on it and goes on with the tree unless that sample shows the search
%   would look at most of the points (data without structure in many
%   columns): then it compares every pair once, four rows at a time against
%   a block of rows. Both give the same bits. The queries are shared among the
%   threads linkseg_threads allows (small calls stay on the calling thread);
%   the call takes scratch memory of about n*(d + 2) doubles, or 1.5*n*K
%   doubles when that is more, beside the outputs (and n*d more for the
%   cosine). 100,000 points of a 10-cluster mixture in 10 dimensions, K = 10,
%   take about 1.3 s on one core and 0.3 s on six.
%
%   Inputs
%     X   n-by-d full real double matrix, one point a row, finite values.
%     K   one real whole number, 1 <= K <= n - 1 (any numeric or logical
%         class).
%   Options (name, value pairs; names in any case or a unique prefix)
%     'squared'  true: D holds the squared distances. Default false.
%     'verbose'  true: once the call has run 5 seconds, and every 5
%                seconds after, a line
%                  linkseg_knn: 42% (12.3 s, about 17 s left)
%                (the fraction done, the seconds so far and an estimate of
%                those left), rewritten in place where Octave's output is a
%                terminal, a line of its own otherwise; a call that printed
%                ends with "linkseg_knn: 100% (T s)". Default false.
%                linkseg_cluster's 'verbose' passes it on.
%     'metric'   'euclidean' (default), or 'cosine': every row is first
%                scaled to unit length (divided by its largest |x|, then by
%                the square root of its sum of squares, summed in column
%                order), then searched as above; D is the Euclidean distance
%                of the unit rows, so 1 - cos = D.^2 / 2, and the order is
%                that of the cosine distance. Rows of zeros are refused.
%   Outputs (double)
%     IDX n-by-K one-based row numbers of X.
%     D   n-by-K distances (squared with 'squared', true), each row ascending.
%
%   Errors
%     wrongInputCount
%       "At least two inputs are needed: X and k, then any options"
%     tooManyOutputs    "Too many output arguments."
%     badX              "X must be a full real double n-by-d matrix"
%     tooLarge          "X is too large: sizes of 2^31 or more are not supported"
%     notFinite         "X must hold finite values only (no NaN or Inf)"
%     tooFewPoints      "X must have at least 2 rows (points)"
%     notNumber         "k must be a number"
%     empty             "k must not be empty"
%     notScalar         "k must be a single number"
%     notReal           "k must be real"
%     badK              "k must be a whole number within 1 ... n-1 = <n-1>"
%     badOption         "options come as name, value pairs"
%     unknownOption
%       "unknown option '<name>'; the options are: squared, metric, verbose"
%     badOption         "squared must be true or false" (likewise verbose)
%     badOption         "metric must be 'euclidean' or 'cosine'"
%     zeroRow
%       "with metric 'cosine' every row of X needs a direction: row <i> is all zeros"
%     outOfMemory       "Out of memory: cannot allocate scratch memory"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:linkseg_knn:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     X = [0 0; 1 0; 0 2; 0 0];
%     [IDX, D] = linkseg_knn(X, 2)   % IDX = [4 2; 1 4; 1 4; 1 2], D = [0 1; 1 1; 2 2; 0 1]
%
%   See also linkseg_threads, rukLowestRanked, linkseg_cluster.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = linkseg_knn (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('linkseg_knn', max (nargout, 1), varargin{:});
end

%!test
%! X = [0 0; 1 0; 0 2; 0 0];
%! [IDX, D] = linkseg_knn(X, 2);   % IDX = [4 2; 1 4; 1 4; 1 2], D = [0 1; 1 1; 2 2; 0 1]
%! assert (IDX, [4 2; 1 4; 1 4; 1 2]); assert (D, [0 1; 1 1; 2 2; 0 1]);   % IDX = [4 2; 1 4; 1 4; 1 2], D = [0 1; 1 1; 2 2; 0 1]
%!test
%! % the same as sorting every row of the distance matrix summed column by
%! % column, row numbers breaking ties: points with duplicates on a coarse grid
%! % (the tree), and points without structure in 64 columns (all pairs); the
%! % distances are the square roots of those sums, or the sums with 'squared'
%! sets = {[round(3 * randn(150, 3)); zeros(20, 3)], [1 7 169]; rand(300, 64), [1 10]};
%! for c = 1:rows (sets)
%!   X = sets{c, 1};
%!   n = rows (X);
%!   D = zeros (n);
%!   for t = 1:columns (X)
%!     e = X(:, t) - X(:, t)';
%!     D = D + e .* e;
%!   end
%!   D(1:n+1:end) = Inf;
%!   for k = sets{c, 2}
%!     [IDX, D1] = linkseg_knn (X, k);
%!     [IDX2, D2] = linkseg_knn (X, k, 'squared', true);
%!     assert (IDX2, IDX);
%!     assert (D1, sqrt (D2));
%!     for i = [1 60 n-1 n]
%!       [v, o] = sortrows ([D(i, :)', (1:n)']);
%!       assert (D2(i, :), v(1:k, 1)');
%!       assert (IDX(i, :), o(1:k)');
%!     end
%!   end
%! end
%!test
%! % the indices alone; K as another numeric class; no columns at all
%! assert (linkseg_knn ([1; 4; 2], int8 (1)), [3; 3; 1]);
%! [IDX, D] = linkseg_knn (zeros (3, 0), 2);
%! assert (D, zeros (3, 2)); assert (IDX, [2 3; 1 3; 1 2]);
%!test
%! % the cosine: rows that differ only in length are at distance 0, and the
%! % order is that of 1 - cos
%! X = [1 0; 2 0.1; 0 3; -1 -1; 10 0];
%! [IDX, D] = linkseg_knn (X, 1, 'Metric', 'cosine');
%! assert (IDX, [5; 1; 2; 1; 1]);
%! assert (D([1 5]), [0; 0]);
%! [~, D2] = linkseg_knn (X, 1, 'metric', 'cosine', 'sq', 1);
%! assert (D2, D .^ 2, 4 * eps);
%!test
%! % the same bits on one thread and on several
%! X = randn (3000, 5);
%! old = linkseg_threads (1);
%! [I1, D1] = linkseg_knn (X, 6);
%! linkseg_threads (3);
%! [I3, D3] = linkseg_knn (X, 6);
%! linkseg_threads (old);
%! assert (I3, I1); assert (D3, D1);
%!error <At least two inputs are needed> linkseg_knn (ones (3, 2))
%!error id=linkseg:linkseg_knn:badK linkseg_knn (ones (3, 2), 3)
%!error <X must have at least 2 rows> linkseg_knn (zeros (0, 3), 1)
%!error <X must have at least 2 rows> linkseg_knn ([1 2], 1)
%!error id=linkseg:linkseg_knn:tooFewPoints linkseg_knn ([1 2], 1)
%!error id=linkseg:linkseg_knn:badK linkseg_knn (ones (3, 2), 1.5)
%!error id=linkseg:linkseg_knn:notScalar linkseg_knn (ones (3, 2), [1 2])
%!error id=linkseg:linkseg_knn:notReal linkseg_knn (ones (3, 2), 2+1i)
%!error id=linkseg:linkseg_knn:notFinite linkseg_knn ([1 2; NaN 4], 1)
%!error id=linkseg:linkseg_knn:badX linkseg_knn (single (ones (3, 2)), 1)
%!error id=linkseg:linkseg_knn:badX linkseg_knn (sparse (ones (3, 2)), 1)
%!error <options come as name, value pairs> linkseg_knn (ones (3, 2), 1, 'squared')
%!error id=linkseg:linkseg_knn:unknownOption linkseg_knn (ones (3, 2), 1, 'bogus', 1)
%!error <verbose must be true or false> linkseg_knn (ones (3, 2), 1, 'verbose', 'yes')
%!test
%! % verbose changes nothing of the result, and a short call prints nothing
%! X = randn (500, 3);
%! [I1, D1] = linkseg_knn (X, 4);
%! out = evalc ('[I2, D2] = linkseg_knn (X, 4, ''verb'', true);');
%! assert (I2, I1); assert (D2, D1); assert (out, '');
%!error id=linkseg:linkseg_knn:zeroRow linkseg_knn ([1 2; 0 0; 3 4], 1, 'metric', 'cosine')
