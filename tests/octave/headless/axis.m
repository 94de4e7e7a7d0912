function axis (varargin)
  % A stand-in for axis where Octave has no graphics toolkit (see imagesc.m).
  % SPDX-License-Identifier: BSD-3-Clause
end
