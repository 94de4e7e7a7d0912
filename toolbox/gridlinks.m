%GRIDLINKS  Neighbour pairs of a pixel grid, all of them or a random sample.
%
%   [PAIRIDX, PAIRSTART] = gridlinks(IMAGESIZE, RADIUS) lists, for every pixel
%   of an NR-by-NC image, the pixels within a rectangle of 2A+1 rows by 2B+1
%   columns around it, clipped at the border (every pixel is its own
%   neighbour). Pixels are numbered from 0 in column-major order: pixel p lies
%   in row mod(p, NR) and column floor(p / NR), both counted from 0.
%
%   [PAIRIDX, PAIRSTART] = gridlinks(IMAGESIZE, RADIUS, SAMPLEFRACTION) keeps
%   a random sample when SAMPLEFRACTION is below 1: pixels are visited in order,
%   each takes every later neighbour with probability ceil(F*32767)/32768 and
%   stops once its run holds ceil(min(W, N)*F) entries, W = (2A+1)*(2B+1).
%   The pairs stay symmetric. A third input of 1 or more, NaN or with no
%   elements, or a fourth input, turns sampling off.
%
%   Same second, same sample: the sample is seeded from the calendar time in
%   whole seconds, so sampled calls made within the same calendar second draw
%   the same sample, and so do parallel workers started together. For
%   independent samples, space the calls at least one second apart.
%
%   The result is the compressed-column pattern of an N-by-N matrix, N = NR*NC:
%   PAIRIDX(PAIRSTART(p+1)+1 : PAIRSTART(p+2)) are the partners of pixel p in
%   ascending order, p included. It is what edgecrossweight takes.
%
%   Inputs
%     IMAGESIZE       full double [NR NC], or one element for NR = NC; values
%                     are truncated toward zero (2.9 is 2).
%     RADIUS          full double [A B], or one element for A = B; truncated,
%                     negative values act as 0.
%     SAMPLEFRACTION  optional number F.
%   Outputs
%     PAIRIDX         PAIRSTART(end)-by-1 uint32, zero-based pixel indices.
%     PAIRSTART       (N+1)-by-1 uint32 run starts, beginning with 0.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors
%     wrongInputCount   "Two input arguments required"
%     tooManyOutputs    "Too many output arguments."
%     notFullDouble     "imageSize must be a full double array"
%                       (likewise radius)
%     empty             "imageSize must not be empty" (likewise radius)
%     badSize           "imageSize must hold row and column counts of 0 or more"
%     tooLarge
%       "imageSize is too large: an image must have fewer than 2^31 pixels"
%     badRadius         "radius must not be NaN"
%     notNumber         "sampleFraction must be a number"
%                       (not numeric, logical or char)
%     tooLarge
%       "imageSize and radius give more pairs than a uint32 index can address"
%     outOfMemory       "Not enough space for my computation."
%     outOfMemory       "Not enough space for the output matrix."
%   Identifiers are linkseg:gridlinks:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     [pairIdx, pairStart] = gridlinks([2 3], [0 1]);
%     pairStart'                           % 0 2 4 7 10 12 14
%     pairIdx(pairStart(3)+1:pairStart(4))'  % pixel 2 pairs with 0 2 4
%     [si, ss] = gridlinks([100 80], 2, 0.5);  % a sample, symmetric
%
%   See also edgecrossweight.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = gridlinks (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('gridlinks', max (nargout, 1), varargin{:});
end

%!test
%! [pairIdx, pairStart] = gridlinks([2 3], [0 1]);
%! assert (pairStart', uint32 ([0 2 4 7 10 12 14]))   % 0 2 4 7 10 12 14
%! assert (pairIdx(pairStart(3)+1:pairStart(4))', uint32 ([0 2 4]))  % pixel 2 pairs with 0 2 4
%! [si, ss] = gridlinks([100 80], 2, 0.5);  % a sample, symmetric
%! n = 100 * 80; cols = repelem ((1:n)', diff (double (ss)));
%! M = sparse (double (si) + 1, cols, 1, n, n);
%! assert (isequal (M, M.'))   % a sample, symmetric
%!test
%! % calls within one calendar second draw the same sample
%! for attempt = 1:5
%!   t0 = floor (time ());
%!   [a1, s1] = gridlinks ([30 30], 2, 0.3);
%!   [a2, s2] = gridlinks ([30 30], 2, 0.3);
%!   if (floor (time ()) == t0)
%!     assert (isequal (a1, a2) && isequal (s1, s2));
%!     break;
%!   end
%! end
%!error <Two input arguments required> gridlinks (1)
%!error id=linkseg:gridlinks:badRadius gridlinks ([2 2], NaN)
%!error id=linkseg:gridlinks:tooManyOutputs [a, b, c] = gridlinks ([2 2], 1)
