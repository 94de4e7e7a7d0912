%DROPSMALL  Sparse matrix of the entries above a magnitude threshold.
%
%   SPMX = dropsmall(MX, THRES) returns a sparse matrix of the size of MX that
%   holds the entries of MX whose magnitude is strictly greater than THRES, with
%   their values unchanged (sign, real and imaginary part); the other entries are
%   not stored. The magnitude is abs(x) for real MX and sqrt(re*re + im*im) for
%   complex MX, formed without rescaling: parts whose squares overflow give Inf
%   (kept for any finite THRES), parts whose squares underflow give 0.
%
%   An entry equal to THRES in magnitude is dropped; NaN entries and a NaN THRES
%   never keep. A negative THRES keeps every entry that is not NaN, zeros
%   included, which are then stored explicitly (nnz counts them).
%
%   The result is made in two passes: the first counts, the result is created
%   with exactly that capacity, the second copies the kept entries column by
%   column. For a sparse MX the first pass counts every value slot of its
%   capacity, used or not, so nzmax(SPMX) can exceed nnz(SPMX).
%
%   Inputs
%     MX     m-by-n double matrix, full or sparse, real or complex. Other classes
%            (logical, single, integer) are refused, not converted: use double(MX).
%     THRES  numeric, logical or char array, full or sparse, not empty; its
%            first element (real part), converted to double, is the threshold,
%            any value: dropsmall(MX, single(1.5)) thresholds at 1.5.
%   Output
%     SPMX   m-by-n sparse double, complex when MX is (Octave shows a complex
%            result without non-zero imaginary parts as real).
%   Exactly one output must be requested: a call whose result is not assigned
%   is refused with the usage message.
%
%   Memory and interrupts: as for every module (help linkseg).
%
%   Errors
%     usage             "usage: SPMX = DROPSMALL(MX, THRES)."
%                       (not 2 inputs, or not 1 output)
%     notDouble         "MX must be a double array"
%     notNumber         "THRES must be a number" (not numeric, logical or char)
%     empty             "THRES must not be empty"
%     tooLarge
%       "MX is too large: sizes of 2^31 or more are not supported"
%       (a row count, column count, element count of a full MX or capacity of a
%       sparse MX of 2^31 or more)
%     outOfMemory       "Could not allocate enough memory!"
%                       (with a line feed; no result created)
%   Identifiers are linkseg:dropsmall:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     S = dropsmall([-3 1 2; 0.5 -4 0], 1.5)   % keeps -3, 2 and -4
%     full(S)                                   % [-3 0 2; 0 -4 0]
%     Z = dropsmall(zeros(3, 2), -1); nnz(Z)    % 6 stored zeros
%     C = dropsmall([3+4i, 1i], 4.9)            % keeps 3+4i (magnitude 5)
%
%   See also sidescale, mirrormatvec, sparse, nnz, nzmax.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = dropsmall (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('dropsmall', max (nargout, 1), varargin{:});
end

%!test
%! S = dropsmall([-3 1 2; 0.5 -4 0], 1.5);   % keeps -3, 2 and -4
%! assert (nnz (S), 3);   % keeps -3, 2 and -4
%! assert (full(S), [-3 0 2; 0 -4 0])       % [-3 0 2; 0 -4 0]
%! Z = dropsmall(zeros(3, 2), -1); nnz(Z); assert (ans, 6)    % 6 stored zeros
%! C = dropsmall([3+4i, 1i], 4.9);            % keeps 3+4i (magnitude 5)
%! assert (full (C), [3+4i, 0]); assert (nnz (C), 1);   % keeps 3+4i (magnitude 5)
%!test
%! % -0 is stored as -0, NaN is dropped
%! S = dropsmall([-0 NaN -2], -1);
%! assert (nnz (S), 2);
%! same_bits (full (S), [-0 0 -2]);
%!error <usage: SPMX = DROPSMALL\(MX, THRES\)\.> dropsmall (1)
%!error id=linkseg:dropsmall:notDouble S = dropsmall (int8 (1), 0)
%!assert (full (dropsmall ([0 1 2 3], single (1.5))), [0 0 2 3])
