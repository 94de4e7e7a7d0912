%RUKLEASTUPPER  Least upper-triangle entry of a score table's live block.
%
%   [BEST, ROW, COL] = rukLeastUpper(AFFINITYTAB, N) finds the least entry
%   AFFINITYTAB(ROW, COL) with ROW < COL <= N, that is in the strict upper
%   triangle of the leading N-by-N block. The diagonal, the lower triangle and
%   everything outside the block are never looked at.
%
%   The search starts from the bound 1e10 and keeps an entry only when it is
%   strictly below the best so far: entries of 1e10 or more and NaN are never
%   reported, and among equal minima the one in the lowest column wins, then the
%   one in the lowest row. Pass a score table with its signs flipped (-linkTab)
%   to find the pair of clusters with the highest score; its unscored pairs
%   (-1e10, flipped to 1e10) are never reported.
%
%   Inputs
%     AFFINITYTAB  M-by-M full double table (its real part is read).
%     N            live size, a double (its first element is read), rounded:
%                  fix(N + 0.5), so 2.5 is 3 and 2.49 is 2; at most M. N <= 1
%                  leaves nothing to scan.
%   Outputs (1-by-1 doubles)
%     BEST         the least entry, 1e10 when no entry qualified.
%     ROW, COL     its one-based row and column, ROW < COL; 1 and 1 when no
%                  entry qualified.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors
%     wrongInputCount   "Two inputs are needed: affinityTab and the live size"
%     notDouble         "live size must be a double array"
%     notFullDouble     "live size must be a full double array"
%     empty             "live size must not be empty"
%     badLiveSize
%       "live size must be a number whose rounded value fits a 32-bit integer"
%     invalidTable      "affinityTab is not valid!"
%                       (not 2-D, not square, or fewer rows than N)
%     notFullDouble     "affinityTab must be a full double array"
%     tooLarge
%       "affinityTab is too large: sizes of 2^31 or more are not supported"
%     tooManyOutputs    "Too many output arguments."
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:rukLeastUpper:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     T = zeros(4); T(1,4) = -5; T(2,3) = -5; T(3,2) = -8;
%     [best, row, col] = rukLeastUpper(T, 4)   % -5, 2, 3: column 3 comes first
%     [best, row, col] = rukLeastUpper(T, 1)   % 1e10, 1, 1: nothing to scan
%
%   See also rukLeastNear, rukLowestRanked, zelSeedGrid.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = rukLeastUpper (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('rukLeastUpper', max (nargout, 1), varargin{:});
end

%!test
%! % -0 is below the bound and kept as -0; NaN never wins
%! [best, row, col] = rukLeastUpper([0 -0 NaN; 0 0 NaN; 0 0 0], 3);
%! same_bits ([best, row, col], [-0, 1, 2]);
%! same_bits (rukLeastUpper([0 NaN; 0 0], 2), 1e10);
%!error <Two inputs are needed: affinityTab and the live size> rukLeastUpper (1)
%!error id=linkseg:rukLeastUpper:invalidTable rukLeastUpper (ones (2, 3), 2)
%!error id=linkseg:rukLeastUpper:badLiveSize rukLeastUpper (ones (2), NaN)
