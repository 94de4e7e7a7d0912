% image_check_class (IMG, FNAME) refuses, for the toolbox function FNAME, an
% image of a class or shape the toolbox does not read: linkseg:<FNAME>:badImage
% unless IMG is a real, full NR-by-NC or NR-by-NC-by-3 array of class uint8,
% uint16, single, double or logical.
% SPDX-License-Identifier: BSD-3-Clause
function image_check_class (img, fname)
  okClass = isa (img, 'uint8') || isa (img, 'uint16') || isa (img, 'single') || isa (img, 'double') ...
            || islogical (img);
  if ~(okClass && isreal (img) && ~issparse (img) && ndims (img) <= 3 ...
       && (size (img, 3) == 1 || size (img, 3) == 3))
    error (sprintf ('linkseg:%s:badImage', fname), ...
           ['%s: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, ' ...
            'uint16, single, double or logical'], fname);
  end
end
