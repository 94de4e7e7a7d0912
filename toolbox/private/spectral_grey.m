% GRAY = spectral_grey (COLOUR) is the grey value of an RGB image (0.299,
% 0.587 and 0.114 of its channels); a grey image as it is.
% SPDX-License-Identifier: BSD-3-Clause
function gray = spectral_grey (colour)
  if size (colour, 3) == 3
    gray = 0.299 * colour(:, :, 1) + 0.587 * colour(:, :, 2) + 0.114 * colour(:, :, 3);
  else
    gray = colour;
  end
end
