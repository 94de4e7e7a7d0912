% RANGE = image_range(IMG, LO, HI) is what the toolbox divides the values of
% the image IMG by, LO and HI its least and largest value (read only for
% floating images): the class's largest value for uint8 and uint16; for
% single and double, 255 when every value lies within 0 ... 255 and some
% exceed 1 (the doubles of an 8-bit image), 65535 when they lie within
% 0 ... 65535 and some exceed 255 (of a 16-bit image), and 1 otherwise
% (values within 0 ... 1, or any other range, are taken as they are).
% The one rule for the range of an image: image_values and linkseg_segment's
% image check both ask it.
% SPDX-License-Identifier: BSD-3-Clause
function range = image_range (img, lo, hi)
  range = 1;
  if isinteger (img)
    range = double (intmax (class (img)));
  elseif isfloat (img) && lo >= 0
    if hi > 1 && hi <= 255
      range = 255;
    elseif hi > 255 && hi <= 65535
      range = 65535;
    end
  end
end
