function imagesc (varargin)
  % A stand-in for imagesc where Octave has no graphics toolkit (as under
  % ctest): the README's commands still run, and what they would draw must
  % be a real matrix.
  % SPDX-License-Identifier: BSD-3-Clause
  assert (nargin >= 1 && isnumeric (varargin{1}) && isreal (varargin{1}) && ndims (varargin{1}) <= 3);
end
