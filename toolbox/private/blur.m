% B = blur (A) smooths the matrix A with the 5-tap binomial kernel
% [1 4 6 4 1]/16 down the columns and along the rows, the border pixels
% repeated outwards, so B has the size of A.
% SPDX-License-Identifier: BSD-3-Clause
function b = blur (a)
  k = [1 4 6 4 1] / 16;
  p = a([1 1 1:end end end], [1 1 1:end end end]);
  b = conv2 (k, k, p, 'valid');
end
