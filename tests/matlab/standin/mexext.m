% MEXEXT  Stand-in for MATLAB's mexext on 64-bit Linux, for tests run from Octave.

% SPDX-License-Identifier: BSD-3-Clause

function ext = mexext ()
  ext = 'mexa64';
end
