%RUKLEASTNEAR  Least entry of a score table's live block or near clusters.
%
%   [BEST, A, B] = rukLeastNear(AFFINITYTAB, N) finds the least entry of the
%   leading N-by-N block of AFFINITYTAB, diagonal and both triangles included,
%   scanning column after column, each from the top.
%
%   [BEST, A, B] = rukLeastNear(AFFINITYTAB, N, KCCLUSTER) examines, for each
%   live column i, only the rows that column i of KCCLUSTER lists, in the order
%   listed, as long as the list is short: K*1.2 <= N for a K-row KCCLUSTER.
%   Otherwise the whole block is scanned and KCCLUSTER is not read. A listed
%   row x names row fix(x - 0.5) + 1 and is skipped unless that lies within
%   1 ... N (NaN is skipped); rows may repeat and may name the column itself.
%
%   The search starts from the bound 1e10 and keeps an entry only when it is
%   strictly below the best so far: entries of 1e10 or more and NaN are never
%   reported, and among equal minima the first one met wins (for a symmetric
%   table the full scan meets each pair first below the diagonal). The two
%   indices are reported smaller first.
%
%   Inputs
%     AFFINITYTAB  M-by-M full double table (its real part is read).
%     N            live size, a double (its first element is read), rounded:
%                  fix(N + 0.5); at most M. Zero leaves nothing to scan.
%     KCCLUSTER    optional K-by-(at least N) full double table of one-based
%                  candidate rows; any further input is ignored.
%   Outputs (1-by-1 doubles)
%     BEST         the least entry examined, 1e10 when none qualified.
%     A, B         the one-based row and column of it, smaller first; 1 and 1
%                  when none qualified.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors
%     wrongInputCount
%       "At least two inputs are needed: affinityTab and the live size"
%     notDouble         "live size must be a double array"
%     notFullDouble     "live size must be a full double array"
%     empty             "live size must not be empty"
%     badLiveSize
%       "live size must be a number whose rounded value fits a 32-bit integer"
%     invalidTable      "affinityTab is not valid!"
%                       (not 2-D, not square, or fewer rows than N)
%     invalidNearTable  "KcCluster is not valid!"
%                       (not 2-D, fewer than N columns, or N negative)
%     notFullDouble     "affinityTab must be a full double array"
%                       (likewise KcCluster)
%     tooLarge
%       "affinityTab is too large: sizes of 2^31 or more are not supported"
%       (likewise KcCluster)
%     tooManyOutputs    "Too many output arguments."
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:rukLeastNear:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     T = zeros(4); T(1,4) = -5; T(4,1) = -5; T(2,3) = -5; T(3,2) = -5;
%     [best, a, b] = rukLeastNear(T, 4)          % -5, 1, 4
%     B = ones(6); B(6,1) = -9; B(1,2) = -2;
%     [best, a, b] = rukLeastNear(B, 6, repmat((1:5)', 1, 6))   % -2, 1, 2
%
%   See also rukLeastUpper, rukLowestRanked, zelSeedGridNear.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = rukLeastNear (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('rukLeastNear', max (nargout, 1), varargin{:});
end

%!test
%! % -0 is below the bound and kept as -0
%! [best, a, b] = rukLeastNear([5 -0; -0 5], 2);
%! same_bits ([best, a, b], [-0, 1, 2]);
%!error <At least two inputs are needed: affinityTab and the live size> rukLeastNear (1)
%!error id=linkseg:rukLeastNear:invalidTable rukLeastNear (ones (2, 3), 2)
%!error id=linkseg:rukLeastNear:invalidNearTable rukLeastNear (ones (3), 3, ones (3, 2))
