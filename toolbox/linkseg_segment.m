%LINKSEG_SEGMENT  Segment an image into K regions that follow its edges.
%
%   [SEGMENTS, INFO] = linkseg_segment(IMG, K) segments IMG, at its own
%   resolution, into K segments.
%   [SEGMENTS, INFO] = linkseg_segment(IMG, K, NAME, VALUE, ...) sets options.
%   SEGMENTS = linkseg_segment(INFO, K) cuts the same image again into K
%   segments from the INFO of an earlier call, without recomputing anything
%   (method 'regions'; K up to INFO.regionCount). INFO is checked first; of
%   the options a re-cut takes 'verbose' only.
%
%   Method 'regions' (the default), its steps timed in INFO.times:
%     reduce      with 'reduce' F > 1 only: the image is averaged over F-by-F
%                 blocks (the last ones at the border smaller), and the
%                 segments are enlarged to full size at the end (enlarge).
%     blur        every channel is blurred (5-by-5 binomial, the border pixels
%                 repeated outwards; a flipped or transposed image gives the
%                 flipped or transposed blur, bit for bit). A link of the pixel grid (each pixel with
%                 the one below and the one to its right) weighs the mean
%                 edge magnitude of its two pixels: the length of the
%                 gradient of the blurred image, root mean square over the
%                 channels, so an edge between two colours of equal
%                 brightness counts fully, and a grey image given as RGB
%                 segments as the grey image.
%     regiontree  a first pass joins pixels into regions along the lightest
%                 links (a minimum spanning forest: a link joins two regions
%                 while its weight is at most each region's heaviest inner
%                 link plus 'scale' / its size; then every region smaller
%                 than 'minSize' joins a neighbour across its lightest
%                 link). Neighbouring regions are then merged by what they
%                 hold and by the boundary between them, the cheapest pair
%                 first, until K remain. The cost grows with how much the
%                 two regions' mean colours differ across an edge, how much
%                 their textures differ (their mean oriented gradient
%                 energy, one and three pixels out), and how much stronger
%                 their shared boundary is than their insides, and it is
%                 weighted by |A||B|/(|A|+|B|) of their sizes: small regions
%                 join first, and the K segments go to the image's main
%                 parts (a shaded background or a textured area becomes one
%                 segment; an object stays apart by its outline or its
%                 colour). With 'areaWeight' W above 0 every cost is further
%                 multiplied by 1 + W*log(1 + 1024*s/(NR*NC)), s the smaller
%                 region's pixels. The segments of a flipped or transposed
%                 image are the flipped or transposed segments (unless K
%                 falls among merges of exactly equal cost, as on a
%                 mirror-symmetric drawing). See regiontree.
%
%   Method 'spectral' (the toolkit's pixel-graph pipeline): gridlinks lists
%   every pixel's neighbours within 'radius' rows and columns (or a sample of
%   'sample'); edgecrossweight weighs each pair exp(-B^2/(8 sigma^2)) by the
%   strongest edge B its segment crosses (edge magnitude the length of the
%   colour gradient of the blurred image, edge phase the sign of the
%   Laplacian of its grey values); dropsmall keeps the
%   weights above 'threshold'; sidescale gives D^-1/2 W D^-1/2; eigs finds
%   the leading eigenvectors with mirrormatvec as the operator (over grids of
%   2-by-2 blocks first above 5000 pixels, refined with 'smoothing' block
%   steps), and k-means on their normalised rows (5 seeded restarts) gives
%   the segments. It needs about 50 bytes per pixel pair (radius 5: about
%   6 GB per megapixel) and prefers segments of balanced size.
%
%   Inputs
%     IMG  NR-by-NC grey or NR-by-NC-by-3 RGB image, uint8, uint16, single,
%          double or logical, at least 2 rows and 2 columns, no NaN or Inf,
%          values within -1e149 ... 1e149. Its range is read as
%          linkseg_overlay reads it: integers are scaled by their largest
%          value; single or double values within 0 ... 1 are taken as they
%          are, values within 0 ... 255 (some above 1) as 8-bit values and
%          within 0 ... 65535 (some above 255) as 16-bit values, each scaled
%          into 0 ... 1 as the integer image would be; any other range as it
%          is.
%     K    the number of segments, a whole number, 2 <= K <= NR*NC/4.
%
%   Options (name, value pairs or structs of options, names in any case, a
%   unique prefix accepted). make quality-segment measures the defaults; the
%   README quotes its figures. The merge cost's constants were chosen there:
%   on drawn images with objects, texture mosaics of scikit-image's textures
%   (and their JPEG copies) and photographs at K = 8, 12 and 25, beside
%   felzenszwalb, slic and OpenCV's graph segmentation.
%     'method'        'regions' (default) or 'spectral'.
%     'scale'         how readily the first pass joins pixels, a number of at
%                     least 0 (default 0.02; larger: fewer, larger regions).
%     'minSize'       the smallest first-pass region in pixels, a whole
%                     number of at least 1 (default 30); a region of fewer
%                     pixels can come out only when K needs it.
%     'areaWeight'    how much further a merge's cost grows with the size of
%                     the smaller region, a number within 0 ... 1e6 (default
%                     0: the merge cost's own size weighting alone). Larger:
%                     small regions join still earlier.
%     'reduce'        a whole number F of at least 1 (default 1): segment the
%                     image averaged over F-by-F blocks; memory and time fall
%                     by about F^2, the segments follow edges to F pixels.
%                     'scale' and 'minSize' still count full-size pixels.
%     'memoryLimit'   bytes the call may take (default: the memory the
%                     system has available, from /proc/meminfo; Inf where
%                     that cannot be read). A call that needs more is refused
%                     before its first large allocation.
%     'verbose'       true: print every stage with its time (default false).
%   Method 'spectral' only:
%     'radius'        neighbourhood radius of gridlinks, a whole number of at
%                     least 1 or a pair [rows columns] (default 5).
%     'sample'        the sampling fraction of gridlinks, 0 < F <= 1
%                     (default 1: every neighbour; below 1 gridlinks draws
%                     the sample from a generator seeded by the clock).
%     'sigma'         the edge scale of edgecrossweight, a number of at least
%                     1e-150 (default: the largest edge magnitude / 6, or 1
%                     for a flat image).
%     'threshold'     weights up to it are dropped, 0 <= T < 1 (default 1e-2).
%     'eigenvectors'  how many leading eigenvectors (default K, at least 2
%                     and fewer than the pixels).
%     'smoothing'     block steps with mirrormatvec on every grid level above
%                     the coarsest (default 2).
%
%   Outputs
%     SEGMENTS  NR-by-NC double, segment numbers 1 ... K, numbered in the
%               order they first appear in column-major order; always K
%               segments, or an error.
%     INFO      struct. Method 'regions': method, scale, minSize, areaWeight, reduce,
%               regionCount (the first-pass regions R), regions (their
%               labels 1 ... R on the grid segmented), merges ((R-1)-by-3
%               [a b cost]: row m joins tree nodes a and b, the regions
%               being nodes 1 ... R, into node R+m), size ([NR NC]),
%               memory (bytes estimated), times (seconds: reduce, blur,
%               regiontree, enlarge, total). Method 'spectral': method,
%               sigma, pairs, kept, eigenvalues, levels,
%               operatorApplications, memory, times (gridlinks, edges,
%               edgecrossweight, dropsmall, sidescale, eigs, kmeans, total).
%
%   Memory (method 'regions'): the refusal assumes at most 115 bytes per
%   pixel of a grey image, 145 of an RGB one; time and memory grow about
%   in proportion to the pixels, and fall by about F^2 with 'reduce', F.
%   The result is deterministic, and no global random state is changed
%   (method 'spectral' with 'sample' below 1 excepted).
%
%   Errors (identifiers linkseg:linkseg_segment:<reason>)
%     wrongInputCount "linkseg_segment: two inputs are needed: img and K"
%     tooManyOutputs  "linkseg_segment: too many outputs: at most SEGMENTS and INFO"
%     badImage        "linkseg_segment: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, uint16, single, double or logical"
%     tooSmall        "linkseg_segment: img must have at least 2 rows and 2 columns"
%     notFinite       "linkseg_segment: img holds NaN at row <r>, column <c>"
%                     (likewise Inf; the first such pixel in column-major order)
%     outOfRange      "linkseg_segment: img holds <v> at row <r>, column <c>; its values must lie within -1e149 ... 1e149"
%                     (the first such pixel: larger values overflow the
%                     squared differences of the edge weights)
%     badK            "linkseg_segment: K must be a whole number of at least 2"
%     tooManySegments "linkseg_segment: <K> segments are too many for <n> pixels (at most <n/4>)"
%     tooManySegments "linkseg_segment: <K> segments are too many for the <b> blocks of 'reduce', <F> (at most <b/4>)"
%     tooManySegments "linkseg_segment: <K> segments are too many for the <R> regions of info"
%                     (or "the 1 region of info")
%     badInfo         "linkseg_segment: info must be the second output of linkseg_segment with method 'regions'"
%                     (with its fault in parentheses where info has the
%                     fields but not their sizes or node numbers, for
%                     example "(merges joins node 7 more than once)")
%     badOption       "linkseg_segment: options come as name, value pairs"
%     unknownOption   "linkseg_segment: unknown option '<name>'; the options are: <method, scale, ...>"
%     unknownOption   "linkseg_segment: option '<name>' is ambiguous: <a, b>"
%     badOption       "linkseg_segment: method must be 'regions' or 'spectral'"
%     badOption       "linkseg_segment: scale must be a number of at least 0"
%     badOption       "linkseg_segment: minSize must be a whole number of at least 1"
%     badOption       "linkseg_segment: areaWeight must be a number within 0 ... 1e6"
%     badOption       "linkseg_segment: reduce must be a whole number within 1 ... <min(NR, NC)/2>"
%     badOption       "linkseg_segment: memoryLimit must be a positive number of bytes"
%     badOption       "linkseg_segment: verbose must be true or false"
%     badOption       "linkseg_segment: <name> does not apply to a re-cut from info"
%     badOption       "linkseg_segment: <name> is an option of method 'spectral'"
%                     (radius, sample, sigma, threshold, eigenvectors or
%                     smoothing given with method 'regions')
%     badOption       "linkseg_segment: radius must be a whole number of at least 1, or two"
%     badOption       "linkseg_segment: sample must be a number in (0, 1]"
%     badOption       "linkseg_segment: sigma must be a number within 1e-150 ... Inf"
%     badOption       "linkseg_segment: threshold must be a number in [0, 1)"
%     badOption       "linkseg_segment: eigenvectors must be a whole number within 2 ... <n-1>"
%     badOption       "linkseg_segment: smoothing must be a whole number within 0 ... 100"
%     tooLarge        "linkseg_segment: this call needs about <x> GB, more than the <y> GB it may take (memoryLimit); <what lowers it>"
%                     (method 'regions': "'reduce', <F> needs about <z> GB",
%                     the least F the call can be given that fits, or
%                     "nothing fits: the least, 'reduce', <F>, needs about
%                     <z> GB"; method 'spectral': "a smaller 'radius' or
%                     'sample'", and method 'regions' where it fits)
%     notSeparable    "linkseg_segment: the spectral embedding gives <m> distinct segments, not <K> (<why>); method 'regions' always gives K"
%                     (or "1 distinct segment")
%   Errors of the modules come through unchanged.
%
%   Example:
%     img = zeros(24, 32); img(:, 11:20) = 0.3; img(:, 21:end) = 1;
%     [segments, info] = linkseg_segment(img, 3);
%     segments(1, [1 15 32])                 % 1 2 3
%     two = linkseg_segment(info, 2);        % cut again, nothing recomputed
%     two(1, [1 15 32])                      % 1 1 2: the weaker step joined
%
%   See also linkseg_overlay, regiontree, linkseg_cluster, gridlinks,
%   edgecrossweight, mirrormatvec.

% SPDX-License-Identifier: BSD-3-Clause

function [segments, varargout] = linkseg_segment (img, K, varargin)
  started = tic;
  % Declared as varargout so that a third output reaches this check (Octave
  % would refuse it with its own message before the body runs).
  if nargout > 2
    error ('linkseg:linkseg_segment:tooManyOutputs', 'linkseg_segment: too many outputs: at most SEGMENTS and INFO');
  end
  if nargin < 2
    error ('linkseg:linkseg_segment:wrongInputCount', 'linkseg_segment: two inputs are needed: img and K');
  end
  if ~(isnumeric (K) && isscalar (K) && isreal (K) && K == fix (K) && K >= 2)
    error ('linkseg:linkseg_segment:badK', 'linkseg_segment: K must be a whole number of at least 2');
  end
  K = double (K);
  if isstruct (img)
    [segments, varargout{1:nargout-1}] = segment_recut (img, K, varargin, started);
    return;
  end
  range = segment_check_image (img);
  if range ~= 1
    img = double (img) / range;    % a floating image of 8- or 16-bit values, read as its integer image is
  end
  nr = size (img, 1);
  nc = size (img, 2);
  npix = nr * nc;
  if K * 4 > npix
    error ('linkseg:linkseg_segment:tooManySegments', ...
           'linkseg_segment: %d segments are too many for %d pixels (at most %d)', K, npix, floor (npix / 4));
  end
  opt = segment_options (varargin, K, [nr nc]);
  opt.channels = size (img, 3);
  blocks = ceil (nr / opt.reduce) * ceil (nc / opt.reduce);
  if strcmp (opt.method, 'regions') && K * 4 > blocks
    error ('linkseg:linkseg_segment:tooManySegments', ...
           'linkseg_segment: %d segments are too many for the %d blocks of ''reduce'', %d (at most %d)', ...
           K, blocks, opt.reduce, floor (blocks / 4));
  end
  say = @(varargin) say_if (opt.verbose, varargin{:});
  say ('linkseg_segment: %d x %d pixels, %d segments, method %s\n', nr, nc, K, opt.method);
  need = segment_memory (nr, nc, size (img, 3), K, opt);

  % The stages of the method, in toolbox/private/.
  if strcmp (opt.method, 'regions')
    [segments, info] = segment_regions (img, K, opt, say);
  else
    [segments, info] = segment_spectral (img, K, opt, say);
  end
  info.memory = need;
  info.times.total = toc (started);
  say ('  %-16s%s\n', 'total', stage_time (info.times.total));
  varargout(1:nargout-1) = {info};
end

% Tests: run them with `test linkseg_segment` in Octave; `demo linkseg_segment`
% shows the segments.
%!test
%! % the example of the help
%! img = zeros(24, 32); img(:, 11:20) = 0.3; img(:, 21:end) = 1;
%! [segments, info] = linkseg_segment(img, 3);
%! assert (segments(1, [1 15 32]), [1 2 3]);                 % 1 2 3
%! two = linkseg_segment(info, 2);        % cut again, nothing recomputed
%! assert (two(1, [1 15 32]), [1 1 2]);                      % 1 1 2: the weaker step joined
%! assert (segments, repmat ([1 1 1 1 1 1 1 1 1 1 2 2 2 2 2 2 2 2 2 2 3 3 3 3 3 3 3 3 3 3 3 3], 24, 1));
%! assert (linkseg_segment (uint8 (255 * img), 3), segments);
%! assert (linkseg_segment (info, 3), segments);
%!test
%! % doubles of an 8-bit or a 16-bit image give the integer image's segments
%! img = zeros (24, 32); img(:, 11:20) = 0.3; img(:, 21:end) = 1; img(5:9, 3:7) = 0.6;
%! u8 = uint8 (255 * img);
%! u16 = uint16 (65535 * img);
%! assert (linkseg_segment (double (u8), 4), linkseg_segment (u8, 4));
%! assert (linkseg_segment (single (u8), 4), linkseg_segment (u8, 4));
%! assert (linkseg_segment (double (u16), 4), linkseg_segment (u16, 4));
%! % values beyond 0 ... 65535 are taken as they are
%! [~, info] = linkseg_segment (1e5 * img, 4);
%! assert (info.regionCount >= 4);
%!test
%! % a square inside the left half: all but the four corner pixels, which the
%! % blur rounds off, on its side
%! img = zeros(24, 32); img(:, 17:end) = 1; img(5:12, 4:11) = 0.5;
%! truth = ones (24, 32); truth(:, 17:end) = 3; truth(5:12, 4:11) = 2;
%! [r, c] = find (linkseg_segment (img, 3) ~= truth);
%! assert (all (ismember ([r c], [5 4; 12 4; 5 11; 12 11], 'rows')));
%!test
%! % red and green of equal brightness are told apart by the colour edges
%! rgb = zeros (20, 30, 3); rgb(:, 1:15, 1) = 0.5; rgb(:, 16:end, 2) = 0.5 * 0.299 / 0.587;
%! assert (linkseg_segment (rgb, 2), [ones(20, 15), 2 * ones(20, 15)]);
%!error <two inputs are needed> linkseg_segment (ones (8))
%!error id=linkseg:linkseg_segment:tooSmall linkseg_segment (ones (1, 40), 2)
%!error id=linkseg:linkseg_segment:notFinite linkseg_segment ([1 NaN; 0 1; 1 1; 0 0], 2)
%!error id=linkseg:linkseg_segment:badK linkseg_segment (ones (8), 1)
%!error id=linkseg:linkseg_segment:tooManySegments linkseg_segment (ones (4, 5), 6)
%!error id=linkseg:linkseg_segment:badImage linkseg_segment (int8 (ones (8)), 2)
%!error id=linkseg:linkseg_segment:unknownOption linkseg_segment (ones (8), 2, 'bogus', 1)
%!error id=linkseg:linkseg_segment:badOption linkseg_segment (ones (8), 2, 'radius', 2)
%!error id=linkseg:linkseg_segment:tooLarge linkseg_segment (ones (64), 2, 'memoryLimit', 1e5)

%!demo
%! % Twelve discs and squares on a shaded, noisy background, cut into 13
%! % segments: every object comes out as its own segment.
%! [u, v] = meshgrid (1:240, 1:180);
%! img = 0.35 + 0.3 * u / 240;
%! centres = [40 40; 110 35; 190 45; 50 110; 120 100; 200 120; 70 160; 150 155; 215 170; 25 75; 165 80; 95 130];
%! for k = 1:size (centres, 1)
%!   if mod (k, 2)
%!     inside = (u - centres(k, 1)) .^ 2 + (v - centres(k, 2)) .^ 2 < 15 ^ 2;
%!   else
%!     inside = abs (u - centres(k, 1)) < 12 & abs (v - centres(k, 2)) < 12;
%!   end
%!   img(inside) = img(inside) + 0.25 * (-1) ^ k;
%! end
%! randn ('seed', 7);
%! img = img + 0.03 * randn (size (img));
%! [segments, info] = linkseg_segment (img, 13);
%! outlined = linkseg_overlay (img, segments);
%! pal = hsv (max (segments(:)));
%! coloured = reshape (pal(segments, :), [size(segments), 3]);
%! right = sprintf ('the %d segments, one colour each (from %d first-pass regions)', max (segments(:)), info.regionCount);
%! if isempty (available_graphics_toolkits ())
%!   file = fullfile (tempdir, 'linkseg_segment_demo_1.png');
%!   imwrite ([outlined, coloured], file);
%!   printf ('No graphics toolkit: the picture is in %s\n(left: the 13 segments outlined; right: %s)\n', file, right);
%! else
%!   subplot (1, 2, 1); imshow (outlined); title ('the 13 segments outlined');
%!   subplot (1, 2, 2); imshow (coloured); title (right);
%! end

%!demo
%! % Colour: a square, a disc and a bar of about the brightness of a shaded
%! % background, told apart by their hue; cut into 4 segments, then again
%! % into 2 and 3 from the same info, without recomputing.
%! [u, v] = meshgrid (1:200, 1:150);
%! img = cat (3, 0.3 + 0.3 * u / 200, 0.45 * ones (150, 200), 0.6 - 0.2 * u / 200);
%! square = abs (u - 50) < 25 & abs (v - 60) < 25;
%! disc = (u - 140) .^ 2 + (v - 55) .^ 2 < 28 ^ 2;
%! bar = abs (v - 125) < 4 & u > 30 & u < 170;
%! colours = {square, [0.7 0.35 0.3]; disc, [0.3 0.6 0.3]; bar, [0.35 0.35 0.8]};
%! for k = 1:size (colours, 1)
%!   for c = 1:3
%!     layer = img(:, :, c); layer(colours{k, 1}) = colours{k, 2}(c); img(:, :, c) = layer;
%!   end
%! end
%! [s4, info] = linkseg_segment (img, 4);
%! panels = {linkseg_overlay(img, s4), linkseg_overlay(img, linkseg_segment (info, 3), 'colour', [1 0 0]), ...
%!           linkseg_overlay(img, linkseg_segment (info, 2), 'width', 2)};
%! titles = {'K = 4', 'K = 3, cut again', 'K = 2, cut again'};
%! if isempty (available_graphics_toolkits ())
%!   file = fullfile (tempdir, 'linkseg_segment_demo_2.png');
%!   imwrite ([panels{:}], file);
%!   printf ('No graphics toolkit: the picture is in %s\n(from the left: %s)\n', file, strjoin (titles, '; '));
%! else
%!   for k = 1:3
%!     subplot (1, 3, k); imshow (panels{k}); title (titles{k});
%!   end
%! end
