% SPDX-License-Identifier: BSD-3-Clause
% SEGQ_OVERLAY  Pictures of segmentations: the image with boundaries drawn.
%
%   RGB = segq_overlay(IMG, LABELS) is IMG (grey or RGB, values in [0, 1])
%   as RGB with the boundary pixels of LABELS (those whose label differs
%   from that of a right or lower neighbour) drawn in red.
%   PIC = segq_overlay(IMG, {LABELS1, LABELS2, ...}) puts the overlays side
%   by side, 4 white columns apart. Images of fewer than 32 rows are
%   stretched to 32 rows so that they can be seen.
function pic = segq_overlay (img, labels)
  if ~iscell (labels)
    labels = {labels};
  end
  if size (img, 3) == 1
    img = repmat (img, [1 1 3]);
  end
  nr = rows (img);
  pic = [];
  for i = 1:numel (labels)
    L = labels{i};
    b = false (size (L));
    b(:, 1:end-1) = L(:, 1:end-1) ~= L(:, 2:end);
    b(1:end-1, :) |= L(1:end-1, :) ~= L(2:end, :);
    o = img;
    n = numel (b);
    o(find (b)) = 1; o(find (b) + n) = 0; o(find (b) + 2 * n) = 0;
    if isempty (pic)
      pic = o;
    else
      pic = [pic, ones(nr, 4, 3), o];
    end
  end
  if nr < 32
    pic = pic(ceil ((1:32) * nr / 32), :, :);
  end
  pic = min (max (pic, 0), 1);
end
