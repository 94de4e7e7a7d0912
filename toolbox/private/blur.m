% B = blur (A) smooths the matrix A with the 5-tap binomial kernel
% [1 4 6 4 1]/16 down the columns and along the rows, the border pixels
% repeated outwards, so B has the size of A.
%
% Each pass adds the two taps of a mirrored pair first, and B is the mean
% of the two orders of the passes (columns first, rows first), so that the
% blur of a flipped or transposed image is the flipped or transposed blur,
% bit for bit: the segments of an image do not depend on its orientation.
% SPDX-License-Identifier: BSD-3-Clause
function b = blur (a)
  p = a([1 1 1:end end end], [1 1 1:end end end]);
  b = along_rows (down_columns (p));
  b = b + down_columns (along_rows (p));
  b = b * 0.5;
end

function y = down_columns (x)
  y = (x(1:end-4, :) + x(5:end, :)) * (1 / 16);
  y = y + (x(2:end-3, :) + x(4:end-1, :)) * (4 / 16);
  y = y + x(3:end-2, :) * (6 / 16);
end

function y = along_rows (x)
  y = (x(:, 1:end-4) + x(:, 5:end)) * (1 / 16);
  y = y + (x(:, 2:end-3) + x(:, 4:end-1)) * (4 / 16);
  y = y + x(:, 3:end-2) * (6 / 16);
end
