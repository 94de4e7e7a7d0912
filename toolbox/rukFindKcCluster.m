%RUKFINDKCCLUSTER  Mark the Kc nearest clusters of every cluster.
%
%   NEAR = rukFindKcCluster(TABLE, KC) marks, for every cluster r, its KC
%   nearest other clusters, and returns the marks as a symmetric logical
%   matrix: NEAR(r, c) and NEAR(c, r) are true when c is among the KC nearest
%   of r, or r among the KC nearest of c.
%
%   zelSeedGridNear calls this function with its negated mean-link table and
%   hands its third input on as KC; a function of the same name placed before
%   this one on the path replaces it.
%
%   Inputs
%     TABLE  nC-by-nC real double matrix; the more negative TABLE(r, c), the
%            nearer clusters r and c. The diagonal is never read (it holds
%            -1e10 in the table zelSeedGridNear passes); NaN entries (pairs
%            with an empty cluster) are never marked.
%     KC     a positive whole number: how many nearest clusters to mark for
%            each cluster. Equal entries are taken by lower cluster number; a
%            KC of nC - 1 or more marks every pair.
%   Output
%     NEAR   nC-by-nC logical, symmetric, false on the diagonal.
%
%   Errors, checked in this order
%     wrongInputCount
%       "rukFindKcCluster: two inputs are needed: the table and Kc"
%     badKc     "rukFindKcCluster: Kc must be a positive whole number"
%     badTable
%       "rukFindKcCluster: the table must be a square real double matrix"
%   Identifiers are linkseg:rukFindKcCluster:<reason>, the reason shown first.
%
%   Example:
%     T = -[0 5 1; 5 0 2; 1 2 0]; T(1:4:end) = -1e10;
%     near = rukFindKcCluster(T, 1)   % pairs 1-2 and 2-3
%
%   See also zelSeedGridNear.

% SPDX-License-Identifier: BSD-3-Clause

function near = rukFindKcCluster (table, Kc)
  if (nargin ~= 2)
    error ('linkseg:rukFindKcCluster:wrongInputCount', ...
           'rukFindKcCluster: two inputs are needed: the table and Kc');
  end
  if (~ (isnumeric (Kc) && isreal (Kc) && isscalar (Kc) && ~ issparse (Kc) ...
         && isfinite (Kc) && Kc >= 1 && Kc == fix (Kc)))
    error ('linkseg:rukFindKcCluster:badKc', 'rukFindKcCluster: Kc must be a positive whole number');
  end
  if (~ (isa (table, 'double') && isreal (table) && ~ issparse (table) ...
         && ismatrix (table) && size (table, 1) == size (table, 2)))
    error ('linkseg:rukFindKcCluster:badTable', ...
           'rukFindKcCluster: the table must be a square real double matrix');
  end
  nC = size (table, 1);
  candidate = ~ isnan (table);
  candidate(1:nC+1:end) = false;
  % Non-candidates sort after every candidate: NaN goes last, and sort keeps
  % equal entries in index order.
  key = table;
  key(~ candidate) = NaN;
  [~, order] = sort (key, 1);
  k = min (double (Kc), max (nC - 1, 0));
  near = false (nC);
  if (k > 0)
    picked = sub2ind ([nC nC], order(1:k, :), repmat (1:nC, k, 1));
    near(picked) = true;
    near = near & candidate;
  end
  near = near | near.';
end

%!test
%! T = -[0 5 1; 5 0 2; 1 2 0]; T(1:4:end) = -1e10;
%! near = rukFindKcCluster(T, 1);   % pairs 1-2 and 2-3
%! assert (near, logical ([0 1 0; 1 0 1; 0 1 0]))   % pairs 1-2 and 2-3
%!test
%! % NaN pairs are never marked
%! near = rukFindKcCluster([-1e10 NaN -1; NaN -1e10 -2; -1 -2 -1e10], 1);
%! assert (near, logical ([0 0 1; 0 0 1; 1 1 0]));
%!error <rukFindKcCluster: two inputs are needed: the table and Kc> rukFindKcCluster (1)
%!error id=linkseg:rukFindKcCluster:badKc rukFindKcCluster (zeros (2), 0)
%!error id=linkseg:rukFindKcCluster:badTable rukFindKcCluster (zeros (2, 3), 1)
