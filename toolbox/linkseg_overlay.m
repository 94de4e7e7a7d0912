%LINKSEG_OVERLAY  Draw the boundaries of segments over their image.
%
%   PIC = linkseg_overlay(IMG, SEGMENTS) returns IMG as an RGB picture with
%   every pixel that borders another segment (the one below, above, left or
%   right of it holds another segment number) painted yellow.
%   PIC = linkseg_overlay(IMG, SEGMENTS, NAME, VALUE, ...) sets options.
%
%   Inputs
%     IMG       NR-by-NC grey or NR-by-NC-by-3 RGB image, uint8, uint16,
%               single, double or logical (floating-point values are read
%               in 0 ... 1 and clipped to it; integers are scaled by their
%               largest value).
%     SEGMENTS  NR-by-NC array of segment numbers (any real numeric or
%               logical values; only their equality matters), such as the
%               first output of linkseg_segment.
%
%   Options
%     'colour'  the boundary colour, an RGB triple in 0 ... 1 (default
%               [1 1 0], yellow); 'color' is the same option.
%     'width'   the boundary width in pixels, a whole number of at least 1
%               (default 1): the boundary pixels grown by width-1 pixels
%               (a square neighbourhood).
%
%   Output
%     PIC  NR-by-NC-by-3, uint8 for a uint8 image, otherwise double in
%          0 ... 1: ready for imwrite and imshow.
%
%   Errors (identifiers linkseg:linkseg_overlay:<reason>)
%     wrongInputCount "linkseg_overlay: two inputs are needed: img and segments"
%     badImage        "linkseg_overlay: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, uint16, single, double or logical"
%     badSegments     "linkseg_overlay: segments must be a real NR-by-NC array the size of img (<nr> x <nc>)"
%     badOption       "linkseg_overlay: options come as name, value pairs"
%     unknownOption   "linkseg_overlay: unknown option <name>"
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
function pic = linkseg_overlay (img, segments, varargin)
  if nargin < 2
    error ('linkseg:linkseg_overlay:wrongInputCount', 'linkseg_overlay: two inputs are needed: img and segments');
  end
  okClass = isa (img, 'uint8') || isa (img, 'uint16') || isa (img, 'single') || isa (img, 'double') ...
            || islogical (img);
  if ~(okClass && isreal (img) && ~issparse (img) && ndims (img) <= 3 ...
       && (size (img, 3) == 1 || size (img, 3) == 3) && ~isempty (img))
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
  opt = parse_options (varargin);

  edge = boundary_pixels (full (double (segments)), opt.width);
  pic = as_rgb (img);
  colour = opt.colour;
  if isa (pic, 'uint8')
    colour = uint8 (round (255 * colour));
  end
  for c = 1:3
    layer = pic(:, :, c);
    layer(edge) = colour(c);
    pic(:, :, c) = layer;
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
    grow = ones (2 * floor ((width - 1) / 2) + 1 + mod (width - 1, 2), 1);
    edge = conv2 (grow, grow', double (edge), 'same') > 0;
  end
end

function pic = as_rgb (img)
  if isa (img, 'uint8')
    pic = img;
  elseif isinteger (img)
    pic = double (img) / double (intmax (class (img)));
  else
    pic = min (max (double (img), 0), 1);
  end
  if size (pic, 3) == 1
    pic = repmat (pic, [1 1 3]);
  end
end

function opt = parse_options (args)
  opt = struct ('colour', [1 1 0], 'width', 1);
  if mod (numel (args), 2) ~= 0
    error ('linkseg:linkseg_overlay:badOption', 'linkseg_overlay: options come as name, value pairs');
  end
  for i = 1:2:numel (args)
    name = args{i};
    value = args{i+1};
    if ischar (name) && strcmpi (name, 'color')
      name = 'colour';
    end
    if ~ischar (name) || ~isfield (opt, name)
      if ischar (name)
        shown = name;
      else
        shown = ['of class ' class(name)];
      end
      error ('linkseg:linkseg_overlay:unknownOption', 'linkseg_overlay: unknown option %s', shown);
    end
    number = isnumeric (value) && isreal (value) && ~issparse (value);
    if strcmp (name, 'colour')
      if ~(number && numel (value) == 3 && all (value(:) >= 0 & value(:) <= 1))
        error ('linkseg:linkseg_overlay:badOption', 'linkseg_overlay: colour must be an RGB triple in 0 ... 1');
      end
      opt.colour = double (value(:)');
    else
      if ~(number && isscalar (value) && value == fix (value) && value >= 1 && value < 1e6)
        error ('linkseg:linkseg_overlay:badOption', 'linkseg_overlay: width must be a whole number of at least 1');
      end
      opt.width = double (value);
    end
  end
end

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
