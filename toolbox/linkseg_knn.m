%LINKSEG_KNN  Exact k nearest neighbours of every row of a point matrix.
%
%   [D2, IDX] = linkseg_knn(X, K) finds, for every row i of X, the K other
%   rows nearest to it in Euclidean distance. Row i of D2 holds their squared
%   distances, nearest first; row i of IDX their row numbers in X. Equal
%   distances come in the order of their row numbers (the lower first). Row i
%   itself is never listed; a duplicate of it is, at distance 0.
%   D2 = linkseg_knn(X, K) returns the distances alone.
%
%   The distance of rows i and j is summed in column order, each step rounded
%   on its own: s = 0; for t = 1:d, e = X(i,t) - X(j,t); s = s + e*e; end.
%   So D2(i, r) equals sum((X(i,:) - X(IDX(i,r),:)).^2) computed by that loop,
%   bit for bit, and the result is the same on every machine and every call.
%   The module builds a kd-tree over the rows, answers a sample of 64 rows
%   on it and goes on with the tree unless that sample shows the search
%   would look at most of the points (data without structure in many
%   columns): then it compares all pairs, a block of rows at a time. Both
%   give the same bits. The call runs on the calling thread and takes
%   scratch memory of about n*(d + 2) doubles, or 1.5*n*K doubles when that
%   is more, beside the outputs. 20,000 points of a 10-cluster mixture in 10
%   dimensions, K = 10, take about 0.2 s (the blocked distance product of
%   linkseg_cluster took 15 s); 1,000,000 points about 90 s.
%
%   Inputs
%     X   n-by-d full real double matrix, one point a row, finite values.
%     K   whole number, 1 <= K <= n - 1 (any numeric or logical scalar).
%   Outputs (double)
%     D2  n-by-K squared distances, each row ascending.
%     IDX n-by-K one-based row numbers of X.
%
%   Errors
%     wrongInputCount   "Two inputs are needed: X and k"
%     tooManyOutputs    "Too many output arguments."
%     badX              "X must be a full real double n-by-d matrix"
%     tooLarge          "X is too large: sizes of 2^31 or more are not supported"
%     notFinite         "X must hold finite values only (no NaN or Inf)"
%     notNumber         "k must be a number"
%     empty             "k must not be empty"
%     badK              "k must be a whole number within 1 ... n-1 = <n-1>"
%     outOfMemory       "Out of memory: cannot allocate scratch memory"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:linkseg_knn:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     X = [0 0; 1 0; 0 2; 0 0];
%     [D2, IDX] = linkseg_knn(X, 2)   % D2 = [0 1; 1 1; 4 4; 0 1], IDX = [4 2; 1 4; 1 4; 1 2]
%
%   See also rukLowestRanked, linkseg_cluster.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = linkseg_knn (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('linkseg_knn', max (nargout, 1), varargin{:});
end

%!test
%! X = [0 0; 1 0; 0 2; 0 0];
%! [D2, IDX] = linkseg_knn(X, 2);   % D2 = [0 1; 1 1; 4 4; 0 1], IDX = [4 2; 1 4; 1 4; 1 2]
%! assert (D2, [0 1; 1 1; 4 4; 0 1]); assert (IDX, [4 2; 1 4; 1 4; 1 2]);   % D2 = [0 1; 1 1; 4 4; 0 1], IDX = [4 2; 1 4; 1 4; 1 2]
%!test
%! % the same as sorting every row of the distance matrix summed column by
%! % column, row numbers breaking ties: points with duplicates on a coarse grid
%! % (the tree), and points without structure in 64 columns (all pairs)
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
%!     [D2, IDX] = linkseg_knn (X, k);
%!     for i = [1 60 n-1 n]
%!       [v, o] = sortrows ([D(i, :)', (1:n)']);
%!       assert (D2(i, :), v(1:k, 1)');
%!       assert (IDX(i, :), o(1:k)');
%!     end
%!   end
%! end
%!test
%! % distances alone; K as another numeric class; no columns at all
%! assert (linkseg_knn ([1; 4; 2], int8 (1)), [1; 4; 1]);
%! [D2, IDX] = linkseg_knn (zeros (3, 0), 2);
%! assert (D2, zeros (3, 2)); assert (IDX, [2 3; 1 3; 1 2]);
%!error <Two inputs are needed> linkseg_knn (ones (3, 2))
%!error id=linkseg:linkseg_knn:badK linkseg_knn (ones (3, 2), 3)
%!error id=linkseg:linkseg_knn:badK linkseg_knn (ones (3, 2), 1.5)
%!error id=linkseg:linkseg_knn:notFinite linkseg_knn ([1 2; NaN 4], 1)
%!error id=linkseg:linkseg_knn:badX linkseg_knn (single (ones (3, 2)), 1)
%!error id=linkseg:linkseg_knn:badX linkseg_knn (sparse (ones (3, 2)), 1)
