% image_check_finite (IMG, FNAME) refuses, for the toolbox function FNAME, a
% floating image that holds NaN or Inf: linkseg:<FNAME>:notFinite, naming the
% first such pixel in column-major order (NaN where that pixel holds one).
% SPDX-License-Identifier: BSD-3-Clause
function image_check_finite (img, fname)
  if ~isfloat (img)
    return;
  end
  bad = any (~isfinite (img), 3);
  if any (bad(:))
    at = find (bad, 1);
    [r, c] = ind2sub (size (bad), at);
    what = 'Inf';
    if any (isnan (img(r, c, :)))
      what = 'NaN';
    end
    error (sprintf ('linkseg:%s:notFinite', fname), '%s: img holds %s at row %d, column %d', fname, what, r, c);
  end
end
