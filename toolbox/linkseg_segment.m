%LINKSEG_SEGMENT  Segment an image into K regions that follow its edges.
%
%   [SEGMENTS, INFO] = linkseg_segment(IMG, K) segments IMG, at its own
%   resolution, into K segments.
%   [SEGMENTS, INFO] = linkseg_segment(IMG, K, NAME, VALUE, ...) sets options.
%   SEGMENTS = linkseg_segment(INFO, K) cuts the same image again into K
%   segments from the INFO of an earlier call, without recomputing anything
%   (method 'regions'; K up to INFO.regionCount).
%
%   Method 'regions' (the default), its steps timed in INFO.times:
%     reduce      with 'reduce' F > 1 only: the image is averaged over F-by-F
%                 blocks (the last ones at the border smaller), and the
%                 segments are enlarged to full size at the end (enlarge).
%     blur        every channel is blurred (5-by-5 binomial, the border pixels
%                 repeated outwards). A link of the pixel grid (each pixel with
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
%                 than 'minSize' joins its neighbour across its lightest
%                 link). Neighbouring regions are then merged, the pair whose
%                 shared boundary has the lowest mean link weight first (or,
%                 where less, 0.3 times the distance between their mean
%                 colours), until K remain. A seam through a flat region
%                 costs little more than the noise, an object's outline its
%                 contrast, so objects stay apart until only K segments are
%                 left. With 'areaWeight' W above 0 every cost is multiplied
%                 by 1 + W*log(1 + 1024*s/(NR*NC)), s the smaller region's
%                 pixels: small regions then join before large parts whose
%                 boundary is not much stronger. See regiontree.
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
%          double or logical (integers are scaled by their largest value),
%          at least 2 rows and 2 columns, no NaN or Inf.
%     K    the number of segments, a whole number, 2 <= K <= NR*NC/4.
%
%   Options (name, value pairs or structs of options, names in any case, a
%   unique prefix accepted). The defaults of 'scale' and 'minSize' were
%   chosen on make quality-segment: drawn images of 5 to 40 objects 10 to 60
%   pixels across on shaded backgrounds (noise up to a quarter of the object
%   contrast, touching and low-contrast objects among them), nine drawn
%   images of 5 to 8 regions (noise, shading, a thin bar, a textured region)
%   and photographs (coins, cameraman, coffee cup, astronaut, cat), beside
%   felzenszwalb and slic. Of scale 0.01, 0.02, 0.05 and minSize 15, 30, 60
%   all found the 126 objects at K = objects + 1; 0.02 and 30 gave a mean
%   NMI of 0.95 on the nine drawn images (0.91 to 0.96 for the others; 0.01
%   as good, but slower).
%     'method'        'regions' (default) or 'spectral'.
%     'scale'         how readily the first pass joins pixels, a number of at
%                     least 0 (default 0.02; larger: fewer, larger regions).
%     'minSize'       the smallest first-pass region in pixels, a whole
%                     number of at least 1 (default 30); a region of fewer
%                     pixels can come out only when K needs it.
%     'areaWeight'    how much a merge's cost grows with the size of the
%                     smaller region, a number of at least 0 (default 0:
%                     the boundary alone). On photographs at small K,
%                     0.25 to 1 keeps the large parts apart (make
%                     quality-segment, K = 12: the largest segment of the
%                     astronaut falls from 93% of the pixels to 34%, of
%                     the cameraman from 56% to 31%, with 0.5), where 0
%                     spends K on small high-contrast details (coffee cup
%                     83% to 44%, cat 94% to 42%). On drawn images with
%                     strongly shaded backgrounds it splits the background
%                     before a low-contrast object is found (mean NMI of
%                     the nine drawn images 0.90 against 0.95; the 126
%                     objects are all found either way), so it is not the
%                     default.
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
%   Speed and memory (method 'regions', one core, make quality-segment): a
%   512-by-512 image takes about 0.15 s, 4096-by-4096 about 12 s; the call's
%   peak memory grows by about 90 MB per megapixel (at most 115 bytes per
%   pixel of a grey image, 145 of an RGB one, is what the refusal assumes).
%   The result is deterministic, and no global random state is changed
%   (method 'spectral' with 'sample' below 1 excepted).
%
%   Errors (identifiers linkseg:linkseg_segment:<reason>)
%     wrongInputCount "linkseg_segment: two inputs are needed: img and K"
%     badImage        "linkseg_segment: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, uint16, single, double or logical"
%     tooSmall        "linkseg_segment: img must have at least 2 rows and 2 columns"
%     notFinite       "linkseg_segment: img holds NaN at row <r>, column <c>"
%                     (likewise Inf; the first such pixel in column-major order)
%     badK            "linkseg_segment: K must be a whole number of at least 2"
%     tooManySegments "linkseg_segment: <K> segments are too many for <n> pixels (at most <n/4>)"
%     tooManySegments "linkseg_segment: <K> segments are too many for the <b> blocks of 'reduce', <F> (at most <b/4>)"
%     tooManySegments "linkseg_segment: <K> segments are too many for the <R> regions of info"
%     badInfo         "linkseg_segment: info must be the second output of linkseg_segment with method 'regions'"
%     badOption       "linkseg_segment: options come as name, value pairs"
%     unknownOption   "linkseg_segment: unknown option '<name>'; the options are: <method, scale, ...>"
%     unknownOption   "linkseg_segment: option '<name>' is ambiguous: <a, b>"
%     badOption       "linkseg_segment: method must be 'regions' or 'spectral'"
%     badOption       "linkseg_segment: scale must be a number of at least 0"
%     badOption       "linkseg_segment: minSize must be a whole number of at least 1"
%     badOption       "linkseg_segment: areaWeight must be a number of at least 0"
%     badOption       "linkseg_segment: reduce must be a whole number within 1 ... <min(NR, NC)/2>"
%     badOption       "linkseg_segment: memoryLimit must be a positive number of bytes"
%     badOption       "linkseg_segment: verbose must be true or false"
%     badOption       "linkseg_segment: <name> is an option of method 'spectral'"
%                     (radius, sample, sigma, threshold, eigenvectors or
%                     smoothing given with method 'regions')
%     badOption       "linkseg_segment: radius must be a whole number of at least 1, or two"
%     badOption       "linkseg_segment: sample must be a number in (0, 1]"
%     badOption       "linkseg_segment: sigma must be a number within 1e-150 ... Inf"
%     badOption       "linkseg_segment: threshold must be a number in [0, 1)"
%     badOption       "linkseg_segment: eigenvectors must be a whole number within 2 ... <n-1>"
%     badOption       "linkseg_segment: smoothing must be a whole number within 0 ... 100"
%     tooLarge        "linkseg_segment: this call needs about <x> GB, more than the <y> GB it may take (memoryLimit); <option> lowers it"
%                     (method 'regions': 'reduce', 2 needs about <z> GB;
%                     method 'spectral': a smaller 'radius' or 'sample', or
%                     method 'regions' with about <z> GB)
%     notSeparable    "linkseg_segment: the spectral embedding gives <m> distinct segments, not <K> (<why>); method 'regions' always gives K"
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

function [segments, info] = linkseg_segment (img, K, varargin)
  started = tic;
  if nargin < 2
    error ('linkseg:linkseg_segment:wrongInputCount', 'linkseg_segment: two inputs are needed: img and K');
  end
  check_k (K);
  K = double (K);
  if isstruct (img)
    [segments, info] = recut (img, K, started);
    return;
  end
  check_image (img);
  nr = size (img, 1);
  nc = size (img, 2);
  npix = nr * nc;
  if K * 4 > npix
    error ('linkseg:linkseg_segment:tooManySegments', ...
           'linkseg_segment: %d segments are too many for %d pixels (at most %d)', K, npix, floor (npix / 4));
  end
  opt = parse_options (varargin, K, nr, nc);
  opt.channels = size (img, 3);
  blocks = ceil (nr / opt.reduce) * ceil (nc / opt.reduce);
  if strcmp (opt.method, 'regions') && K * 4 > blocks
    error ('linkseg:linkseg_segment:tooManySegments', ...
           'linkseg_segment: %d segments are too many for the %d blocks of ''reduce'', %d (at most %d)', ...
           K, blocks, opt.reduce, floor (blocks / 4));
  end
  say = @(varargin) say_if (opt.verbose, varargin{:});
  say ('linkseg_segment: %d x %d pixels, %d segments, method %s\n', nr, nc, K, opt.method);
  need = check_memory (nr, nc, size (img, 3), opt);
  if strcmp (opt.method, 'regions')
    [segments, info] = by_regions (img, K, opt, say);
  else
    [segments, info] = by_spectral (img, K, opt, say);
  end
  info.memory = need;
  info.times.total = toc (started);
  say ('  %-16s%s\n', 'total', stage_time (info.times.total));
end

% ---- Method 'regions' --------------------------------------------------------
function [segments, info] = by_regions (img, K, opt, say)
  [nr, nc, ~] = size (img);
  times = struct ('reduce', 0, 'blur', 0, 'regiontree', 0, 'enlarge', 0, 'total', 0);
  f = opt.reduce;
  if f > 1
    t = tic;
    img = reduce_image (img, f);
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
                                            opt.areaWeight);
  clear values;
  count = size (merges, 1) + 1;
  times.regiontree = toc (t);
  say ('  %-16s %d first-pass regions (scale %g, minSize %d), merged down to %d%s\n', 'regiontree', count, ...
       opt.scale, opt.minSize, K, stage_time (times.regiontree));

  if f > 1
    t = tic;
    segments = enlarge (segments, f, nr, nc);
    times.enlarge = toc (t);
    say ('  %-16s segments back to %d x %d pixels%s\n', 'enlarge', nr, nc, stage_time (times.enlarge));
  end
  info = struct ('method', 'regions', 'scale', opt.scale, 'minSize', opt.minSize, 'areaWeight', opt.areaWeight, ...
                 'reduce', f, ...
                 'regionCount', count, 'regions', regions, 'merges', merges, 'size', [nr nc], ...
                 'memory', 0, 'times', times);
end

% The segments of an earlier call's regions after the first R-K merges.
function [segments, info] = recut (info, K, started)
  fields = {'method', 'regions', 'merges', 'regionCount', 'reduce', 'size'};
  ok = all (isfield (info, fields)) && isscalar (info) && strcmp (info.method, 'regions');
  if ok
    count = info.regionCount;
    ok = isequal (size (info.merges), [count - 1, 3]) && isnumeric (info.regions) ...
         && max (info.regions(:)) == count;
  end
  if ~ok
    error ('linkseg:linkseg_segment:badInfo', ...
           'linkseg_segment: info must be the second output of linkseg_segment with method ''regions''');
  end
  if K > count
    error ('linkseg:linkseg_segment:tooManySegments', ...
           'linkseg_segment: %d segments are too many for the %d regions of info', K, count);
  end
  % Every tree node's parent over the first R-K merges, then each region's top
  % node by pointer jumping (at most log2(R) rounds).
  applied = count - K;
  up = 1:(2 * count - 1);
  up(info.merges(1:applied, 1)) = count + (1:applied);
  up(info.merges(1:applied, 2)) = count + (1:applied);
  while true
    next = up(up);
    if isequal (next, up)
      break;
    end
    up = next;
  end
  segments = reshape (first_appearance (up(info.regions(:))'), size (info.regions));
  if info.reduce > 1
    segments = enlarge (segments, info.reduce, info.size(1), info.size(2));
  end
  info.times = struct ('reduce', 0, 'blur', 0, 'regiontree', 0, 'enlarge', 0, 'total', toc (started));
end

% Block means over f-by-f blocks (smaller at the right and bottom borders), one
% channel at a time, in doubles scaled as the blur stage scales them.
function small = reduce_image (img, f)
  [nr, nc, nch] = size (img);
  mr = ceil (nr / f);
  mc = ceil (nc / f);
  inRow = accumarray (ceil ((1:nr)' / f), 1);     % pixels per block, down and across
  inCol = accumarray (ceil ((1:nc)' / f), 1);
  small = zeros (mr, mc, nch);
  for c = 1:nch
    a = channel (img, c);
    a(mr * f, mc * f) = 0;                          % zero-padded to whole blocks
    s = reshape (sum (reshape (a, f, mr, mc * f), 1), mr, mc * f);   % sums over each block's rows
    clear a;
    s = reshape (sum (reshape (s, mr, f, mc), 2), mr, mc);           % and over its columns
    small(:, :, c) = s ./ (inRow * inCol');
  end
end

% The segments of the reduced grid at every pixel of the full one.
function segments = enlarge (small, f, nr, nc)
  segments = small(ceil ((1:nr)' / f), ceil ((1:nc) / f));
end

% Every channel blurred, as the (pixels)-by-(channels) values of regiontree.
function values = blurred_values (img)
  values = zeros (size (img, 1) * size (img, 2), size (img, 3));
  for c = 1:size (img, 3)
    b = blur (channel (img, c));
    values(:, c) = b(:);
  end
end

% The length of the colour gradient of the blurred image: for every channel
% the squared central differences across rows and columns, their mean over the
% channels, its square root.
function mag = colour_edges (img)
  mag = zeros (size (img, 1), size (img, 2));
  for c = 1:size (img, 3)
    g = blur (channel (img, c));
    p = g([1 1:end end], [1 1:end end]);
    clear g;
    gx = (p(2:end-1, 3:end) - p(2:end-1, 1:end-2)) / 2;
    mag = mag + gx .^ 2;
    clear gx;
    gy = (p(3:end, 2:end-1) - p(1:end-2, 2:end-1)) / 2;
    clear p;
    mag = mag + gy .^ 2;
  end
  mag = sqrt (mag / size (img, 3));
end

% Channel c as doubles in [0, 1] for integer images (scaled by the largest value).
function a = channel (img, c)
  a = img(:, :, c);
  if isinteger (a)
    a = double (a) / double (intmax (class (a)));
  else
    a = double (a);
  end
end


% ---- Memory ----------------------------------------------------------------
% The bytes a call is estimated to need besides its input, and the refusal when
% that exceeds memoryLimit. Method 'regions' (peaks measured by make
% quality-segment, about 95 bytes per pixel, with a margin): 100 bytes per pixel
% of the working grid plus 15 per channel, and 16 bytes per full-size pixel for
% the segments and the enlarging. Method 'spectral': about
% 50 bytes per pixel pair and 300 per pixel.
function need = check_memory (nr, nc, nch, opt)
  need = regions_memory (nr, nc, nch, opt.reduce);
  if strcmp (opt.method, 'spectral')
    [~, ps] = gridlinks ([min(nr, 2 * opt.radius(1) + 1), nc], opt.radius);   % pairs of a strip, scaled up
    pairs = double (ps(end)) * nr / min (nr, 2 * opt.radius(1) + 1) * opt.sample;
    need = 50 * pairs + 300 * nr * nc;
  end
  if need <= opt.memoryLimit
    return;
  end
  gb = @(b) b / 2^30;
  if strcmp (opt.method, 'regions')
    f = max (2, ceil (sqrt (regions_memory (nr, nc, nch, 1) / max (opt.memoryLimit, 1))));
    lower = sprintf ('''reduce'', %d needs about %.2f GB', f, gb (regions_memory (nr, nc, nch, f)));
  else
    lower = sprintf ('a smaller ''radius'' or ''sample'', or method ''regions'' with about %.2f GB', ...
                     gb (regions_memory (nr, nc, nch, 1)));
  end
  error ('linkseg:linkseg_segment:tooLarge', ...
         'linkseg_segment: this call needs about %.2f GB, more than the %.2f GB it may take (memoryLimit); %s', ...
         gb (need), gb (opt.memoryLimit), lower);
end

function need = regions_memory (nr, nc, nch, f)
  work = ceil (nr / f) * ceil (nc / f);
  need = work * (100 + 15 * nch) + (f > 1) * 16 * nr * nc;
end

% MemAvailable of /proc/meminfo in bytes; Inf where it cannot be read.
function bytes = available_memory ()
  bytes = Inf;
  fid = fopen ('/proc/meminfo', 'r');
  if fid < 0
    return;
  end
  text = fread (fid, Inf, 'char=>char')';
  fclose (fid);
  tok = regexp (text, 'MemAvailable:\s*(\d+)\s*kB', 'tokens', 'once');
  if ~isempty (tok)
    bytes = str2double (tok{1}) * 1024;
  end
end

% ---- Inputs and options ----------------------------------------------------
function check_k (K)
  if ~(isnumeric (K) && isscalar (K) && isreal (K) && K == fix (K) && K >= 2)
    error ('linkseg:linkseg_segment:badK', 'linkseg_segment: K must be a whole number of at least 2');
  end
end

function check_image (img)
  okClass = isa (img, 'uint8') || isa (img, 'uint16') || isa (img, 'single') || isa (img, 'double') ...
            || islogical (img);
  if ~(okClass && isreal (img) && ~issparse (img) && ndims (img) <= 3 ...
       && (size (img, 3) == 1 || size (img, 3) == 3))
    error ('linkseg:linkseg_segment:badImage', ...
           ['linkseg_segment: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, ' ...
            'uint16, single, double or logical']);
  end
  if size (img, 1) < 2 || size (img, 2) < 2
    error ('linkseg:linkseg_segment:tooSmall', 'linkseg_segment: img must have at least 2 rows and 2 columns');
  end
  if isfloat (img)
    bad = any (~isfinite (img), 3);
    if any (bad(:))
      at = find (bad, 1);
      [r, c] = ind2sub (size (bad), at);
      what = 'Inf';
      if any (isnan (img(r, c, :)))
        what = 'NaN';
      end
      error ('linkseg:linkseg_segment:notFinite', 'linkseg_segment: img holds %s at row %d, column %d', ...
             what, r, c);
    end
  end
end

function opt = parse_options (args, K, nr, nc)
  npix = nr * nc;
  defaults = struct ('method', 'regions', 'scale', 0.02, 'minSize', 30, 'areaWeight', 0, 'reduce', 1, 'memoryLimit', [], ...
                     'verbose', false, 'radius', 5, 'sample', 1, 'sigma', [], 'threshold', 1e-2, ...
                     'eigenvectors', K, 'smoothing', 2);
  spectralOnly = {'radius', 'sample', 'sigma', 'threshold', 'eigenvectors', 'smoothing'};
  [opt, given] = linkseg_options ('linkseg_segment', defaults, args);
  names = fieldnames (defaults)';
  for i = 1:numel (names)
    name = names{i};
    if ~given.(name)
      continue;
    end
    value = opt.(name);
    number = isnumeric (value) && isreal (value) && ~isempty (value) && ~issparse (value);
    whole = number && isscalar (value) && value == fix (value);
    switch name
      case 'method'
        ok = (ischar (value) || isa (value, 'string')) && any (strcmpi (char (value), {'regions', 'spectral'}));
        text = '''regions'' or ''spectral''';
      case 'scale'
        ok = number && isscalar (value) && value >= 0 && value < Inf;
        text = 'a number of at least 0';
      case 'minSize'
        ok = whole && value >= 1 && value < 2^31;
        text = 'a whole number of at least 1';
      case 'areaWeight'
        ok = number && isscalar (value) && value >= 0 && value < Inf;
        text = 'a number of at least 0';
      case 'reduce'
        most = max (1, floor (min (nr, nc) / 2));
        ok = whole && value >= 1 && value <= most;
        text = sprintf ('a whole number within 1 ... %d', most);
      case 'memoryLimit'
        ok = number && isscalar (value) && value > 0;
        text = 'a positive number of bytes';
      case 'radius'
        ok = number && numel (value) <= 2 && all (value == fix (value)) && all (value >= 1) ...
             && all (value < 1e6);
        text = 'a whole number of at least 1, or two';
      case 'sample'
        ok = number && isscalar (value) && value > 0 && value <= 1;
        text = 'a number in (0, 1]';
      case 'sigma'
        % 0.5/sigma^2 must stay finite, or edgecrossweight's weights turn NaN.
        ok = number && isscalar (value) && value >= 1e-150 && value < Inf;
        text = 'a number within 1e-150 ... Inf';
      case 'smoothing'
        ok = whole && value >= 0 && value <= 100;
        text = 'a whole number within 0 ... 100';
      case 'threshold'
        ok = number && isscalar (value) && value >= 0 && value < 1;
        text = 'a number in [0, 1)';
      case 'eigenvectors'
        ok = whole && value >= 2 && value <= npix - 1;
        text = sprintf ('a whole number within 2 ... %d', npix - 1);
      otherwise
        ok = isscalar (value) && (islogical (value) || isnumeric (value)) && isreal (value) ...
             && (value == 0 || value == 1);
        text = 'true or false';
    end
    if ~ok
      error ('linkseg:linkseg_segment:badOption', 'linkseg_segment: %s must be %s', name, text);
    end
    if strcmp (name, 'verbose')
      opt.(name) = logical (value);
    elseif strcmp (name, 'method')
      opt.(name) = lower (char (value));
    else
      opt.(name) = double (value);
    end
  end
  if strcmp (opt.method, 'regions')
    for i = 1:numel (spectralOnly)
      if given.(spectralOnly{i})
        error ('linkseg:linkseg_segment:badOption', 'linkseg_segment: %s is an option of method ''spectral''', ...
               spectralOnly{i});
      end
    end
  end
  if isempty (opt.memoryLimit)
    opt.memoryLimit = available_memory ();
  end
end

function s = channels_text (n)
  if n == 3
    s = 'the three channels';
  else
    s = 'the grey values';
  end
end

function s = radius_text (r)
  if numel (r) == 2 && r(1) ~= r(2)
    s = sprintf ('%d and %d', r(1), r(2));
  else
    s = sprintf ('%d', r(1));
  end
end



% ---- Method 'spectral' -------------------------------------------------------
function [segments, info] = by_spectral (img, K, opt, say)
  [nr, nc, ~] = size (img);
  times = struct ('gridlinks', 0, 'edges', 0, 'edgecrossweight', 0, 'dropsmall', 0, ...
                  'sidescale', 0, 'eigs', 0, 'kmeans', 0, 'total', 0);
  colour = zeros (nr, nc, size (img, 3));
  for c = 1:size (img, 3)
    colour(:, :, c) = channel (img, c);
  end
  clear img;

  t = tic;
  [pairIdx, pairStart] = pixel_pairs (nr, nc, opt);
  pairs = double (pairStart(end));
  times.gridlinks = toc (t);
  say ('  %-16s %d pixel pairs within %s rows and columns%s\n', 'gridlinks', pairs, ...
       radius_text (opt.radius), stage_time (times.gridlinks));

  t = tic;
  [mag, phase] = edges_of (colour);
  times.edges = toc (t);
  say ('  %-16s edge magnitude and phase from the gradients%s\n', 'edges', stage_time (times.edges));

  t = tic;
  sigma = opt.sigma;
  how = 'given';
  if isempty (sigma)
    sigma = max (mag(:)) / 6;                       % what edgecrossweight derives
    how = 'derived';
    if ~(sigma >= 1e-150)
      sigma = 1;                                    % a flat image: every weight is 1
    end
  end
  W = edgecrossweight (mag, phase, pairIdx, pairStart, sigma);
  clear pairIdx pairStart;
  times.edgecrossweight = toc (t);
  say ('  %-16s sigma = %.5f (%s)%s\n', 'edgecrossweight', sigma, how, stage_time (times.edgecrossweight));

  t = tic;
  W = dropsmall (W, opt.threshold);
  kept = nnz (W);
  times.dropsmall = toc (t);
  say ('  %-16s %d of %d weights above %g kept%s\n', 'dropsmall', kept, pairs, opt.threshold, ...
       stage_time (times.dropsmall));

  t = tic;
  d = full (sum (W, 2));                            % at least 1: every pixel pairs with itself
  f = 1 ./ sqrt (d);
  N = sidescale (W, f, f);
  clear W;
  times.sidescale = toc (t);
  say ('  %-16s D^-1/2 * W * D^-1/2, degrees %.3g ... %.3g%s\n', 'sidescale', min (d), max (d), ...
       stage_time (times.sidescale));

  t = tic;
  gray = grey_of (colour);
  A = N + brightness (gray);
  clear N;
  m = opt.eigenvectors;
  count_applications (0);
  [U, ev, levels] = leading_vectors (A, colour, m, opt, sigma);
  clear A;
  applications = count_applications (-1);
  times.eigs = toc (t);
  say ('  %-16s %d leading eigenvectors over %d grid levels, %d products with mirrormatvec (eigenvalues %.5f ... %.5f)%s\n', ...
       'eigs', m, levels, applications, ev(1), ev(end), stage_time (times.eigs));

  t = tic;
  if ~all (isfinite (U(:))) || ~all (isfinite (ev))
    not_separable (1, K, 'the eigenvectors did not converge');
  end
  unit = bsxfun (@rdivide, U, max (sqrt (sum (U .^ 2, 2)), eps));
  segments = first_appearance (kmeans_restarts (unit, K, 5));
  if max (segments) < K
    not_separable (max (segments), K, 'too few distinct rows of the eigenvectors');
  end
  segments = reshape (segments, nr, nc);
  times.kmeans = toc (t);
  say ('  %-16s %d segments from the rows of the eigenvectors%s\n', 'k-means', K, stage_time (times.kmeans));
  info = struct ('method', 'spectral', 'sigma', sigma, 'pairs', pairs, 'kept', kept, 'eigenvalues', ev, ...
                 'levels', levels, 'operatorApplications', applications, 'memory', 0, 'times', times);
end

function not_separable (got, K, why)
  error ('linkseg:linkseg_segment:notSeparable', ...
         'linkseg_segment: the spectral embedding gives %d distinct segments, not %d (%s); method ''regions'' always gives K', ...
         got, K, why);
end

function [pairIdx, pairStart] = pixel_pairs (nr, nc, opt)
  if opt.sample < 1
    [pairIdx, pairStart] = gridlinks ([nr nc], opt.radius, opt.sample);
  else
    [pairIdx, pairStart] = gridlinks ([nr nc], opt.radius);
  end
end

function gray = grey_of (colour)
  if size (colour, 3) == 3
    gray = 0.299 * colour(:, :, 1) + 0.587 * colour(:, :, 2) + 0.114 * colour(:, :, 3);
  else
    gray = colour;
  end
end

% Edge magnitude and phase: the length of the colour gradient of the blurred
% image, and as phase the sign of the Laplacian of its blurred grey values,
% which flips where a segment crosses the middle of an edge. A walk between two
% pixels therefore meets an edge only where it passes from one side of it to
% the other, and pixels on the slope of an edge stay tied to their side.
function [mag, phase] = edges_of (colour)
  mag = colour_edges (colour);
  g = blur (grey_of (colour));
  p = g([1 1:end end], [1 1:end end]);
  lap = p(1:end-2, 2:end-1) + p(3:end, 2:end-1) + p(2:end-1, 1:end-2) + p(2:end-1, 3:end) ...
        - 4 * p(2:end-1, 2:end-1);
  phase = sign (lap);
end
% The m leading eigenvectors of the symmetric sparse A over an NR-by-NC grid,
% eigenvalues descending. Up to 5000 pixels: eigs, with mirrormatvec on the
% lower triangle as the operator. Larger grids: the same problem on the grid
% of 2-by-2 blocks first (the Galerkin operator P'*A*P, P the orthonormal
% block aggregation), its vectors carried up by P, then `smoothing` block
% steps with mirrormatvec and a Rayleigh-Ritz step on the grid itself. The
% near-equal eigenvalues of weakly joined regions make a single-vector solver
% take hundreds of products on a large grid; the coarse grids take them
% instead, and each finer grid adds (smoothing + 1) * m products.
function [U, ev, levels] = leading_vectors (A, colour, m, opt, sigma)
  n = size (A, 1);
  if n <= 5000 || min (size (colour, 1), size (colour, 2)) < 8
    lowerTri = tril (A);
    eopts = struct ('issym', true, 'isreal', true, 'maxit', 3000, 'tol', 1e-6, ...
                    'p', min (n, max (2 * m + 1, 20)), ...
                    'v0', mod ((1:n)' * 0.618034, 1) - 0.5);   % fixed start: the same result every run
    [U, ev] = eigs (@(x) apply_operator (x, lowerTri), n, m, 'la', eopts);
    [ev, order] = sort (diag (ev), 'descend');
    U = U(:, order);
    levels = 1;
    return;
  end
  [coarse, P] = halve (colour);
  [Uc, ~, levels] = leading_vectors (pixel_operator (coarse, opt, sigma), coarse, m, opt, sigma);
  levels = levels + 1;
  [Q, ~] = qr (P * Uc, 0);
  clear P Uc;
  lowerTri = tril (A);
  for step = 1:opt.smoothing
    [Q, ~] = qr (apply_block (Q, lowerTri), 0);
  end
  Z = apply_block (Q, lowerTri);
  H = Q' * Z;
  [V, E] = eig ((H + H') / 2);
  [ev, order] = sort (diag (E), 'descend');
  U = Q * V(:, order);
end

% The operator of a grey image: the stages of linkseg_segment, from gridlinks
% to the brightness term on the diagonal.
function A = pixel_operator (colour, opt, sigma)
  [nr, nc, ~] = size (colour);
  [pairIdx, pairStart] = pixel_pairs (nr, nc, opt);
  [mag, phase] = edges_of (colour);
  W = dropsmall (edgecrossweight (mag, phase, pairIdx, pairStart, sigma), opt.threshold);
  f = 1 ./ sqrt (full (sum (W, 2)));
  A = sidescale (W, f, f) + brightness (grey_of (colour));
end

% 1e-4 times the grey value scaled to [0, 1], on the diagonal.
function B = brightness (gray)
  lo = min (gray(:));
  span = max (gray(:)) - lo;
  if span == 0
    span = 1;
  end
  n = numel (gray);
  B = spdiags (1e-4 * (gray(:) - lo) / span, 0, n, n);
end

% The grid of 2-by-2 block means (1-by-2, 2-by-1 or 1-by-1 blocks at an odd
% border), and P, which carries a vector on it back to every pixel.
function [coarse, P] = halve (colour)
  [nr, nc, nch] = size (colour);
  [I, J] = ndgrid (1:nr, 1:nc);
  block = ceil (I(:) / 2) + (ceil (J(:) / 2) - 1) * ceil (nr / 2);
  members = accumarray (block, 1);
  coarse = zeros (ceil (nr / 2), ceil (nc / 2), nch);
  for c = 1:nch
    layer = colour(:, :, c);
    coarse(:, :, c) = reshape (accumarray (block, layer(:)) ./ members, ceil (nr / 2), ceil (nc / 2));
  end
  P = sparse ((1:nr*nc)', block, 1, nr * nc, numel (members));
end

function Z = apply_block (Q, lowerTri)
  Z = zeros (size (Q));
  for j = 1:size (Q, 2)
    Z(:, j) = apply_operator (Q(:, j), lowerTri);
  end
end

% The operator of eigs, counting its applications.
function y = apply_operator (x, lowerTri)
  count_applications (1);
  y = mirrormatvec (x, lowerTri);
end

% step 0 resets the count, 1 adds one, -1 reads it.
function c = count_applications (step)
  persistent count;
  if isempty (count) || step == 0
    count = 0;
  end
  if step > 0
    count = count + 1;
  end
  c = count;
end

% k-means on the rows of Y, from `restarts` seedings; the labels of the one
% with the least sum of squared distances (the first of equal sums). Of more
% than 20000 rows the restarts run on 20000 rows evenly spread, and the best
% of them is carried on over all rows.
function labels = kmeans_restarts (Y, k, restarts)
  n = size (Y, 1);
  if n > 20000
    sub = Y(round (linspace (1, n, 20000)), :);
  else
    sub = Y;
  end
  best = Inf;
  state = 12345;                                    % a generator of its own
  for r = 1:restarts
    if r == 1
      centres = farthest_first (sub, k);
    else
      [centres, state] = kmeans_plus_plus (sub, k, state);
    end
    [got, cost, moved] = lloyd (sub, centres);
    if cost < best
      best = cost;
      labels = got;
      bestCentres = moved;
    end
  end
  if n > 20000
    labels = lloyd (Y, bestCentres);
  end
end

function centres = farthest_first (Y, k)
  [~, first] = max (sum (Y .^ 2, 2));
  centres = zeros (k, size (Y, 2));
  centres(1, :) = Y(first, :);
  dist = sum (bsxfun (@minus, Y, centres(1, :)) .^ 2, 2);
  for c = 2:k
    [~, far] = max (dist);
    centres(c, :) = Y(far, :);
    dist = min (dist, sum (bsxfun (@minus, Y, Y(far, :)) .^ 2, 2));
  end
end

% Seeds drawn with probability proportional to the squared distance to the
% seeds so far; uniform numbers from a Lehmer generator (exact in doubles).
function [centres, state] = kmeans_plus_plus (Y, k, state)
  n = size (Y, 1);
  centres = zeros (k, size (Y, 2));
  [u, state] = lehmer (state);
  centres(1, :) = Y(min (n, 1 + floor (u * n)), :);
  dist = sum (bsxfun (@minus, Y, centres(1, :)) .^ 2, 2);
  for c = 2:k
    [u, state] = lehmer (state);
    total = cumsum (dist);
    if total(end) > 0
      pick = find (total >= u * total(end), 1);
    else
      pick = min (n, 1 + floor (u * n));
    end
    centres(c, :) = Y(pick, :);
    dist = min (dist, sum (bsxfun (@minus, Y, Y(pick, :)) .^ 2, 2));
  end
end

function [u, state] = lehmer (state)
  state = mod (16807 * state, 2147483647);
  u = state / 2147483647;
end

% Lloyd iterations until no row changes its cluster (at most 300); an empty
% cluster takes the row farthest from its centre. The final centres too.
function [labels, cost, centres] = lloyd (Y, centres)
  n = size (Y, 1);
  k = size (centres, 1);
  sq = sum (Y .^ 2, 2);
  labels = zeros (n, 1);
  for it = 1:300
    d = bsxfun (@plus, sq, sum (centres .^ 2, 2)') - 2 * (Y * centres');
    [dmin, new] = min (d, [], 2);
    counts = accumarray (new, 1, [k 1]);
    for c = find (counts == 0)'
      [~, far] = max (dmin);
      new(far) = c;
      dmin(far) = 0;
    end
    if isequal (new, labels)
      break;
    end
    labels = new;
    for c = 1:k
      centres(c, :) = mean (Y(labels == c, :), 1);
    end
  end
  cost = sum (max (dmin, 0));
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
%! subplot (1, 2, 1); imshow (linkseg_overlay (img, segments)); title ('13 segments');
%! subplot (1, 2, 2); imagesc (segments); axis image off; title (sprintf ('%d first-pass regions', info.regionCount));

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
%! subplot (1, 3, 1); imshow (linkseg_overlay (img, s4)); title ('K = 4');
%! subplot (1, 3, 2); imshow (linkseg_overlay (img, linkseg_segment (info, 3), 'colour', [1 0 0])); title ('K = 3, cut again');
%! subplot (1, 3, 3); imshow (linkseg_overlay (img, linkseg_segment (info, 2), 'width', 2)); title ('K = 2, cut again');
