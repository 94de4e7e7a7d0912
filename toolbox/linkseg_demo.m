%LINKSEG_DEMO  Both workflows end to end: segment an image, cluster a graph.
%
%   R = linkseg_demo() runs both workflows on synthetic data, prints every
%   stage with its time, and writes two pictures into the folder
%   linkseg_demo under tempdir (it prints where):
%
%   Image segmentation (segments.png): a pixel graph with gridlinks, edge
%   magnitude and phase from the image's gradients, weights from
%   edgecrossweight, small weights dropped with dropsmall, the weights
%   normalised to D^-1/2*W*D^-1/2 with sidescale, the leading eigenvectors
%   from eigs with mirrormatvec on the lower triangle as the operator, and
%   k-means on the rows of those eigenvectors. The picture shows the image,
%   the segments and the image with the segment boundaries drawn.
%
%   Graph clustering (clusters.png): noisy concentric rings; squared
%   distances with linewise_apply, nearest neighbours with rukLowestRanked, a
%   weighted k-nearest-neighbour graph, small initial clusters (the groups
%   that joining every point to its nearest neighbour makes), score tables
%   from zelSeedGridNear (rukFindKcCluster chooses the near pairs), then
%   merging: rukLeastNear finds the pair with the highest score, and the
%   merged cluster is rescored against its neighbours with zelOneWayScoreAll
%   and zelOneWayScore, until as many clusters remain as there are rings.
%   The picture shows the graph with the initial clusters and the final
%   clusters; the agreement with the rings is printed as normalised mutual
%   information.
%
%   R = linkseg_demo(NAME, VALUE, ...) sets options:
%     'outdir'     folder for the pictures (created when missing).
%     'image'      an image file to segment instead of the synthetic image;
%                  it is reduced so that its longer side has at most 128
%                  pixels.
%     'imageSize'  side of the synthetic image in pixels (default 128).
%     'segments'   number of segments (default 5, the regions drawn in the
%                  synthetic image).
%     'points'     number of points on the rings (default 3000).
%     'quiet'      true: print nothing.
%   Both workflows are deterministic: the synthetic data come from fixed
%   generator states, and the random generators are restored afterwards.
%
%   Output: a struct with fields
%     times        struct of stage times in seconds (one field per stage).
%     segments     NR-by-NC double, the segment of every pixel.
%     segmentsNmi  agreement of the segments with the drawn regions (NaN for
%                  an image file).
%     clusters     1-by-P double, the final cluster of every point.
%     nmi          agreement of the final clusters with the rings.
%     files        struct with the paths segments and clusters.
%
%   Errors
%     badOption  "linkseg_demo: options come as name, value pairs"
%     badOption  "linkseg_demo: unknown option <name>"
%     badOption  "linkseg_demo: outdir must be a text" (likewise image)
%     badOption  "linkseg_demo: quiet must be true or false"
%     badOption  "linkseg_demo: points must be a whole number of at least 30"
%                (likewise imageSize, at least 8, and segments, at least 2)
%     badOption  "linkseg_demo: <k> segments are too many for <n> pixels"
%                (at most n/4)
%     badImage   "linkseg_demo: cannot read the image <file>: <reason>"
%     badOption  "linkseg_demo: cannot create <folder>"
%   Identifiers are linkseg:linkseg_demo:<reason>, the reason shown first;
%   errors of the modules come through unchanged.
%
%   Example:
%     outdir = tempname ();
%     r = linkseg_demo ('outdir', outdir, 'imageSize', 48, 'points', 600, 'quiet', true);
%     fprintf ('NMI: rings %.3f, drawn regions %.3f\n', r.nmi, r.segmentsNmi);
%     rmdir (outdir, 's');
%
%   See also gridlinks, edgecrossweight, zelSeedGridNear, rukLeastNear.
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
  if ~exist (opt.outdir, 'dir') && ~mkdir (opt.outdir)
    error ('linkseg:linkseg_demo:badOption', 'linkseg_demo: cannot create %s', opt.outdir);
  end
  say = @(varargin) say_if (~opt.quiet, varargin{:});
  times = struct ();
  say ('linkseg demo: pictures go to %s\n', opt.outdir);

  % ---- Image segmentation ------------------------------------------------
  gray = to_gray (img);
  say ('\nImage segmentation: %s, %d x %d pixels, %d segments\n', what, nr, nc, opt.segments);

  t = tic;
  radius = 4;
  [pairIdx, pairStart] = gridlinks ([nr nc], radius);
  times.gridlinks = toc (t);
  say ('  %-16s %d pixel pairs within %d rows and columns%s\n', 'gridlinks', ...
       double (pairStart(end)), radius, stage_time (times.gridlinks));

  t = tic;
  [mag, phase] = edges_of (gray);
  printed = evalc ('W = edgecrossweight (mag, phase, pairIdx, pairStart);');
  times.edgecrossweight = toc (t);
  say ('  %-16s edge magnitude and phase from the gradients; %s (derived)%s\n', ...
       'edgecrossweight', strtrim (printed), stage_time (times.edgecrossweight));

  t = tic;
  threshold = 1e-3;
  W = dropsmall (W, threshold);
  times.dropsmall = toc (t);
  say ('  %-16s %d of %d weights above %g kept%s\n', 'dropsmall', nnz (W), ...
       double (pairStart(end)), threshold, stage_time (times.dropsmall));

  t = tic;
  d = full (sum (W, 2));
  f = 1 ./ sqrt (d);
  N = sidescale (W, f, f);
  times.sidescale = toc (t);
  say ('  %-16s D^-1/2 * W * D^-1/2, degrees %.3g ... %.3g%s\n', 'sidescale', ...
       min (d), max (d), stage_time (times.sidescale));

  t = tic;
  % The operator is mirrormatvec on the lower triangle. A tiny brightness term
  % on the diagonal (1e-4 times the grey value) sets apart pieces of the graph
  % that no weight joins: each such piece has the eigenvalue 1, and a Lanczos
  % solver such as eigs finds only one vector of an eigenvalue shared by
  % several pieces.
  lowerTri = tril (N) + spdiags (1e-4 * gray(:), 0, npix, npix);
  k = opt.segments;
  eopts = struct ('issym', true, 'isreal', true, 'maxit', 3000, 'tol', 1e-5, ...
                  'p', min (npix, max (4 * k, 20)), ...
                  'v0', mod ((1:npix)' * 0.618034, 1) - 0.5);   % fixed start: same result every run
  [U, ev] = eigs (@(x) mirrormatvec (x, lowerTri), npix, k, 'la', eopts);
  times.eigs = toc (t);
  [ev, order] = sort (diag (ev), 'descend');
  U = U(:, order);
  say ('  %-16s %d leading eigenvectors, mirrormatvec on the lower triangle as the operator (eigenvalues %.5f ... %.5f)%s\n', ...
       'eigs', k, ev(1), ev(end), stage_time (times.eigs));

  t = tic;
  unit = U ./ max (sqrt (sum (U .^ 2, 2)), eps);
  segs = reshape (kmeans_rows (unit, k), nr, nc);
  times.kmeans = toc (t);
  if isempty (truth)
    segNmi = NaN;
    agree = '';
  else
    segNmi = nmi (segs(:), truth(:));
    agree = sprintf ('; agreement with the drawn regions NMI %.3f', segNmi);
  end
  say ('  %-16s %d segments from the rows of the eigenvectors%s%s\n', 'k-means', ...
       numel (unique (segs)), agree, stage_time (times.kmeans));

  t = tic;
  segFile = fullfile (opt.outdir, 'segments.png');
  imwrite (draw_segments (img, segs), segFile);
  times.segmentsPicture = toc (t);
  say ('  %-16s %s%s\n', 'picture', segFile, stage_time (times.segmentsPicture));

  % ---- Graph clustering --------------------------------------------------
  radii = [1 2 3];
  [X, rings] = demo_rings (opt.points, radii);
  n = size (X, 1);
  groups = numel (radii);
  say ('\nGraph clustering: %d points on %d noisy concentric rings\n', n, groups);

  t = tic;
  sq = sum (X .^ 2, 2);
  D = linewise_apply (-2 * (X * X'), sq', sq, 1);   % |xi|^2 + |xj|^2 - 2 xi.xj
  D = max (D, 0);
  D(1:n+1:end) = Inf;                               % a point is not its own neighbour
  times.linewise_apply = toc (t);
  say ('  %-16s %d x %d squared distances%s\n', 'linewise_apply', n, n, ...
       stage_time (times.linewise_apply));

  t = tic;
  kn = min (10, n - 1);
  [d2, nbr] = rukLowestRanked (D, kn, 1);           % column j: the kn nearest of point j
  times.rukLowestRanked = toc (t);
  say ('  %-16s %d nearest neighbours of every point%s\n', 'rukLowestRanked', kn, ...
       stage_time (times.rukLowestRanked));

  t = tic;
  scale = mean (d2(:));
  from = repmat (1:n, kn, 1);
  G = zeros (n);
  G(sub2ind ([n n], from(:), nbr(:))) = exp (-d2(:) / scale);
  G = max (G, G');                                  % j near i or i near j: both ways
  adjacent = sparse ([from(:); nbr(:)], [nbr(:); from(:)], true, n, n);
  initial = nearest_neighbour_groups (nbr(1, :));
  clusters = groups_to_cells (initial);
  times.knnGraph = toc (t);
  say ('  %-16s %d edges weighted exp(-d^2/%.3g); %d initial clusters from nearest neighbours%s\n', ...
       'kNN graph', nnz (triu (adjacent, 1)), scale, numel (clusters), stage_time (times.knnGraph));

  t = tic;
  Kc = 10;
  linkTab = zelSeedGridNear (G, clusters, Kc);
  times.zelSeedGridNear = toc (t);
  say ('  %-16s %d x %d score table, %d near pairs scored (Kc = %d)%s\n', 'zelSeedGridNear', ...
       numel (clusters), numel (clusters), nnz (triu (linkTab > -1e10, 1)), Kc, ...
       stage_time (times.zelSeedGridNear));

  t = tic;
  [final, merges, fallbacks] = merge_clusters (G, adjacent, D, clusters, linkTab, groups, 2 * Kc);
  times.merging = toc (t);
  score = nmi (final, rings);
  note = '';
  if fallbacks > 0
    note = sprintf (' (%d by distance: no scored pair was left)', fallbacks);
  end
  say ('  %-16s %d merges with rukLeastNear, zelOneWayScoreAll, zelOneWayScore%s%s\n', ...
       'merging', merges, note, stage_time (times.merging));
  say ('  %-16s normalised mutual information with the rings: %.4f\n', 'agreement', score);

  t = tic;
  clusterFile = fullfile (opt.outdir, 'clusters.png');
  imwrite (draw_clusters (X, initial, final, from(:), nbr(:)), clusterFile);
  times.clustersPicture = toc (t);
  say ('  %-16s %s%s\n', 'picture', clusterFile, stage_time (times.clustersPicture));

  times.total = toc (started);
  say ('\nTotal %.2f s. Pictures: %s, %s\n', times.total, segFile, clusterFile);

  r = struct ('times', times, 'segments', segs, 'segmentsNmi', segNmi, ...
              'clusters', final, 'nmi', score, ...
              'files', struct ('segments', segFile, 'clusters', clusterFile));
end

% ---- Options ---------------------------------------------------------------
function opt = parse_options (args)
  opt = struct ('outdir', fullfile (tempdir, 'linkseg_demo'), 'image', '', 'imageSize', 128, ...
                'segments', 5, 'points', 3000, 'quiet', false);
  if mod (numel (args), 2) ~= 0
    error ('linkseg:linkseg_demo:badOption', 'linkseg_demo: options come as name, value pairs');
  end
  for i = 1:2:numel (args)
    name = args{i};
    value = args{i+1};
    if ~ischar (name) || ~isfield (opt, name)
      error ('linkseg:linkseg_demo:badOption', 'linkseg_demo: unknown option %s', to_text (name));
    end
    switch name
      case {'outdir', 'image'}
        if ~(ischar (value) && (isempty (value) || isrow (value)))
          error ('linkseg:linkseg_demo:badOption', 'linkseg_demo: %s must be a text', name);
        end
      case 'quiet'
        if ~(isscalar (value) && (islogical (value) || isnumeric (value)))
          error ('linkseg:linkseg_demo:badOption', 'linkseg_demo: quiet must be true or false');
        end
        value = logical (value);
      otherwise
        low = struct ('imageSize', 8, 'segments', 2, 'points', 30);
        if ~(isnumeric (value) && isscalar (value) && isreal (value) && value == fix (value) ...
             && value >= low.(name))
          error ('linkseg:linkseg_demo:badOption', 'linkseg_demo: %s must be a whole number of at least %d', ...
                 name, low.(name));
        end
        value = double (value);
    end
    opt.(name) = value;
  end
  if isempty (opt.outdir)
    opt.outdir = pwd;
  end
end

function s = to_text (x)
  if ischar (x)
    s = x;
  else
    s = ['of class ' class(x)];
  end
end

function say_if (on, varargin)
  if on
    fprintf (varargin{:});
  end
end

function s = stage_time (seconds)
  s = sprintf ('  [%.2f s]', seconds);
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
  if ~isempty (map)
    if isinteger (raw)
      idx = double (raw) + 1;
    else
      idx = double (raw);
    end
    img = reshape (map(idx, :), [size(raw, 1), size(raw, 2), 3]);
  elseif isinteger (raw)
    img = double (raw) / double (intmax (class (raw)));
  else
    img = min (max (double (raw), 0), 1);
  end
  if size (img, 3) == 2 || size (img, 3) > 3       % grey with alpha, or RGBA
    img = img(:, :, 1:(1 + 2 * (size (img, 3) > 3)));
  end
  img = shrink (img, 128);
  [~, name, ext] = fileparts (opt.image);
  what = [name ext];
end

% Block averages, so that the longer side has at most cap pixels.
function img = shrink (img, cap)
  [h, w, c] = size (img);
  f = ceil (max (h, w) / cap);
  if f <= 1
    return;
  end
  h2 = floor (h / f); w2 = floor (w / f);
  img = img(1:h2*f, 1:w2*f, :);
  out = zeros (h2, w2, c);
  for ch = 1:c
    a = reshape (img(:, :, ch), f, h2, f, w2);
    out(:, :, ch) = reshape (sum (sum (a, 1), 3), h2, w2) / (f * f);
  end
  img = out;
end

function g = to_gray (img)
  if size (img, 3) == 3
    g = 0.299 * img(:, :, 1) + 0.587 * img(:, :, 2) + 0.114 * img(:, :, 3);
  else
    g = img;
  end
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

% 5-by-5 binomial blur with the border pixels repeated outwards.
function b = blur (a)
  k = [1 4 6 4 1] / 16;
  p = a([1 1 1:end end end], [1 1 1:end end end]);
  b = conv2 (k, k, p, 'valid');
end

% Edge magnitude and phase of the blurred image: the magnitude of its
% gradient (central differences), and as phase the sign of its Laplacian,
% which flips where a segment crosses the middle of an edge. A walk between
% two pixels therefore meets an edge only where it passes from one side of it
% to the other, and pixels on the slope of an edge stay tied to their side.
function [mag, phase] = edges_of (gray)
  g = blur (gray);
  p = g([1 1:end end], [1 1:end end]);
  gx = (p(2:end-1, 3:end) - p(2:end-1, 1:end-2)) / 2;
  gy = (p(3:end, 2:end-1) - p(1:end-2, 2:end-1)) / 2;
  mag = sqrt (gx .^ 2 + gy .^ 2);
  lap = p(1:end-2, 2:end-1) + p(3:end, 2:end-1) + p(2:end-1, 1:end-2) + p(2:end-1, 3:end) ...
        - 4 * p(2:end-1, 2:end-1);
  phase = sign (lap);
end

% Plain k-means on the rows of Y: farthest-first seeds (deterministic), then
% Lloyd iterations until no row changes its cluster.
function labels = kmeans_rows (Y, k)
  n = size (Y, 1);
  [~, first] = max (sum (Y .^ 2, 2));
  centres = Y(first, :);
  dist = sum (bsxfun (@minus, Y, centres) .^ 2, 2);
  for c = 2:k
    [~, far] = max (dist);
    centres(c, :) = Y(far, :);
    dist = min (dist, sum (bsxfun (@minus, Y, Y(far, :)) .^ 2, 2));
  end
  labels = zeros (n, 1);
  for it = 1:200
    d = bsxfun (@plus, sum (Y .^ 2, 2), sum (centres .^ 2, 2)') - 2 * (Y * centres');
    [~, new] = min (d, [], 2);
    if isequal (new, labels)
      break;
    end
    labels = new;
    for c = 1:k
      if any (labels == c)
        centres(c, :) = mean (Y(labels == c, :), 1);
      end
    end
  end
  % Number the segments by first appearance, so that colours are stable.
  [~, firstAt] = unique (labels, 'first');
  [~, order] = sort (firstAt);
  map = zeros (k, 1);
  map(labels(firstAt(order))) = 1:numel (order);
  labels = map(labels);
end

% Three panels: the image, the segments in colour, the image with the
% boundaries between segments drawn.
function pic = draw_segments (img, segs)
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

% Groups that joining every point to its nearest neighbour makes (the
% connected pieces of the nearest-neighbour graph), numbered 1, 2, ...
function labels = nearest_neighbour_groups (nearest)
  n = numel (nearest);
  root = 1:n;
  for i = 1:n
    a = find_root (root, i);
    b = find_root (root, nearest(i));
    root(max (a, b)) = min (a, b);
  end
  for i = 1:n
    root(i) = find_root (root, i);
  end
  [~, ~, labels] = unique (root);
  labels = labels(:)';
end

function r = find_root (root, i)
  r = i;
  while root(r) ~= r
    r = root(r);
  end
end

function C = groups_to_cells (labels)
  [sorted, order] = sort (labels);
  ends = [find(diff (sorted)), numel(sorted)];
  starts = [1, ends(1:end-1) + 1];
  C = cell (1, numel (ends));
  for c = 1:numel (ends)
    C{c} = order(starts(c):ends(c));
  end
end

% Agglomerative merging until `groups` clusters remain. T is the negated
% score table: its least entry is the pair with the highest score, and
% unscored pairs (-1e10 in the tables, +1e10 here) are never chosen. Column c
% of near lists the (at most K) clusters with the best scores against c; the
% search looks at the listed pairs while the lists are short against the
% number of clusters, and at the whole table after that.
function [labels, merges, fallbacks] = merge_clusters (G, adjacent, D, C, linkTab, groups, K)
  unscored = 1e10;
  live = numel (C);
  % Whole columns are copied through an index vector: in Octave a plain ':'
  % column shares the table's storage, and the next write would copy the table.
  whole = (1:live)';
  slots = (1:K)';
  T = -linkTab;
  near = best_partners (T, K);
  owner = zeros (1, size (G, 1));
  for c = 1:live
    owner(C{c}) = c;
  end
  merges = 0;
  fallbacks = 0;
  while live > groups
    [best, a, b] = rukLeastNear (T, live, near);
    if best >= unscored
      [best, a, b] = rukLeastNear (T, live);        % pairs that no list holds
    end
    if best >= unscored
      % No scored pair at all: join the smallest cluster to the cluster of
      % the point nearest to it.
      [~, a] = min (cellfun (@numel, C(1:live)));
      dist = min (D(C{a}, :), [], 1);
      dist(C{a}) = Inf;
      [~, p] = min (dist);
      b = owner(p);
      if a > b
        [a, b] = deal (b, a);
      end
      fallbacks = fallbacks + 1;
    end

    % Merge b into a; the last live cluster takes b's place.
    C{a} = [C{a}, C{b}];
    owner(C{b}) = a;
    near(near == b) = a;
    last = live;
    if b ~= last
      C{b} = C{last};
      owner(C{b}) = b;
      T(:, b) = T(whole, last);
      T(b, :) = T(last, :);
      T(b, b) = unscored;
      near(:, b) = near(slots, last);
      near(near == last) = b;
    end
    C{last} = [];
    T(last, :) = unscored;
    T(:, last) = unscored;
    near(:, last) = NaN;
    live = live - 1;
    merges = merges + 1;

    % Rescore the merged cluster against every cluster it shares an edge with;
    % every other pair with it scores 0 and stays unscored.
    T(a, :) = unscored;
    T(:, a) = unscored;
    near(:, a) = NaN;
    others = unique (owner(any (adjacent(:, C{a}), 2)));
    others(others == a) = [];
    if isempty (others)
      continue;
    end
    list = [C(a), C(others)];
    out = zelOneWayScoreAll (G, list, 1);           % a -> each neighbour
    in = zeros (1, numel (others));
    for j = 1:numel (others)
      in(j) = zelOneWayScore (G, list, j + 1, 1);   % each neighbour -> a
    end
    negated = -(out(2:end) + in);
    T(a, others) = negated;
    T(others, a) = negated';
    [~, order] = sort (negated);
    top = others(order(1:min (K, end)));
    near(1:numel (top), a) = top';
    % A neighbour lists a in place of its worst listed partner when a scores
    % better than that one (an empty slot or a gone cluster is the worst).
    lists = near(:, others);
    listed = ~isnan (lists);
    held = repmat (unscored, size (lists));
    cols = repmat (others, K, 1);
    held(listed) = T(sub2ind (size (T), lists(listed), cols(listed)));
    [worst, at] = max (held, [], 1);
    put = ~any (lists == a, 1) & negated < worst;
    near(sub2ind (size (near), at(put), others(put))) = a;
  end
  labels = zeros (1, numel (owner));
  for c = 1:live
    labels(C{c}) = c;
  end
end

% Column c: the (at most K) rows with the least entries of column c below the
% unscored mark, least first; NaN fills the rest.
function near = best_partners (T, K)
  nC = size (T, 1);
  near = NaN (K, nC);
  for c = 1:nC
    scored = find (T(:, c) < 1e10);
    [~, order] = sort (T(scored, c));
    pick = scored(order(1:min (K, end)));
    near(1:numel (pick), c) = pick;
  end
end

% Two panels: the kNN graph with the initial clusters, and the final clusters.
function pic = draw_clusters (X, initial, final, from, to)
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

% Normalised mutual information of two labelings, I(a; b) / sqrt(H(a) H(b)).
function v = nmi (a, b)
  [~, ~, a] = unique (a(:));
  [~, ~, b] = unique (b(:));
  P = accumarray ([a b], 1) / numel (a);
  pa = sum (P, 2);
  pb = sum (P, 1);
  Q = pa * pb;
  nz = P > 0;
  I = sum (P(nz) .* log (P(nz) ./ Q(nz)));
  Ha = -sum (pa(pa > 0) .* log (pa(pa > 0)));
  Hb = -sum (pb(pb > 0) .* log (pb(pb > 0)));
  if Ha == 0 || Hb == 0
    v = double (Ha == Hb);
  else
    v = I / sqrt (Ha * Hb);
  end
end

%!demo
%! % both workflows on synthetic data; the pictures go under tempdir
%! r = linkseg_demo ();
%! fprintf ('NMI: rings %.3f, drawn regions %.3f\n', r.nmi, r.segmentsNmi);

%!error <linkseg_demo: options come as name, value pairs> linkseg_demo ('quiet')
%!error id=linkseg:linkseg_demo:badOption linkseg_demo ('colour', 1)
%!error <linkseg_demo: points must be a whole number of at least 30> linkseg_demo ('points', 2)
