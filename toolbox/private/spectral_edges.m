% [MAG, PHASE] = spectral_edges (COLOUR) is the edge magnitude and phase of
% the image COLOUR (doubles): the length of the colour gradient of the blurred
% image, and as phase the sign of the Laplacian of its blurred grey values,
% which flips where a segment crosses the middle of an edge. A walk between
% two pixels therefore meets an edge only where it passes from one side of it
% to the other, and pixels on the slope of an edge stay tied to their side.
% SPDX-License-Identifier: BSD-3-Clause
function [mag, phase] = spectral_edges (colour)
  mag = colour_edges (colour);
  g = blur (spectral_grey (colour));
  p = g([1 1:end end], [1 1:end end]);
  lap = p(1:end-2, 2:end-1) + p(3:end, 2:end-1) + p(2:end-1, 1:end-2) + p(2:end-1, 3:end) ...
        - 4 * p(2:end-1, 2:end-1);
  phase = sign (lap);
end

% The length of the colour gradient of the blurred image: for every channel
% the squared central differences across rows and columns, their mean over the
% channels, its square root.
function mag = colour_edges (img)
  mag = zeros (size (img, 1), size (img, 2));
  for c = 1:size (img, 3)
    g = blur (segment_channel (img, c));
    p = g([1 1:end end], [1 1:end end]);
    clear g;
    gx = (p(2:end-1, 3:end) - p(2:end-1, 1:end-2)) / 2;
    mag = mag + gx .^ 2;
    clear gx;
    gy = (p(3:end, 2:end-1) - p(1:end-2, 2:end-1)) / 2;
    clear p;
    mag = mag + gy .^ 2;
  end
  mag = sqrt (mag / size (img, 3));
end
