%LINEWISE_APPLY  Combine a matrix with a row vector and a column vector.
%
%   Y = linewise_apply(X, VROW, VCOL, OPCODE) joins every element X(j,i) with
%   VROW(i), the entry for its column, and VCOL(j), the entry for its row:
%
%     OPCODE 1:  Y(j,i) = (VROW(i) + X(j,i)) + VCOL(j)
%     OPCODE 2:  Y(j,i) = (VROW(i) * X(j,i)) * VCOL(j)
%     other:     Y = zeros(size(X)), without a message
%
%   OPCODE is truncated toward zero first, so 1.7 adds and 2.9 multiplies;
%   0, 3, -1, NaN and +-Inf give the zero matrix. Each element is rounded to a
%   double after each of its two operations, exactly as (VROW + X) + VCOL and
%   (VROW .* X) .* VCOL compute it in Octave.
%
%   The module is also built for 32-bit x86 hosts (linewise_apply.mexglx). That
%   build uses SSE2 double arithmetic, not the x87 unit, so its results equal
%   the 64-bit build's bit for bit, intermediates that overflow included.
%
%   Inputs
%     X       m-by-n full double matrix (its real part is read).
%     VROW    1-by-n full double row vector (1-by-0 when X has no columns).
%     VCOL    m-by-1 full double column vector (0-by-1 when X has no rows).
%     OPCODE  numeric, logical or char array, full or sparse, not empty; its
%             first element is read as a double ('a' is 97: zeros).
%   Output
%     Y       m-by-n double matrix.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors, checked in this order
%     tooManyOutputs    "The number of outputs should not be larger than 1\n"
%     wrongInputCount
%       "The number of inputs should be 4: X, vrow, vcol, opcode\n"
%     badRowVector
%       "The size of the row vector is illegal, it should be 1 x n.\n"
%     badColumnVector
%       "The size of the column vector is illegal, it should be m x 1.\n"
%     notFullDouble     "X must be a full double array" (likewise vrow, vcol)
%     tooLarge
%       "X is too large: sizes of 2^31 or more are not supported"
%       (likewise vrow, vcol)
%     tooLarge          "X is too large: m*n must stay below 2^31\n"
%     notNumber         "opcode must be a number" (not numeric, logical or char)
%     empty             "opcode must not be empty"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:linewise_apply:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%   (\n is a trailing line feed.)
%
%   Example:
%     X = [1 2; 3 4];
%     Y = linewise_apply(X, [10 20], [100; 200], 1)   % [111 122; 213 224]
%     Z = linewise_apply(X, [10 20], [1; 2], 2)       % [10 40; 60 160]
%     O = linewise_apply(X, [10 20], [1; 2], 0)       % zeros(2)
%
%   See also peaktotal, bsxfun.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = linewise_apply (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('linewise_apply', max (nargout, 1), varargin{:});
end

%!test
%! % signed zeros and NaN as (vrow op X) op vcol gives them
%! same_bits (linewise_apply([-0 NaN 2], [-0 1 -0], 0, 1), [0 NaN 2]);
%! same_bits (linewise_apply([-0 NaN 2], [-0 1 -0], -0, 1), [-0 NaN 2]);
%! same_bits (linewise_apply([-1 2 NaN], [0 -0 1], 1, 2), [-0 -0 NaN]);
%! same_bits (linewise_apply([-1 2 NaN], [0 -0 1], -0, 2), [0 0 NaN]);
%!error <The number of inputs should be 4: X, vrow, vcol, opcode> linewise_apply (1, 1, 1)
%!error id=linkseg:linewise_apply:badRowVector linewise_apply (ones (2), [1 2 3], [1; 2], 1)
%!error id=linkseg:linewise_apply:badColumnVector linewise_apply (ones (2), [1 2], [1 2], 1)
