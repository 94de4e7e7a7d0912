% [SEGMENTS, INFO] = segment_regions (IMG, K, OPT, SAY) is linkseg_segment's
% method 'regions': with OPT.reduce F > 1 the image averaged over F-by-F
% blocks, every channel blurred, regiontree on the blurred values down to K
% segments, and with F > 1 the segments enlarged to full size. SAY prints a
% verbose line. INFO holds the method's fields and the time of each stage.
% SPDX-License-Identifier: BSD-3-Clause
function [segments, info] = segment_regions (img, K, opt, say)
  [nr, nc, ~] = size (img);
  times = struct ('reduce', 0, 'blur', 0, 'regiontree', 0, 'enlarge', 0, 'total', 0);
  f = opt.reduce;
  if f > 1
    t = tic;
    img = segment_reduce (img, f);
    times.reduce = toc (t);
    say ('  %-16s %d x %d blocks of %d x %d pixels%s\n', 'reduce', size (img, 1), size (img, 2), f, f, ...
         stage_time (times.reduce));
  end

  t = tic;
  grid = [size(img, 1), size(img, 2)];
  values = blurred_values (img);
  clear img;
  times.blur = toc (t);
  say ('  %-16s %s blurred%s\n', 'blur', channels_text (opt.channels), stage_time (times.blur));

  t = tic;
  % scale and minSize count full-size pixels: a block holds f^2 of them
  % (areaWeight counts sizes relative to the image: no change is needed)
  [segments, regions, merges] = regiontree (values, grid, K, opt.scale / f ^ 2, max (1, round (opt.minSize / f ^ 2)), ...
                                            opt.areaWeight, opt.verbose);
  clear values;
  count = size (merges, 1) + 1;
  times.regiontree = toc (t);
  say ('  %-16s %d first-pass regions (scale %g, minSize %d), merged down to %d%s\n', 'regiontree', count, ...
       opt.scale, opt.minSize, K, stage_time (times.regiontree));

  if f > 1
    t = tic;
    segments = segment_enlarge (segments, f, nr, nc);
    times.enlarge = toc (t);
    say ('  %-16s segments back to %d x %d pixels%s\n', 'enlarge', nr, nc, stage_time (times.enlarge));
  end
  info = struct ('method', 'regions', 'scale', opt.scale, 'minSize', opt.minSize, 'areaWeight', opt.areaWeight, ...
                 'reduce', f, ...
                 'regionCount', count, 'regions', regions, 'merges', merges, 'size', [nr nc], ...
                 'memory', 0, 'times', times);
end

% Every channel blurred, as the (pixels)-by-(channels) values of regiontree.
function values = blurred_values (img)
  values = zeros (size (img, 1) * size (img, 2), size (img, 3));
  for c = 1:size (img, 3)
    b = blur (segment_channel (img, c));
    values(:, c) = b(:);
  end
end

function s = channels_text (n)
  if n == 3
    s = 'the three channels';
  else
    s = 'the grey values';
  end
end
