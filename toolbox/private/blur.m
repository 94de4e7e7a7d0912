% B = blur (A) smooths the matrix A with the 5-tap binomial kernel
% [1 4 6 4 1]/16 down the columns and along the rows, the border pixels
% repeated outwards, so B has the size of A.
%
% Each pass adds the two taps of a mirrored pair first, and B is the mean
% of the two orders of the passes (columns first, rows first), so that the
% blur of a flipped or transposed image is the flipped or transposed blur,
% bit for bit: the segments of an image do not depend on its orientation.
% The module binomialblur computes it (help binomialblur).
% SPDX-License-Identifier: BSD-3-Clause
function b = blur (a)
  b = binomialblur (a);
end
