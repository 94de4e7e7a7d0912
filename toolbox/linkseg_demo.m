%LINKSEG_DEMO  Both workflows end to end: segment an image, cluster a graph.
%
%   R = linkseg_demo() runs both workflows on synthetic data, prints every
%   stage with its time, and writes its pictures into the folder
%   linkseg_demo under tempdir (it prints where):
%
%   Image segmentation (segments.png), by linkseg_segment with its
%   defaults: every channel blurred, regions grown along the weakest
%   colour-gradient links of the pixel grid, then neighbouring regions
%   merged by regiontree, weakest boundary first, until as many remain as
%   were asked for. The picture shows the image, the segments and the image
%   with the segment boundaries drawn.
%
%   Graph clustering (clusters.png), by linkseg_cluster: noisy concentric
%   rings; squared distances with linewise_apply, nearest neighbours with
%   rukLowestRanked, a weighted k-nearest-neighbour graph, small initial
%   clusters (the groups that joining every point to its nearest neighbour
%   makes), score tables from zelSeedGridNear (rukFindKcCluster chooses the
%   near pairs), then merging: rukLeastNear finds the pair with the highest
%   score, and the merged cluster is rescored against its neighbours with
%   zelOneWayScoreAll and zelOneWayScore, until as many clusters remain as
%   there are rings. The picture shows the graph with the initial clusters
%   and the final clusters; the agreement with the rings is printed as
%   normalised mutual information.
%
%   R = linkseg_demo(NAME, VALUE, ...) sets options (names in any case, a
%   unique prefix accepted; a struct of options may stand for the pairs):
%     'outdir'     folder for the pictures (created when missing; '' is the
%                  current folder).
%     'image'      an image file to segment instead of the synthetic image
%                  (grey, RGB or indexed; alpha is dropped; values read as
%                  linkseg_segment reads them), at its own size up to
%                  'maxPixels' pixels; a larger image
%                  is reduced by block averages (the smallest whole factor
%                  that brings it within 'maxPixels', each side keeping at
%                  least 2 pixels), with the warning
%                  linkseg:linkseg_demo:imageReduced.
%     'maxPixels'  the most pixels segmented (default: what the memory this
%                  process can still take allows, about 200 bytes a pixel,
%                  within half of that memory: the smaller of what the system
%                  has available and what an address-space limit leaves).
%     'imageSize'  side of the synthetic image in pixels (default 128, at
%                  most 512).
%     'segments'   number of segments (default 5, the regions drawn in the
%                  synthetic image; 12 for an image file).
%     'scale'      linkseg_segment's 'scale', how readily its first pass joins
%                  pixels (default: linkseg_segment's).
%     'areaWeight' linkseg_segment's 'areaWeight' (default 0; 0.5 for an
%                  image file, where it keeps a photograph's large parts
%                  apart instead of spending the segments on small details).
%     'points'     number of points on the rings (default 3000, at most
%                  50000).
%     'quiet'      true: print nothing.
%   Every option and the output folder are checked before any work starts.
%   Both workflows are deterministic: the synthetic data come from fixed
%   generator states, and the random generators are restored afterwards.
%
%   Output: a struct with fields
%     times        struct of stage times in seconds (one field per stage).
%     segments     NR-by-NC double, the segment of every pixel.
%     segmentsNmi  agreement of the segments with the drawn regions (NaN for
%                  an image file), as normalised mutual information with the
%                  arithmetic mean of the entropies (scikit-learn's default).
%     clusters     1-by-P double, the final cluster of every point.
%     nmi          agreement of the final clusters with the rings.
%     files        struct with the paths of the pictures: segments and
%                  clusters (the panels above), overlay (the image with
%                  the segment boundaries alone) and scatter (the final
%                  clusters alone); overlay.png and scatter.png of the
%                  default run are the pictures of the README (doc/).
%
%   Errors
%     badOption      "linkseg_demo: options come as name, value pairs"
%     unknownOption  "linkseg_demo: unknown option '<name>'; the options are: <list>"
%     unknownOption  "linkseg_demo: option '<name>' is ambiguous: <a, b>"
%     badOption      "linkseg_demo: outdir must be a text" (likewise image)
%     badOption      "linkseg_demo: quiet must be true or false"
%     badOption      "linkseg_demo: points must be a whole number of at least 30"
%                    (likewise imageSize, at least 8, segments, at least 2,
%                    and maxPixels, at least 16)
%     badOption      "linkseg_demo: points must be at most 50000" (likewise
%                    imageSize, 512, segments, 1000, and maxPixels, 1e9)
%     badOption      "linkseg_demo: cannot create <folder>"
%     notWritable    "linkseg_demo: cannot write into <folder>"
%     badImage       "linkseg_demo: cannot read the image <file>: <reason>"
%                    (an indexed image whose indices Octave's imread cannot
%                    give, a 2-bit PNG of 3 or 4 colours: "Octave reads its
%                    <n>-colour palette as two values; save it as RGB or grey")
%     badOption      "linkseg_demo: scale must be a number of at least 0"
%                    (likewise areaWeight)
%     badOption      "linkseg_demo: <k> segments are too many for <n> pixels"
%                    (at most n/4)
%   Identifiers are linkseg:linkseg_demo:<reason>, the reason shown first;
%   errors of the modules come through unchanged.
%
%   Example:
%     outdir = tempname ();
%     r = linkseg_demo ('outdir', outdir, 'imageSize', 48, 'points', 600, 'quiet', true);
%     fprintf ('NMI: rings %.3f, drawn regions %.3f\n', r.nmi, r.segmentsNmi);
%     rmdir (outdir, 's');
%
%   See also linkseg_segment, linkseg_cluster.

% SPDX-License-Identifier: BSD-3-Clause

function r = linkseg_demo (varargin)
  opt = parse_options (varargin);
  started = tic;
  [img, truth, what] = demo_image (opt);
  [nr, nc, ~] = size (img);
  npix = nr * nc;
  if opt.segments * 4 > npix
    error ('linkseg:linkseg_demo:badOption', 'linkseg_demo: %d segments are too many for %d pixels', ...
           opt.segments, npix);
  end
  say = @(varargin) say_if (~opt.quiet, varargin{:});
  times = struct ();
  say ('linkseg demo: pictures go to %s\n', opt.outdir);

  % ---- Image segmentation ------------------------------------------------
  say ('\nImage segmentation: %s, %d x %d pixels, %d segments\n', what, nr, nc, opt.segments);
  segOptions = {'verbose', ~opt.quiet};
  for name = {'scale', 'areaWeight'}
    if ~isempty (opt.(name{1}))
      segOptions(end+1:end+2) = {name{1}, opt.(name{1})};
    end
  end
  [segs, segInfo] = linkseg_segment (img, opt.segments, segOptions{:});
  times = copy_times (times, segInfo.times, {'reduce', 'blur', 'regiontree', 'enlarge'});
  if isempty (truth)
    segNmi = NaN;
  else
    segNmi = linkseg_nmi (segs(:), truth(:));
    say ('  %-16s normalised mutual information with the drawn regions: %.4f\n', 'agreement', segNmi);
  end

  t = tic;
  segFile = fullfile (opt.outdir, 'segments.png');
  overlayFile = fullfile (opt.outdir, 'overlay.png');
  [pic, overlay] = draw_segments (img, segs);
  imwrite (pic, segFile);
  imwrite (im2uint8_ (overlay), overlayFile);
  times.segmentsPicture = toc (t);
  say ('  %-16s %s%s\n', 'picture', segFile, stage_time (times.segmentsPicture));

  % ---- Graph clustering --------------------------------------------------
  radii = [1 2 3];
  [X, rings] = demo_rings (opt.points, radii);
  n = size (X, 1);
  say ('\nGraph clustering: %d points on %d noisy concentric rings\n', n, numel (radii));
  [final, cluInfo] = linkseg_cluster (X, numel (radii), 'verbose', ~opt.quiet);
  times = copy_times (times, cluInfo.times, {'linkseg_knn', 'graph', ...
                                             'initial', 'zelSeedGridNear', 'merging'});
  final = final';
  score = linkseg_nmi (final, rings);
  say ('  %-16s normalised mutual information with the rings: %.4f\n', 'agreement', score);

  t = tic;
  clusterFile = fullfile (opt.outdir, 'clusters.png');
  [from, to] = find (triu (cluInfo.graph, 1));
  scatterFile = fullfile (opt.outdir, 'scatter.png');
  [pic, scatter] = draw_clusters (X, cluInfo.initial, final, from, to);
  imwrite (pic, clusterFile);
  imwrite (im2uint8_ (scatter), scatterFile);
  times.clustersPicture = toc (t);
  say ('  %-16s %s%s\n', 'picture', clusterFile, stage_time (times.clustersPicture));

  times.total = toc (started);
  say ('\nTotal %.2f s. Pictures: %s, %s\n', times.total, segFile, clusterFile);

  r = struct ('times', times, 'segments', segs, 'segmentsNmi', segNmi, ...
              'clusters', final, 'nmi', score, ...
              'files', struct ('segments', segFile, 'clusters', clusterFile, ...
                               'overlay', overlayFile, 'scatter', scatterFile));
end

function times = copy_times (times, from, names)
  for i = 1:numel (names)
    if isfield (from, names{i})
      times.(names{i}) = from.(names{i});
    end
  end
end

% ---- Options ---------------------------------------------------------------
% Every option is checked here, before any work: the output folder too (made
% when missing, and written to once), so that a run never fails at its end.
function opt = parse_options (args)
  % name, default, check: the synthetic image and the rings stay at sizes a
  % demo runs in seconds to a minute.
  table = {'outdir', fullfile(tempdir, 'linkseg_demo'), {'text'}, ''
           'image', '', {'text'}, ''
           'imageSize', 128, {{'whole', 8}, {'atMost', 512}}, ''
           'segments', [], {{'whole', 2}, {'atMost', 1000}}, ''
           'points', 3000, {{'whole', 30}, {'atMost', 50000}}, ''
           'quiet', false, {'flag'}, ''
           'maxPixels', [], {{'whole', 16}, {'atMost', 1e9}}, ''
           'scale', [], {'number', 0}, ''
           'areaWeight', [], {'number', 0}, ''};
  opt = linkseg_options ('linkseg_demo', table, args);
  % A user's photograph shows structure at 12 segments with areaWeight 0.5
  % (its large parts kept apart); the synthetic image has 5 regions.
  photo = ~isempty (opt.image);
  if isempty (opt.segments)
    opt.segments = 5 + 7 * photo;
  end
  if isempty (opt.areaWeight) && photo
    opt.areaWeight = 0.5;
  end
  if isempty (opt.outdir)
    opt.outdir = pwd;
  end
  writable_folder (opt.outdir);
end

% The folder exists (made when missing) and takes a file.
function writable_folder (d)
  if ~exist (d, 'dir')
    [made, ~] = mkdir (d);
    if ~made
      error ('linkseg:linkseg_demo:badOption', 'linkseg_demo: cannot create %s', d);
    end
  end
  probe = [tempname(d) '.png'];
  fid = fopen (probe, 'w');
  if fid < 0
    error ('linkseg:linkseg_demo:notWritable', 'linkseg_demo: cannot write into %s', d);
  end
  fclose (fid);
  delete (probe);
end



% ---- Image workflow helpers ------------------------------------------------
% The image to segment, as doubles in [0, 1] (rows x columns x 1 or 3), and
% the region of every pixel when the demo drew the image itself.
function [img, truth, what] = demo_image (opt)
  if isempty (opt.image)
    [img, truth] = synthetic_image (opt.imageSize);
    what = 'synthetic image';
    return;
  end
  truth = [];
  try
    [raw, map] = imread (opt.image);
  catch err
    error ('linkseg:linkseg_demo:badImage', 'linkseg_demo: cannot read the image %s: %s', ...
           opt.image, err.message);
  end
  if size (raw, 3) == 2 || size (raw, 3) == 4       % grey with alpha, or RGBA
    raw = raw(:, :, 1:(1 + 2 * (size (raw, 3) > 3)));
  end
  if ~isempty (map)
    img = from_palette (raw, map, opt.image);
  else
    try
      img = min (max (image_values (raw, 'linkseg_demo'), 0), 1);
    catch err
      error ('linkseg:linkseg_demo:badImage', 'linkseg_demo: cannot read the image %s: %s', ...
             opt.image, regexprep (err.message, '^linkseg_demo: ', ''));
    end
  end
  [h, w, ~] = size (img);
  limit = opt.maxPixels;
  if isempty (limit)
    limit = pixel_limit ();
  end
  if h * w > limit
    img = shrink (img, limit);
    warning ('linkseg:linkseg_demo:imageReduced', ...
             'linkseg_demo: %s has %d x %d pixels; it is reduced to %d x %d (at most %d pixels)', ...
             opt.image, h, w, size (img, 1), size (img, 2), limit);
  end
  [~, name, ext] = fileparts (opt.image);
  what = [name ext];
end

% The colours of an indexed image: integer indices count from 0, floating
% ones from 1. Octave's imread gives a 2-bit PNG (3 or 4 colours) as a
% logical array, its indices lost; that, and an index beyond the palette, is
% refused.
function img = from_palette (raw, map, file)
  if islogical (raw) && size (map, 1) > 2
    error ('linkseg:linkseg_demo:badImage', ['linkseg_demo: cannot read the image %s: Octave reads its ' ...
           '%d-colour palette as two values; save it as RGB or grey'], file, size (map, 1));
  end
  if isinteger (raw) || islogical (raw)
    idx = double (raw) + 1;
  else
    idx = double (raw);
  end
  if size (raw, 3) ~= 1 || any (idx(:) < 1 | idx(:) > size (map, 1) | idx(:) ~= fix (idx(:)))
    error ('linkseg:linkseg_demo:badImage', ['linkseg_demo: cannot read the image %s: its indices ' ...
           'do not fit its palette of %d colours'], file, size (map, 1));
  end
  img = reshape (map(idx, :), [size(raw, 1), size(raw, 2), 3]);
end

% How many pixels linkseg_segment can take here: it needs about 200 bytes a
% pixel with its defaults (the blurred channels, the grid links and their
% order, the regions; peak resident memory measured at 85-122 MB a megapixel,
% rounded up for the demo's own pictures), and the demo allows itself half of
% the memory this process can still take (available_memory; where nothing
% says, 4 GB is assumed).
function n = pixel_limit ()
  available = available_memory ();
  if isinf (available)
    available = 4 * 2^30;
  end
  n = max (16, floor (available / 2 / 200));
end

% Block averages, so that the image has at most cap pixels: blocks of f-by-f
% pixels for the smallest whole f that brings it within cap, where a side
% keeps at least 2 pixels (a side that would drop below 2 takes the largest
% factor that keeps 2).
function img = shrink (img, cap)
  [h, w, c] = size (img);
  f = 1;
  fr = 1; fc = 1;
  while floor (h / fr) * floor (w / fc) > cap
    f = f + 1;
    fr = max (1, min (f, floor (h / 2)));
    fc = max (1, min (f, floor (w / 2)));
  end
  h2 = floor (h / fr); w2 = floor (w / fc);
  img = img(1:h2*fr, 1:w2*fc, :);
  out = zeros (h2, w2, c);
  for ch = 1:c
    a = reshape (img(:, :, ch), fr, h2, fc, w2);
    out(:, :, ch) = reshape (sum (sum (a, 1), 3), h2, w2) / (fr * fc);
  end
  img = out;
end

% Four smooth shapes on a shaded background, lightly blurred, with a little
% noise: five regions in all.
function [img, truth] = synthetic_image (side)
  [u, v] = meshgrid (((1:side) - 0.5) / side);      % u: across, v: down
  truth = ones (side);
  img = 0.42 + 0.16 * v;                            % background, shaded top to bottom
  disc = (u - 0.30) .^ 2 + (v - 0.30) .^ 2 < 0.19 ^ 2;
  square = ((u - 0.73) / 0.16) .^ 4 + ((v - 0.29) / 0.17) .^ 4 < 1;
  a = (u - 0.28) * cos (0.6) + (v - 0.73) * sin (0.6);
  b = (v - 0.73) * cos (0.6) - (u - 0.28) * sin (0.6);
  tilted = (a / 0.20) .^ 2 + (b / 0.10) .^ 2 < 1;
  oval = ((u - 0.73) / 0.17) .^ 2 + ((v - 0.74) / 0.12) .^ 2 < 1;
  shapes = {disc, square, tilted, oval};
  values = [0.92, 0.05, 0.95, 0.08];
  for s = 1:numel (shapes)
    img(shapes{s}) = values(s);
    truth(shapes{s}) = s + 1;
  end
  img = blur (img);
  old = rng ();
  rng (7);
  img = min (max (img + 0.03 * randn (side), 0), 1);
  rng (old);
end


% Three panels: the image, the segments in colour, the image with the
% boundaries between segments drawn.
function [pic, outlined] = draw_segments (img, segs)
  [nr, nc] = size (segs);
  s = max (1, ceil (300 / max (nr, nc)));
  up = @(a) kron (a, ones (s));
  if size (img, 3) == 1
    img = repmat (img, [1 1 3]);
  end
  base = zeros (nr * s, nc * s, 3);
  for ch = 1:3
    base(:, :, ch) = up (img(:, :, ch));
  end
  L = up (segs);
  pal = palette (max (segs(:)));
  coloured = reshape (pal(L(:), :), [size(L), 3]);
  edge = false (size (L));
  edge(:, 1:end-1) = L(:, 1:end-1) ~= L(:, 2:end);
  edge(1:end-1, :) = edge(1:end-1, :) | L(1:end-1, :) ~= L(2:end, :);
  edge(:, 2:end) = edge(:, 2:end) | edge(:, 1:end-1);   % two pixels wide
  edge(2:end, :) = edge(2:end, :) | edge(1:end-1, :);
  outlined = base;
  red = [1.0 0.1 0.1];
  for ch = 1:3
    plane = outlined(:, :, ch);
    plane(edge) = red(ch);
    outlined(:, :, ch) = plane;
  end
  pic = side_by_side ({base, coloured, outlined});
end

% An image in [0, 1] as uint8, the size of the pictures in doc/.
function out = im2uint8_ (img)
  out = uint8 (round (255 * min (max (img, 0), 1)));
end

% ---- Graph workflow helpers ------------------------------------------------
% Points on concentric rings, as many per ring as its length asks for, with a
% little radial noise; rings(i) is the ring of point i.
function [X, rings] = demo_rings (count, radii)
  share = radii / sum (radii);
  per = floor (count * share);
  per(end) = count - sum (per(1:end-1));
  old = rng ();
  rng (11);
  X = zeros (count, 2);
  rings = zeros (1, count);
  at = 0;
  for g = 1:numel (radii)
    angle = 2 * pi * rand (per(g), 1);
    rho = radii(g) + 0.12 * randn (per(g), 1);
    X(at+1:at+per(g), :) = [rho .* cos(angle), rho .* sin(angle)];
    rings(at+1:at+per(g)) = g;
    at = at + per(g);
  end
  rng (old);
end

% Two panels: the kNN graph with the initial clusters, and the final clusters.
function [pic, right] = draw_clusters (X, initial, final, from, to)
  side = 420;
  lo = min (X, [], 1); hi = max (X, [], 1);
  span = max (hi - lo);
  margin = 12;
  px = @(P) 1 + margin + round ((side - 1 - 2 * margin) * bsxfun (@minus, P, lo) / span);
  P = px (X);                                         % column 1: across, column 2: up
  left = ones (side, side, 3);
  steps = linspace (0, 1, 12);
  for t = steps
    Q = round ((1 - t) * P(from, :) + t * P(to, :));
    left = paint (left, Q, 0, [0.80 0.80 0.80]);
  end
  count = max (initial);
  pal = hues (count, 0.65, 0.85);
  left = paint (left, P, 2, pal(initial, :));
  pal = palette (max (final));
  right = paint (ones (side, side, 3), P, 2, pal(final, :));
  pic = side_by_side ({frame(left), frame(right)});
end

% Discs of the given radius at pixel positions P (across, up), one colour per
% row of colours (or one colour for all).
function img = paint (img, P, radius, colours)
  [h, w, ~] = size (img);
  if size (colours, 1) == 1
    colours = repmat (colours, size (P, 1), 1);
  end
  for dx = -radius:radius
    for dy = -radius:radius
      if dx ^ 2 + dy ^ 2 > radius ^ 2 + radius
        continue;
      end
      c = P(:, 1) + dx;
      r = h + 1 - (P(:, 2) + dy);
      ok = c >= 1 & c <= w & r >= 1 & r <= h;
      idx = sub2ind ([h w], r(ok), c(ok));
      for ch = 1:3
        plane = img(:, :, ch);
        plane(idx) = colours(ok, ch);
        img(:, :, ch) = plane;
      end
    end
  end
end

function img = frame (img)
  grey = 0.55;
  img([1 end], :, :) = grey;
  img(:, [1 end], :) = grey;
end

function pic = side_by_side (panels)
  gap = 10;
  h = size (panels{1}, 1);
  pic = ones (h, gap, 3);
  for i = 1:numel (panels)
    pic = [pic, panels{i}, ones(h, gap, 3)]; %#ok<AGROW>
  end
  pic = [ones(gap, size (pic, 2), 3); pic; ones(gap, size (pic, 2), 3)];
end

% Distinct colours for a few clusters; more than ten cycle through hues.
function pal = palette (count)
  base = [0.12 0.47 0.71; 1.00 0.50 0.05; 0.17 0.63 0.17; 0.84 0.15 0.16; 0.58 0.40 0.74;
          0.55 0.34 0.29; 0.89 0.47 0.76; 0.50 0.50 0.50; 0.74 0.74 0.13; 0.09 0.75 0.81];
  if count <= size (base, 1)
    pal = base(1:max (count, 1), :);
  else
    pal = hues (count, 0.7, 0.9);
  end
end

% count colours of the given saturation and value, hues a golden angle apart.
function pal = hues (count, saturation, value)
  h = mod ((0:count-1)' * 0.618034, 1);
  pal = hsv2rgb ([h, saturation * ones(count, 1), value * ones(count, 1)]);
end

%!demo
%! % both workflows on synthetic data; the pictures go under tempdir
%! r = linkseg_demo ();
%! fprintf ('NMI: rings %.3f, drawn regions %.3f\n', r.nmi, r.segmentsNmi);

%!error <linkseg_demo: options come as name, value pairs> linkseg_demo ('quiet')
%!error id=linkseg:linkseg_demo:unknownOption linkseg_demo ('colour', 1)
%!error <linkseg_demo: quiet must be true or false> linkseg_demo ('quiet', NaN)
%!error <linkseg_demo: points must be at most 50000> linkseg_demo ('points', 1e7)
%!error <linkseg_demo: points must be a whole number of at least 30> linkseg_demo ('points', 2)
