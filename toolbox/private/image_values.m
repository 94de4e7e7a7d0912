% [VALUES, RANGE] = image_values(IMG, FNAME) checks the image IMG given to
% the toolbox function FNAME and returns its values as doubles, read by the
% one rule of the toolbox for the range of an image:
%   uint8, uint16   scaled by the class's largest value, into 0 ... 1;
%   logical         0 and 1;
%   single, double  values within 0 ... 1 as they are; an image whose values
%                   are all within 0 ... 255, some above 1, is read as
%                   0 ... 255 (double of an 8-bit image), one within
%                   0 ... 65535 with some above 255 as 0 ... 65535 (double of
%                   a 16-bit image), into 0 ... 1; any other (negative
%                   values, larger ones) as it is.
% RANGE is what the values were divided by (1 when they are as given).
% [VALUES, RANGE] = image_values(IMG, FNAME, C) returns channel C alone (the
% check and RANGE are still the whole image's), for callers that work one
% channel at a time.
%
% Errors (identifiers linkseg:<FNAME>:<reason>)
%   badImage   "<FNAME>: img must be an NR-by-NC or NR-by-NC-by-3 image of
%              class uint8, uint16, single, double or logical"
%   notFinite  "<FNAME>: img holds NaN at row <r>, column <c>" (or Inf)
% SPDX-License-Identifier: BSD-3-Clause
function [values, range] = image_values (img, fname, c)
  image_check_class (img, fname);
  image_check_finite (img, fname);
  lo = 0;
  hi = 0;
  if isfloat (img) && ~isempty (img)
    lo = min (img(:));
    hi = max (img(:));
  end
  range = image_range (img, lo, hi);
  if nargin >= 3
    img = img(:, :, c);
  end
  values = double (img);
  if range ~= 1
    values = values / range;
  end
end
