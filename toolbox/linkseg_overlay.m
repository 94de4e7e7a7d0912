%LINKSEG_OVERLAY  Draw the boundaries of segments over their image.
%
%   PIC = linkseg_overlay(IMG, SEGMENTS) returns IMG as an RGB picture with
%   every pixel that borders another segment (the one below, above, left or
%   right of it holds another segment number) painted yellow.
%   PIC = linkseg_overlay(IMG, SEGMENTS, NAME, VALUE, ...) sets options.
%
%   Inputs
%     IMG       NR-by-NC grey or NR-by-NC-by-3 RGB image, uint8, uint16,
%               single, double or logical, no NaN or Inf, read as
%               linkseg_segment reads it: integers are scaled by their
%               largest value; floating-point values within 0 ... 1 are
%               taken as they are, an image within 0 ... 255 with values
%               above 1 as 0 ... 255 (as double of an 8-bit image gives it),
%               one within 0 ... 65535 with values above 255 as 0 ... 65535;
%               any other is clipped to 0 ... 1.
%     SEGMENTS  NR-by-NC array of segment numbers (any real numeric or
%               logical values; only their equality matters), such as the
%               first output of linkseg_segment.
%
%   Options (name, value pairs or structs of options, names in any case, a
%   unique prefix accepted)
%     'colour'  the boundary colour, an RGB triple in 0 ... 1 (default
%               [1 1 0], yellow); 'color' is the same option.
%     'width'   the boundary width in pixels, a whole number of at least 1
%               (default 1): the boundary pixels grown by width-1 pixels
%               (a square neighbourhood). Any width takes time in
%               proportion to the pixels; one beyond twice the image's
%               longer side paints what that would.
%
%   Output
%     PIC  NR-by-NC-by-3, uint8 for a uint8 image, otherwise double in
%          0 ... 1: ready for imwrite and imshow.
%
%   Errors (identifiers linkseg:linkseg_overlay:<reason>)
%     wrongInputCount "linkseg_overlay: two inputs are needed: img and segments"
%     tooManyOutputs  "linkseg_overlay: too many outputs: at most PIC"
%     badImage        "linkseg_overlay: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, uint16, single, double or logical"
%     notFinite       "linkseg_overlay: img holds NaN at row <r>, column <c>" (or Inf)
%     badSegments     "linkseg_overlay: segments must be a real NR-by-NC array the size of img (<nr> x <nc>)"
%     badOption       "linkseg_overlay: options come as name, value pairs"
%     unknownOption   "linkseg_overlay: unknown option '<name>'; the options are: colour, width"
%     badOption       "linkseg_overlay: colour must be an RGB triple in 0 ... 1"
%     badOption       "linkseg_overlay: width must be a whole number of at least 1"
%
%   Example:
%     img = zeros(4, 6); img(:, 4:end) = 1;
%     pic = linkseg_overlay(img, 1 + (img > 0.5), 'colour', [1 0 0]);
%     squeeze(pic(1, 3:4, :))'       % [1 1; 0 0; 0 0]: columns 3 and 4 red
%     squeeze(pic(1, [1 6], :))'     % [0 1; 0 1; 0 1]: black and white kept
%
%   See also linkseg_segment, imwrite, imshow.

% SPDX-License-Identifier: BSD-3-Clause
function [pic, varargout] = linkseg_overlay (img, segments, varargin)
  % varargout lets a second output reach this check (Octave would refuse it
  % with its own message before the body runs); nothing is ever put in it.
  if nargout > 1
    error ('linkseg:linkseg_overlay:tooManyOutputs', 'linkseg_overlay: too many outputs: at most PIC');
  end
  if nargin < 2
    error ('linkseg:linkseg_overlay:wrongInputCount', 'linkseg_overlay: two inputs are needed: img and segments');
  end
  [values, ~] = image_values (img, 'linkseg_overlay');
  if isempty (img)
    error ('linkseg:linkseg_overlay:badImage', ...
           ['linkseg_overlay: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, ' ...
            'uint16, single, double or logical']);
  end
  [nr, nc, ~] = size (img);
  if ~((isnumeric (segments) || islogical (segments)) && isreal (segments) && ismatrix (segments) ...
       && isequal (size (segments), [nr nc]))
    error ('linkseg:linkseg_overlay:badSegments', ...
           'linkseg_overlay: segments must be a real NR-by-NC array the size of img (%d x %d)', nr, nc);
  end
  table = {'colour', [1 1 0], @rgb_triple,    'an RGB triple in 0 ... 1'
           'width',  1,       {'whole', 1},   'a whole number of at least 1'};
  opt = linkseg_options ('linkseg_overlay', table, varargin, struct ('color', 'colour'));

  edge = boundary_pixels (full (double (segments)), opt.width);
  if isa (img, 'uint8')
    pic = img;
    colour = uint8 (round (255 * opt.colour));
  else
    pic = min (max (values, 0), 1);
    colour = opt.colour;
  end
  clear values;
  if size (pic, 3) == 1
    pic = repmat (pic, [1 1 3]);
  end
  for c = 1:3
    layer = pic(:, :, c);
    layer(edge) = colour(c);
    pic(:, :, c) = layer;
  end
end

function [ok, value] = rgb_triple (value)
  ok = isnumeric (value) && isreal (value) && ~issparse (value) && numel (value) == 3 ...
       && all (value(:) >= 0 & value(:) <= 1);
  if ok
    value = double (value(:)');
  end
end

% Pixels whose neighbour below, above, left or right holds another number (a
% NaN differs from everything), grown to the width asked for.
function edge = boundary_pixels (s, width)
  [nr, nc] = size (s);
  edge = false (nr, nc);
  down = s(1:end-1, :) ~= s(2:end, :);
  edge(1:end-1, :) = down;
  edge(2:end, :) = edge(2:end, :) | down;
  across = s(:, 1:end-1) ~= s(:, 2:end);
  edge(:, 1:end-1) = edge(:, 1:end-1) | across;
  edge(:, 2:end) = edge(:, 2:end) | across;
  if width > 1
    % A width-by-width square around each boundary pixel (for an even width
    % one more row above it and column left of it than below and right, as
    % conv2 'same' with a box places it), down the columns and then along the
    % rows. Beyond twice the longer side the square covers the image from
    % any pixel, so the width stops there.
    width = min (width, 2 * max (nr, nc));
    before = ceil (width / 2) - 1;
    after = floor (width / 2);
    edge = grow_down (edge, before, after);
    edge = grow_down (edge', before, after)';
  end
end

% Every pixel with a marked pixel within before rows above it or after rows
% below it (a marked pixel paints after rows above itself and before below),
% from running counts down each column: time in proportion to the pixels,
% whatever the reach.
function out = grow_down (marked, before, after)
  n = size (marked, 1);
  counts = cumsum ([zeros(1, size (marked, 2)); double(marked)], 1);
  at = (1:n)';
  last = min (at + after, n) + 1;
  first = max (at - before, 1);
  out = counts(last, :) - counts(first, :) > 0;
end

%!demo
%! % The boundary of a dark square on a grey ramp, drawn 3 pixels wide in red:
%! % shown, or, where Octave has no graphics toolkit, written to a PNG whose
%! % path is printed.
%! img = uint8 (repmat (round (linspace (60, 255, 64)), 48, 1));
%! img(12:36, 16:40) = 20;
%! pic = linkseg_overlay (img, 1 + (img == 20), 'colour', [1 0 0], 'width', 3);
%! if isempty (available_graphics_toolkits ())
%!   file = fullfile (tempdir (), 'linkseg_overlay_demo.png');
%!   imwrite (pic, file);
%!   printf ('no graphics toolkit: the picture is %s\n', file);
%! else
%!   imshow (pic); title ('a boundary 3 pixels wide');
%! end

%!test
%! % the example of the help
%! img = zeros(4, 6); img(:, 4:end) = 1;
%! pic = linkseg_overlay(img, 1 + (img > 0.5), 'colour', [1 0 0]);
%! assert (squeeze(pic(1, 3:4, :))', [1 1; 0 0; 0 0]);   % [1 1; 0 0; 0 0]: columns 3 and 4 red
%! assert (squeeze(pic(1, [1 6], :))', [0 1; 0 1; 0 1]);  % [0 1; 0 1; 0 1]: black and white kept
%! assert (isa (pic, 'double') && isequal (size (pic), [4 6 3]));
%!test
%! % uint8 in, uint8 out; the default yellow; width 2 and 3 grow the line
%! img = uint8 (repmat ([10 200], 5, 4));
%! seg = [ones(5, 4), 2 * ones(5, 4)];
%! pic = linkseg_overlay (img, seg);
%! assert (class (pic), 'uint8');
%! assert (squeeze (pic(3, 4, :))', uint8 ([255 255 0]));
%! assert (squeeze (pic(3, 1, :))', uint8 ([10 10 10]));
%! assert (nnz (any (linkseg_overlay (double (img) / 255, seg, 'width', 1) ~= repmat (double (img) / 255, [1 1 3]), 3)), 10);
%! assert (find (any (linkseg_overlay (img, seg, 'color', [0 0 1], 'width', 3)(1, :, :) == 255, 3)), 3:6);
%!error id=linkseg:linkseg_overlay:badSegments linkseg_overlay (ones (4), ones (4, 5))
%!error id=linkseg:linkseg_overlay:badOption linkseg_overlay (ones (4), ones (4), 'width', 0)
%!error id=linkseg:linkseg_overlay:unknownOption linkseg_overlay (ones (4), ones (4), 'bogus', 1)
