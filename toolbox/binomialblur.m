%BINOMIALBLUR  The 5-tap binomial blur of a matrix, the border repeated.
%
%   B = binomialblur(A) smooths A with the kernel [1 4 6 4 1]/16 down the
%   columns and along the rows, the border values repeated outwards, so B
%   has the size of A. Each pass adds the two taps of a mirrored pair first,
%
%     y = ((x(i-2) + x(i+2))/16 + (x(i-1) + x(i+1))*4/16) + x(i)*6/16
%
%   and B is the mean of the two orders of the passes (columns first, rows
%   first), so that the blur of a flipped or transposed matrix is the
%   flipped or transposed blur, bit for bit. linkseg_segment blurs every
%   channel with it. The columns are shared among threads (linkseg_threads);
%   every element is computed in the order above, the same bits for every
%   thread count.
%
%   Inputs
%     A  NR-by-NC full real double matrix, at least 1-by-1.
%   Output
%     B  NR-by-NC double matrix.
%
%   Memory and interrupts: as for every module (help linkseg); it needs two
%   scratch copies of A.
%
%   Errors, checked in this order
%     wrongInputCount   "One input is needed: A"
%     tooManyOutputs    "Too many output arguments."
%     notFullDouble     "A must be a full double array"
%     notMatrix         "A must be a matrix (two dimensions)"
%     notReal           "A must be real"
%     empty             "A must not be empty"
%     tooLarge          "A is too large: it must hold fewer than 2^31 elements"
%   Identifiers are linkseg:binomialblur:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     B = binomialblur([0 0 16 0 0])   % [1 4 6 4 1]: the kernel itself
%     binomialblur(ones(3, 4))         % ones(3, 4): a flat matrix stays flat
%
%   See also linkseg_segment, regiontree, conv2.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = binomialblur (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('binomialblur', max (nargout, 1), varargin{:});
end

%!test
%! % the border repeats outwards: a step at the edge and a single row or column
%! assert (binomialblur ([0 0 16 0 0]), [1 4 6 4 1]);
%! assert (binomialblur ([16; 0; 0]), [11; 5; 1]);
%! assert (binomialblur (7), 7);
%!test
%! % a flipped or transposed matrix gives the flipped or transposed blur, bit for bit
%! rand ('seed', 3); a = rand (9, 13) .* 10 .^ (4 * rand (9, 13) - 2);
%! b = binomialblur (a);
%! same_bits (binomialblur (a'), b');
%! same_bits (binomialblur (fliplr (a)), fliplr (b));
%! same_bits (binomialblur (flipud (a)), flipud (b));
%!error id=linkseg:binomialblur:wrongInputCount binomialblur ()
%!error id=linkseg:binomialblur:notFullDouble binomialblur (uint8 (ones (3)))
%!error id=linkseg:binomialblur:notMatrix binomialblur (ones (3, 3, 2))
%!error id=linkseg:binomialblur:notReal binomialblur ([1 2i])
%!error id=linkseg:binomialblur:empty binomialblur (zeros (0, 3))
