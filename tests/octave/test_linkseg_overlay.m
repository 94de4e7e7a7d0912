% linkseg_overlay as a user calls it: boundaries grown to any width in time
% proportional to the pixels (the same pixels as the square convolution that
% defines them), options read by the toolbox's parser like the other
% functions', and images read by the toolbox's one rule for their range.

% SPDX-License-Identifier: BSD-3-Clause

% 1. The grown boundary is the width-by-width square around every boundary
% pixel, as conv2 with a box of that size ('same') defines it, on shapes
% where the border and the parity of the width matter; widths past the image
% paint what twice its longer side paints.
rand ('seed', 3);
function edge = by_convolution (s, width)
  [nr, nc] = size (s);
  edge = false (nr, nc);
  down = s(1:end-1, :) ~= s(2:end, :);
  edge(1:end-1, :) = down;
  edge(2:end, :) = edge(2:end, :) | down;
  across = s(:, 1:end-1) ~= s(:, 2:end);
  edge(:, 1:end-1) = edge(:, 1:end-1) | across;
  edge(:, 2:end) = edge(:, 2:end) | across;
  if width > 1
    box = ones (width, 1);
    edge = conv2 (box, box', double (edge), 'same') > 0;
  end
end
function e = painted (pic)
  e = pic(:, :, 1) == 1 & pic(:, :, 2) == 0 & pic(:, :, 3) == 1;
end
shapes = {[9 13], [1 17], [17 1], [2 2], [30 7]};
for sh = 1:numel (shapes)
  sz = shapes{sh};
  s = double (rand (sz) > 0.93) + 2 * double (rand (sz) > 0.97);
  img = zeros (sz);          % black: the magenta boundary is the only colour
  for width = [1:8, 11, 2 * max(sz) - 1, 2 * max(sz), 2 * max(sz) + 1, 500]
    got = painted (linkseg_overlay (img, s, 'colour', [1 0 1], 'width', width));
    want = by_convolution (s, width);
    assert (isequal (got, want), 'shape %d x %d, width %d: %d pixels differ from the convolution', ...
            sz(1), sz(2), width, nnz (got ~= want));
  end
end
% The widths of the probe: beyond the image they cover it, and a width no
% image has no cost of its own (no timing here: the call returns).
seg = [ones(600, 300) 2 * ones(600, 300)];
for width = [3000 999999 1e12]
  pic = linkseg_overlay (zeros (600), seg, 'width', width);
  assert (all (pic(:, :, 1)(:) == 1 & pic(:, :, 3)(:) == 0), 'width %g: not every pixel is painted', width);
end
% width 300 around the boundary columns 300 and 301: the square reaches 150
% columns left and 149 right of each
assert (isequal (find (painted (linkseg_overlay (zeros (600), seg, 'width', 300, 'colour', [1 0 1]))(1, :)), ...
                 150:450), 'width 300: the band is not columns 150 ... 450');

% 2. Options as the other functions take them: any case, 'color' for
% 'colour', a unique prefix, a struct of options, the last of a repeated one.
img = zeros (6, 8); seg = [ones(6, 4) 2 * ones(6, 4)];
want = linkseg_overlay (img, seg, 'colour', [0 0 1], 'width', 3);
same = {{'Colour', [0 0 1], 'Width', 3}, {'COLOR', [0 0 1], 'WIDTH', 3}, {'col', [0 0 1], 'w', 3}, ...
        {struct('colour', [0 0 1], 'width', 3)}, {struct('Color', [0 0 1]), 'width', 3}, ...
        {'width', 1, 'colour', [0 0 1]', 'width', int8(3)}};
for k = 1:numel (same)
  assert (isequal (linkseg_overlay (img, seg, same{k}{:}), want), 'options %d differ', k);
end

% 3. Images by the one rule of the toolbox (that of linkseg_segment): a
% double or single image in 0 ... 255 draws as the uint8 image it came from,
% one in 0 ... 65535 as its uint16 image; 0 ... 1, logical and integers as
% they are; other values are clipped.
u8 = uint8 (reshape (0:47, 6, 8) * 5);
u16 = uint16 (double (u8) * 257);
seg = [ones(6, 3) 2 * ones(6, 5)];
from8 = double (linkseg_overlay (u8, seg)) / 255;
cases = {double(u8), single(u8), double(u8) / 255, u16, double(u16), single(double (u16))};
for k = 1:numel (cases)
  got = linkseg_overlay (cases{k}, seg);
  assert (isa (got, 'double') && max (abs (got(:) - from8(:))) < 1e-6, 'image %d (%s) is not drawn as its uint8 image', ...
          k, class (cases{k}));
end
flat = linkseg_overlay (double (u8) + 1000, seg);        % beyond 65535? no: within it, some above 255
assert (max (abs (flat(:, 1, 1) - (double (u8(:, 1)) + 1000) / 65535)) < 1e-12, 'values within 0 ... 65535');
clipped = linkseg_overlay ([-1 0.5; 2e5 3], [1 1; 1 1]);
assert (isequal (clipped(:, :, 1), [0 0.5; 1 1]), 'values outside every range are clipped');
assert (isequal (linkseg_overlay (logical ([1 0; 0 1]), [1 1; 1 1])(:, :, 2), [1 0; 0 1]), 'logical');

% 4. Refusals, each with its identifier and message.
refusals = {
  @() linkseg_overlay (ones (4)), 'linkseg_overlay: two inputs are needed: img and segments', 'wrongInputCount'
  @() linkseg_overlay (zeros (0, 3), zeros (0, 3)), ['linkseg_overlay: img must be an NR-by-NC or NR-by-NC-by-3 image ' ...
      'of class uint8, uint16, single, double or logical'], 'badImage'
  @() linkseg_overlay (int8 (ones (4)), ones (4)), ['linkseg_overlay: img must be an NR-by-NC or NR-by-NC-by-3 image ' ...
      'of class uint8, uint16, single, double or logical'], 'badImage'
  @() linkseg_overlay ([1 NaN; 0 1], ones (2)), 'linkseg_overlay: img holds NaN at row 1, column 2', 'notFinite'
  @() linkseg_overlay (cat (3, ones (2), [1 1; Inf 1], ones (2)), ones (2)), 'linkseg_overlay: img holds Inf at row 2, column 1', 'notFinite'
  @() linkseg_overlay (ones (4), ones (4, 5)), 'linkseg_overlay: segments must be a real NR-by-NC array the size of img (4 x 4)', 'badSegments'
  @() linkseg_overlay (ones (4), ones (4), 'width'), 'linkseg_overlay: options come as name, value pairs', 'badOption'
  @() linkseg_overlay (ones (4), ones (4), 'bogus', 1), 'linkseg_overlay: unknown option ''bogus''; the options are: colour, width', 'unknownOption'
  @() linkseg_overlay (ones (4), ones (4), 'colour', [1 2 0]), 'linkseg_overlay: colour must be an RGB triple in 0 ... 1', 'badOption'
  @() linkseg_overlay (ones (4), ones (4), 'Colour', 'red'), 'linkseg_overlay: colour must be an RGB triple in 0 ... 1', 'badOption'
  @() linkseg_overlay (ones (4), ones (4), 'width', 0), 'linkseg_overlay: width must be a whole number of at least 1', 'badOption'
  @() linkseg_overlay (ones (4), ones (4), 'Width', 2.5), 'linkseg_overlay: width must be a whole number of at least 1', 'badOption'
  @() linkseg_overlay (ones (4), ones (4), 'width', [2 3]), 'linkseg_overlay: width must be a whole number of at least 1', 'badOption'
  @() linkseg_overlay (ones (4), ones (4), 'width', NaN), 'linkseg_overlay: width must be a whole number of at least 1', 'badOption'
};
for k = 1:rows (refusals)
  expect_error (refusals{k, 1}, refusals{k, 2}, ['linkseg:linkseg_overlay:' refusals{k, 3}]);
end
% A second output is the toolbox's refusal, not Octave's own message.
function two ()
  [a, b] = linkseg_overlay (ones (4), ones (4));
end
expect_error (@two, 'linkseg_overlay: too many outputs: at most PIC', 'linkseg:linkseg_overlay:tooManyOutputs');

% 5. demo linkseg_overlay without a graphics toolkit writes its picture and
% says where.
if isempty (available_graphics_toolkits ())
  file = fullfile (tempdir (), 'linkseg_overlay_demo.png');
  if exist (file, 'file')
    delete (file);
  end
  printed = evalc ('demo (''linkseg_overlay'');');
  assert (! isempty (strfind (printed, ['no graphics toolkit: the picture is ' file])), 'demo printed: %s', printed);
  pic = imread (file);
  assert (isequal (size (pic), [48 64 3]) && isequal (squeeze (pic(12, 20, :))', uint8 ([255 0 0])), ...
          'the demo''s picture is not the red boundary');
  delete (file);
end
