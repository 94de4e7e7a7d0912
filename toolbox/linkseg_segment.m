%LINKSEG_SEGMENT  Segment an image into K regions by its edges (spectral).
%
%   [SEGMENTS, INFO] = linkseg_segment(IMG, K) segments IMG, at its own
%   resolution, into K segments.
%   [SEGMENTS, INFO] = linkseg_segment(IMG, K, NAME, VALUE, ...) sets options.
%
%   The steps, each timed in INFO.times:
%     gridlinks        every pixel's neighbours within 'radius' rows and
%                      columns (all of them, or a sample of 'sample').
%     edges            the grey image (RGB weighed 0.299, 0.587, 0.114) is
%                      blurred (5-by-5 binomial); the edge magnitude is the
%                      length of its gradient, the edge phase the sign of
%                      its Laplacian, which flips in the middle of an edge.
%     edgecrossweight  each pair weighs exp(-B^2/(8 sigma^2)), B the
%                      strongest edge the segment between the pixels crosses.
%     dropsmall        the weights above 'threshold' are kept.
%     sidescale        D^-1/2 W D^-1/2, D the degrees.
%     eigs             the leading eigenvectors, with mirrormatvec on the
%                      lower triangle as the operator (a tiny brightness
%                      term, 1e-4 times the grey value scaled to [0, 1], on
%                      the diagonal sets apart pieces of the graph that no
%                      weight joins). Up to 5000 pixels eigs (fixed start
%                      vector, tolerance 1e-6) solves directly; a larger
%                      image is solved on the grid of its 2-by-2 blocks
%                      first (recursively; the coarse operator is P'*A*P
%                      for the orthonormal block aggregation P), and the
%                      coarse vectors are refined on the full grid by
%                      'smoothing' block products with mirrormatvec and a
%                      Rayleigh-Ritz step.
%     kmeans           k-means on the rows of the eigenvectors scaled to unit
%                      length: 5 restarts from fixed seeds (the first from
%                      farthest-first seeds, the others k-means++ from a
%                      generator of its own), the one of least sum of
%                      squares kept (for more than 20000 pixels chosen on
%                      20000 pixels evenly spread, then run on all).
%
%   Inputs
%     IMG  NR-by-NC grey or NR-by-NC-by-3 RGB image, uint8, uint16, single,
%          double or logical (integers are scaled by their largest value),
%          at least 2 rows and 2 columns, no NaN or Inf.
%     K    the number of segments, a whole number, 2 <= K <= NR*NC/4.
%
%   Options (name, value pairs; the defaults were chosen on the evaluation
%   in bench/octave/eval_quality.m)
%     'radius'        neighbourhood radius of gridlinks, a whole number of at
%                     least 1 or a pair [rows columns] (default 5).
%     'sample'        the sampling fraction of gridlinks, 0 < F <= 1
%                     (default 1: every neighbour; below 1 gridlinks draws
%                     the sample from a generator seeded by the clock, so
%                     results then differ from second to second).
%     'sigma'         the edge scale of edgecrossweight, a positive number
%                     (default: the largest edge magnitude / 6, or 1 for a
%                     flat image).
%     'threshold'     weights up to it are dropped, 0 <= T < 1
%                     (default 1e-2).
%     'eigenvectors'  how many leading eigenvectors (default K, at least 2
%                     and fewer than the pixels).
%     'smoothing'     block steps with mirrormatvec on every grid level
%                     above the coarsest (default 2; see eigs above).
%     'verbose'       true: print every stage with its time (default false).
%
%   Outputs
%     SEGMENTS  NR-by-NC double, segment numbers 1 ... K, numbered in the
%               order they first appear in column-major order.
%     INFO      struct: sigma (the scale used), pairs (the pixel pairs of
%               gridlinks), kept (weights kept by dropsmall), eigenvalues
%               (descending; Ritz values on the full grid), levels (grid
%               levels solved), operatorApplications (mirrormatvec
%               products, all levels), and times (seconds per stage: gridlinks, edges,
%               edgecrossweight, dropsmall, sidescale, eigs, kmeans, total).
%
%   With 'sample' 1 (the default) the result is deterministic, and no global
%   random state is changed. A 321-by-481 image at radius 5 takes about
%   ten seconds on one core (see make bench).
%
%   Errors (identifiers linkseg:linkseg_segment:<reason>)
%     wrongInputCount "linkseg_segment: two inputs are needed: img and K"
%     badImage        "linkseg_segment: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, uint16, single, double or logical"
%     tooSmall        "linkseg_segment: img must have at least 2 rows and 2 columns"
%     notFinite       "linkseg_segment: img holds NaN at row <r>, column <c>"
%                     (likewise Inf; the first such pixel in column-major order)
%     badK            "linkseg_segment: K must be a whole number of at least 2"
%     tooManySegments "linkseg_segment: <K> segments are too many for <n> pixels (at most <n/4>)"
%     badOption       "linkseg_segment: options come as name, value pairs"
%     unknownOption   "linkseg_segment: unknown option <name>"
%     badOption       "linkseg_segment: radius must be a whole number of at least 1, or two"
%     badOption       "linkseg_segment: sample must be a number in (0, 1]"
%     badOption       "linkseg_segment: sigma must be a positive number"
%     badOption       "linkseg_segment: threshold must be a number in [0, 1)"
%     badOption       "linkseg_segment: eigenvectors must be a whole number within 2 ... <n-1>"
%     badOption       "linkseg_segment: smoothing must be a whole number within 0 ... 100"
%     badOption       "linkseg_segment: verbose must be true or false"
%   Errors of the modules come through unchanged.
%
%   Example:
%     img = zeros(24, 32); img(:, 17:end) = 1; img(5:12, 4:11) = 0.5;
%     [segments, info] = linkseg_segment(img, 3);
%     [segments(1, 1), segments(1, 32), segments(8, 8)]   % 1 3 2
%     numel(info.eigenvalues)                             % 3
%
%   See also linkseg_cluster, gridlinks, edgecrossweight, mirrormatvec.

% SPDX-License-Identifier: BSD-3-Clause

function [segments, info] = linkseg_segment (img, K, varargin)
  started = tic;
  if nargin < 2
    error ('linkseg:linkseg_segment:wrongInputCount', 'linkseg_segment: two inputs are needed: img and K');
  end
  gray = check_image (img);
  [nr, nc] = size (gray);
  npix = nr * nc;
  if ~(isnumeric (K) && isscalar (K) && isreal (K) && K == fix (K) && K >= 2)
    error ('linkseg:linkseg_segment:badK', 'linkseg_segment: K must be a whole number of at least 2');
  end
  K = double (K);
  if K * 4 > npix
    error ('linkseg:linkseg_segment:tooManySegments', ...
           'linkseg_segment: %d segments are too many for %d pixels (at most %d)', K, npix, floor (npix / 4));
  end
  opt = parse_options (varargin, K, npix);
  say = @(varargin) say_if (opt.verbose, varargin{:});
  times = struct ('gridlinks', 0, 'edges', 0, 'edgecrossweight', 0, 'dropsmall', 0, ...
                  'sidescale', 0, 'eigs', 0, 'kmeans', 0, 'total', 0);
  say ('linkseg_segment: %d x %d pixels, %d segments\n', nr, nc, K);

  t = tic;
  if opt.sample < 1
    [pairIdx, pairStart] = gridlinks ([nr nc], opt.radius, opt.sample);
  else
    [pairIdx, pairStart] = gridlinks ([nr nc], opt.radius);
  end
  pairs = double (pairStart(end));
  times.gridlinks = toc (t);
  say ('  %-16s %d pixel pairs within %s rows and columns%s\n', 'gridlinks', pairs, ...
       radius_text (opt.radius), stage_time (times.gridlinks));

  t = tic;
  [mag, phase] = edges_of (gray);
  times.edges = toc (t);
  say ('  %-16s edge magnitude and phase from the gradients%s\n', 'edges', stage_time (times.edges));

  t = tic;
  sigma = opt.sigma;
  how = 'given';
  if isempty (sigma)
    sigma = max (mag(:)) / 6;                       % what edgecrossweight derives
    how = 'derived';
    if ~(sigma > 0)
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
  A = N + brightness (gray);
  clear N;
  m = opt.eigenvectors;
  count_applications (0);
  [U, ev, levels] = leading_vectors (A, gray, m, opt, sigma);
  clear A;
  applications = count_applications (-1);
  times.eigs = toc (t);
  say ('  %-16s %d leading eigenvectors over %d grid levels, %d products with mirrormatvec (eigenvalues %.5f ... %.5f)%s\n', ...
       'eigs', m, levels, applications, ev(1), ev(end), stage_time (times.eigs));

  t = tic;
  unit = bsxfun (@rdivide, U, max (sqrt (sum (U .^ 2, 2)), eps));
  segments = reshape (first_appearance (kmeans_restarts (unit, K, 5)), nr, nc);
  times.kmeans = toc (t);
  say ('  %-16s %d segments from the rows of the eigenvectors%s\n', 'k-means', K, stage_time (times.kmeans));
  times.total = toc (started);
  say ('  %-16s%s\n', 'total', stage_time (times.total));
  info = struct ('sigma', sigma, 'pairs', pairs, 'kept', kept, 'eigenvalues', ev, ...
                 'levels', levels, 'operatorApplications', applications, 'times', times);
end

% ---- Inputs and options ----------------------------------------------------
function gray = check_image (img)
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
  if isinteger (img)
    img = double (img) / double (intmax (class (img)));
  else
    img = double (img);
  end
  bad = ~isfinite (img);
  if any (bad(:))
    bad = any (bad, 3);
    at = find (bad, 1);
    [r, c] = ind2sub (size (bad), at);
    what = 'Inf';
    if any (isnan (img(r, c, :)))
      what = 'NaN';
    end
    error ('linkseg:linkseg_segment:notFinite', 'linkseg_segment: img holds %s at row %d, column %d', ...
           what, r, c);
  end
  if size (img, 3) == 3
    gray = 0.299 * img(:, :, 1) + 0.587 * img(:, :, 2) + 0.114 * img(:, :, 3);
  else
    gray = img;
  end
end

function opt = parse_options (args, K, npix)
  opt = struct ('radius', 5, 'sample', 1, 'sigma', [], 'threshold', 1e-2, 'eigenvectors', K, ...
                'smoothing', 2, 'verbose', false);
  if mod (numel (args), 2) ~= 0
    error ('linkseg:linkseg_segment:badOption', 'linkseg_segment: options come as name, value pairs');
  end
  for i = 1:2:numel (args)
    name = args{i};
    value = args{i+1};
    if ~ischar (name) || ~isfield (opt, name)
      error ('linkseg:linkseg_segment:unknownOption', 'linkseg_segment: unknown option %s', to_text (name));
    end
    number = isnumeric (value) && isreal (value) && ~isempty (value) && ~issparse (value);
    switch name
      case 'radius'
        ok = number && numel (value) <= 2 && all (value == fix (value)) && all (value >= 1) ...
             && all (value < 1e6);
        text = 'a whole number of at least 1, or two';
      case 'sample'
        ok = number && isscalar (value) && value > 0 && value <= 1;
        text = 'a number in (0, 1]';
      case 'sigma'
        ok = number && isscalar (value) && value > 0 && value < Inf;
        text = 'a positive number';
      case 'smoothing'
        ok = number && isscalar (value) && value == fix (value) && value >= 0 && value <= 100;
        text = 'a whole number within 0 ... 100';
      case 'threshold'
        ok = number && isscalar (value) && value >= 0 && value < 1;
        text = 'a number in [0, 1)';
      case 'eigenvectors'
        ok = number && isscalar (value) && value == fix (value) && value >= 2 && value <= npix - 1;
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
      value = logical (value);
    else
      value = double (value);
    end
    opt.(name) = value;
  end
end

function s = to_text (x)
  if ischar (x)
    s = x;
  else
    s = ['of class ' class(x)];
  end
end

function s = radius_text (r)
  if numel (r) == 2 && r(1) ~= r(2)
    s = sprintf ('%d and %d', r(1), r(2));
  else
    s = sprintf ('%d', r(1));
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

% ---- Stages ------------------------------------------------------------------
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

% The m leading eigenvectors of the symmetric sparse A over an NR-by-NC grid,
% eigenvalues descending. Up to 5000 pixels: eigs, with mirrormatvec on the
% lower triangle as the operator. Larger grids: the same problem on the grid
% of 2-by-2 blocks first (the Galerkin operator P'*A*P, P the orthonormal
% block aggregation), its vectors carried up by P, then `smoothing` block
% steps with mirrormatvec and a Rayleigh-Ritz step on the grid itself. The
% near-equal eigenvalues of weakly joined regions make a single-vector solver
% take hundreds of products on a large grid; the coarse grids take them
% instead, and each finer grid adds (smoothing + 1) * m products.
function [U, ev, levels] = leading_vectors (A, gray, m, opt, sigma)
  n = size (A, 1);
  if n <= 5000 || min (size (gray)) < 8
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
  [coarse, P] = halve (gray);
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
function A = pixel_operator (gray, opt, sigma)
  [nr, nc] = size (gray);
  if opt.sample < 1
    [pairIdx, pairStart] = gridlinks ([nr nc], opt.radius, opt.sample);
  else
    [pairIdx, pairStart] = gridlinks ([nr nc], opt.radius);
  end
  [mag, phase] = edges_of (gray);
  W = dropsmall (edgecrossweight (mag, phase, pairIdx, pairStart, sigma), opt.threshold);
  f = 1 ./ sqrt (full (sum (W, 2)));
  A = sidescale (W, f, f) + brightness (gray);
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
function [coarse, P] = halve (gray)
  [nr, nc] = size (gray);
  [I, J] = ndgrid (1:nr, 1:nc);
  block = ceil (I(:) / 2) + (ceil (J(:) / 2) - 1) * ceil (nr / 2);
  members = accumarray (block, 1);
  coarse = reshape (accumarray (block, gray(:)) ./ members, ceil (nr / 2), ceil (nc / 2));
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

function labels = first_appearance (labels)
  [~, firstAt] = unique (labels, 'first');
  [~, order] = sort (firstAt);
  map = zeros (max (labels), 1);
  map(labels(firstAt(order))) = 1:numel (order);
  labels = map(labels);
end

% Tests: run them with `test linkseg_segment` in Octave.
%!test
%! % the example of the help
%! img = zeros(24, 32); img(:, 17:end) = 1; img(5:12, 4:11) = 0.5;
%! [segments, info] = linkseg_segment(img, 3);
%! assert ([segments(1, 1), segments(1, 32), segments(8, 8)], [1 3 2]);   % 1 3 2
%! assert (numel(info.eigenvalues), 3);                                   % 3
%! truth = ones (24, 32); truth(:, 17:end) = 3; truth(5:12, 4:11) = 2;
%! assert (segments, truth);
%! assert (linkseg_segment (uint8 (255 * img), 3), truth);
%!test
%! half = false (20, 20); half(:, 11:end) = true;
%! assert (linkseg_segment (half, 2), 1 + half);
%!error <two inputs are needed> linkseg_segment (ones (8))
%!error id=linkseg:linkseg_segment:tooSmall linkseg_segment (ones (1, 40), 2)
%!error id=linkseg:linkseg_segment:notFinite linkseg_segment ([1 NaN; 0 1; 1 1; 0 0], 2)
%!error id=linkseg:linkseg_segment:badK linkseg_segment (ones (8), 1)
%!error id=linkseg:linkseg_segment:tooManySegments linkseg_segment (ones (4, 5), 6)
%!error id=linkseg:linkseg_segment:badImage linkseg_segment (int8 (ones (8)), 2)
%!error id=linkseg:linkseg_segment:unknownOption linkseg_segment (ones (8), 2, 'bogus', 1)
%!error id=linkseg:linkseg_segment:badOption linkseg_segment (ones (8), 2, 'radius', 0)
