% segment_check_image (IMG) refuses what linkseg_segment cannot segment: a
% class or shape other than an NR-by-NC grey or NR-by-NC-by-3 RGB image
% (badImage), fewer than 2 rows or columns (tooSmall), NaN or Inf (notFinite),
% a value beyond 1e149 in magnitude (outOfRange), each naming the first such
% pixel in column-major order. RANGE is what a floating image's values are
% to be divided by, by the toolbox's one rule for image ranges (image_range;
% 1 for integer and logical images, which segment_channel scales itself).
% SPDX-License-Identifier: BSD-3-Clause
function range = segment_check_image (img)
  range = 1;
  image_check_class (img, 'linkseg_segment');
  if size (img, 1) < 2 || size (img, 2) < 2
    error ('linkseg:linkseg_segment:tooSmall', 'linkseg_segment: img must have at least 2 rows and 2 columns');
  end
  if isfloat (img)
    image_check_finite (img, 'linkseg_segment');
    % Beyond this the squared differences of the edge weights overflow (the
    % blurred values must stay at most 1e150 in magnitude for regiontree).
    lo = min (img(:));
    hi = max (img(:));
    if hi > 1e149 || lo < -1e149    % (no copy of the image unless it fails)
      big = any (img > 1e149 | img < -1e149, 3);
      [r, c] = ind2sub (size (big), find (big, 1));
      v = img(r, c, find (abs (img(r, c, :)) > 1e149, 1));
      error ('linkseg:linkseg_segment:outOfRange', ...
             'linkseg_segment: img holds %g at row %d, column %d; its values must lie within -1e149 ... 1e149', ...
             v, r, c);
    end
    range = image_range (img, lo, hi);
  end
end
