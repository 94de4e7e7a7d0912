% [V, TIMES] = cluster_graph (X, OPT, SAY): the vertices and the weighted
% graph of linkseg_cluster. For points, the vertices are the distinct rows of
% X in ascending order of their values (copies of a point are one vertex,
% listed once per copy in the member lists, so every copy counts in the
% scores; points that agree to about 1e-4 of the spread are copies too),
% centred and scaled by a power of two so that squared distances neither
% underflow nor overflow. Each vertex links to its 'neighbours' nearest and
% to those that tie with the last of them. For a graph, its vertices in the
% order of their weights (canonical_order). V holds:
%   n, of (vertex of every point), mult (copies per vertex), P (the scaled
%   points, [] for a graph), unit (their scale factor), tol (1e-4 of the
%   spread, in the units of P; distances that differ by a tenth of it tie),
%   G (the graph that is scored), Gt (its transpose, [] when it is
%   symmetric), S (G + G', or G when symmetric, without its diagonal:
%   adjacency and link strength), nearest (the vertex every vertex joins
%   first), kn, scale (in the units of X), gapUnit (the far-outlier
%   distance, in the units of P).
% TIMES starts the stage times of INFO.times, with linkseg_knn and graph set.
% SPDX-License-Identifier: BSD-3-Clause
function [V, times] = cluster_graph (X, opt, say)
  times = struct ('linkseg_knn', 0, 'graph', 0, 'initial', 0, 'zelSeedGridNear', 0, 'merging', 0, ...
                  'tree', 0, 'labels', 0, 'total', 0);
  if opt.graph
    [V, times.graph] = weight_graph (X, opt, say);
    return;
  end
  say ('linkseg_cluster: %d points in %d dimensions\n', size (X, 1), size (X, 2));
  rule = opt.columns;
  if strcmp (opt.metric, 'cosine')
    rule = 'raw';                                 % the rows' directions are the data
  end
  V = distinct_points (X, rule);
  kn = min (opt.neighbours, V.n - 1);
  [d2, nbr, keep, times.linkseg_knn] = tied_neighbours (V.P, kn, V.tol / 10, opt.verbose);
  say ('  %-16s %d nearest neighbours of %d distinct points%s\n', 'linkseg_knn', kn, V.n, ...
       stage_time (times.linkseg_knn));
  t = tic;
  V.kn = kn;
  [s, sig] = weight_scale (d2(1:kn, :), kn, opt.scale, V.unit);
  V.scale = s * V.unit ^ 2;
  V.gapUnit = 2 * sqrt (sum (V.mult' * (V.P .^ 2)) / size (X, 1));   % twice the root mean square radius
  from = repmat (1:V.n, size (d2, 1), 1);
  if ischar (opt.scale)
    w = exp (-d2(:) ./ (20 * reshape (sig(from) .* sig(max (nbr, 1)), [], 1)));
  elseif kn > 0
    % The global scale (derived or given), widened for a pair where either point's 3rd
    % neighbour lies beyond it: a point in a sparse region (a heavy tail, a
    % far outlier) keeps weights to its nearest points instead of falling
    % out of the graph, where it would become a cluster of its own; a point
    % of a dense region keeps the global scale, so small tight groups stay
    % apart.
    reach = d2(min (3, kn), :);
    pair = max (s, max (reshape (reach(from), [], 1), reshape (reach(max (nbr, 1)), [], 1)));
    w = exp (-d2(:) ./ pair);
  else
    w = exp (-d2(:) / s);
  end
  w = w(keep(:)); from = from(keep); nbr = nbr(keep);
  G = sparse (from(:), nbr(:), w, V.n, V.n);
  % Both ways; a pair that only one of the two lists weighs half: a dense
  % group does not draw in the sparse points beside it that list its
  % points, when its own points list each other instead.
  G = (G + G') / 2;
  V.G = G;
  V.Gt = [];
  V.S = G;
  if kn > 0
    first = [true; diff(from(:)) ~= 0];           % every vertex's nearest leads its kept entries
    nearest = reshape (nbr(first), 1, []);
    apart = reshape (w(first), 1, []) <= 0;       % no edge to the nearest: it stays alone
    nearest(apart) = find (apart);
  else
    nearest = 1:V.n;
  end
  V.nearest = nearest;
  times.graph = toc (t);
  if opt.verbose
    say ('  %-16s %d edges weighted exp(-d^2/%.3g), sparse%s\n', 'kNN graph', nnz (triu (G, 1)), V.scale, ...
         stage_time (times.graph));
  end
end

% The vertices of a weight matrix W (checked, sparse): every vertex its own,
% in the order of canonical_order, so that every tie later broken by vertex
% number is broken by the graph's weights, not by the order of its vertices.
function [V, spent] = weight_graph (W, opt, say)
  n = size (W, 1);
  say ('linkseg_cluster: a graph of %d vertices\n', n);
  t = tic;
  order = canonical_order (W);
  W = W(order, order);
  V.n = n; V.of = zeros (n, 1); V.of(order) = 1:n; V.mult = ones (n, 1); V.P = []; V.unit = 1; V.columnScale = [];
  V.G = W;
  if issymmetric (W)
    S = W;
    V.Gt = [];
  else
    V.Gt = W';
    S = W + V.Gt;
  end
  S = S - spdiags (diag (S), 0, n, n);
  V.S = S;
  V.nearest = strongest_neighbour (S);
  V.kn = 0; V.scale = NaN; V.gapUnit = Inf;
  spent = toc (t);
  if opt.verbose
    say ('  %-16s %d edges%s\n', 'graph', nnz (triu (S, 1)), stage_time (spent));
  end
end

% An order of the vertices of W that follows its weights alone: colours
% refined round by round (as in the Weisfeiler-Lehman test) from every
% vertex's colour and its edges both ways (their count, their weights by
% rank, the colours at their other ends), until the colours stop
% dividing; the vertices by colour, then by number. Vertices the weights
% cannot tell apart (a symmetric graph) keep their order among themselves.
% The sums are of whole numbers modulo a prime below 2^26, so exact.
function order = canonical_order (W)
  n = size (W, 1);
  [i, j, w] = find (W);
  [~, ~, r] = unique (w);
  r = r(:); i = i(:); j = j(:);
  prime = 67108859;
  colour = ones (n, 1);
  count = 1;
  sum_mod = @(at, v) mod (accumarray (at, mod (v, prime), [n 1]), prime);
  for round = 1:20
    F = [colour, sum_mod(i, ones (size (r))), sum_mod(i, r), sum_mod(i, colour(j)), ...
         sum_mod(i, mod (r, prime) .* colour(j)), sum_mod(j, ones (size (r))), sum_mod(j, r), ...
         sum_mod(j, colour(i)), sum_mod(j, mod (r, prime) .* colour(i))];
    [~, ~, colour] = unique (F, 'rows');
    colour = colour(:);
    if max (colour) == count
      break;
    end
    count = max (colour);
  end
  [~, order] = sortrows ([colour, (1:n)']);
end

% The distinct rows of X in ascending (lexicographic) order of their values,
% centred and scaled by a power of two: n, of, mult, P, unit, tol of V.
% Every later step that breaks a tie by vertex number so breaks it by the
% points' values, and the same points in any row order give the same
% vertices, the same graph and the same partition. (-0 and 0 are one value:
% adding 0 makes every -0 a 0.)
% Points that agree to a precision q are copies of one point too: q is the
% power of two at or below 1e-4 of a robust spread (the root sum of squares
% of every column's 5% to 95% range over 3.29, the standard deviation of a
% normal column; its standard deviation where that range is 0; so that far
% outliers do not widen it, nor a column of mostly equal values narrow it
% to nothing), and the rows whose
% values round to the same multiples of q are one vertex at the mean of
% their points (summed in ascending order, so the same bits in any row
% order), ordered by those multiples. When every value of X lies within q/8
% of a multiple of q (integers, binary features, values with few binary
% digits: exactly on it), X is read as those multiples: noise far below q
% (a jitter that breaks ties, rounding) then leaves the points, and so the
% partition, as they were. tol is 1e-4 of the spread in the units of P.
function V = distinct_points (X, rule)
  n = size (X, 1);
  sorted = sort (X, 1);
  dev = (sorted(1 + floor (0.95 * (n - 1)), :) - sorted(1 + ceil (0.05 * (n - 1)), :)) / 3.29;
  robust = dev;
  sd = std (X, 1, 1);
  dev(~(dev > 0)) = sd(~(dev > 0));
  % the columns that vary over their 5% to 95% range by more than the
  % precision the values are read to (below): a jitter on a constant column
  % does not make it a column of its own units
  ranged = robust > 1e-4 * sqrt (sum (dev .^ 2));
  [X, dev, V.columnScale] = column_units (X, dev, ranged, rule);
  tol = 1e-4 * sqrt (sum (dev .^ 2));
  q = 0;
  if tol > 0 && tol < Inf
    q = pow2 (floor (log2 (tol)));
    onGrid = round (X / q) * q;
    if max (abs (X(:) - onGrid(:))) <= q / 8
      X = onGrid;                                 % grid values read through noise below q/8
    end
  end
  [P, ~, of] = unique (X + 0, 'rows');
  nu = size (P, 1);
  mult = accumarray (of(:), 1, [nu 1]);
  if q > 0
    [~, ~, cell] = unique (round (P / q), 'rows');
    cell = cell(:);
    nc = max (cell);
    if nc < nu
      sums = zeros (nc, size (P, 2));
      weight = accumarray (cell, mult, [nc 1]);
      for c = 1:size (P, 2)
        sums(:, c) = accumarray (cell, mult .* P(:, c), [nc 1]) ./ weight;
      end
      P = sums;
      of = cell(of);
      mult = weight;
      nu = nc;
    end
  end
  V.n = nu; V.of = of(:); V.mult = mult;
  P = bsxfun (@minus, P, mean (P, 1));
  top = max (abs (P(:)));
  unit = 1;
  if top > 0
    unit = pow2 (nextpow2 (top));
  end
  V.P = P / unit; V.unit = unit;
  V.tol = tol / unit;
end

% The columns of X read in units of their spread, when they are measured in
% units apart (RULE, the option 'columns'; 'auto': the robust spreads DEV of
% the columns that vary over their 5% to 95% range, RANGED, differ by more
% than a factor 100, so that the widest column alone would set every
% distance and the narrow ones, wine's hue beside its proline, would count
% for nothing; 'spread': always; 'raw': never). Each column with a positive
% spread is then multiplied by the power of two nearest 1/DEV (exact:
% integers stay whole numbers, ties stay ties); F holds the factors (all 1
% when not rescaled). Columns constant over their 5% to 95% range (a few
% values apart from the rest, as in an image's border pixels), to the
% precision of the values, do not count towards the test: their spread says
% little about their units.
function [X, dev, f] = column_units (X, dev, ranged, rule)
  f = ones (1, size (X, 2));
  switch rule
    case 'raw'
      return;
    case 'auto'
      apart = nnz (ranged) >= 2 && max (dev(ranged)) > 100 * min (dev(ranged));
      if ~apart
        return;
      end
  end
  positive = dev > 0;
  f(positive) = pow2 (-round (log2 (dev(positive))));
  X = bsxfun (@times, X, f);
  dev = dev .* f;
end

% The kn nearest neighbours of every row of P (cluster_neighbours) and the
% neighbours beyond them whose distance ties with the kn-th one within tol
% (1e-5 of the spread):
% a tie at the last place is kept whole (up to 3 * kn neighbours in all)
% rather than cut by which of the tied points comes first, so that which
% neighbours count does not change under noise far below tol. Such ties
% are a property of values on a grid (integers, binary features): they are
% searched for in full when at least 1% of the vertices tie at the last
% place; on other data (a few chance near-ties) only the (kn+1)-th
% neighbour is looked at, so the search costs about what kn costs. KEEP
% marks the entries that count (the first kn rows always).
function [d2, nbr, keep, spent] = tied_neighbours (P, kn, tol, verbose)
  n = size (P, 1);
  kx = min (kn + 1, n - 1);
  [d2, nbr, spent] = cluster_neighbours (P, kx, verbose);
  keep = true (size (d2));
  if kx == kn
    return;
  end
  edge = sqrt (d2(kn, :));
  tied = sqrt (d2(kx, :)) - edge <= tol;
  if nnz (tied) >= 0.01 * n
    kx = min (3 * kn, n - 1);
    [d2, nbr, again] = cluster_neighbours (P, kx, verbose);
    spent = spent + again;
  end
  keep = bsxfun (@le, sqrt (d2) - edge, tol);
  keep(1:kn, :) = true;
end

% The weight scale s in the units of the scaled points, and with 'local'
% the per-point scales sig (the global s is then the typical one, reported).
function [s, sig] = weight_scale (d2, kn, scale, unit)
  sig = [];
  if ischar (scale)
    % A scale per point: sig(i), the distance of point i to its 7th
    % neighbour (its last when it has fewer), and a pair i, j weighs
    % exp(-d^2 / (20 * sig(i) * sig(j))) (the factor it was measured with).
    % Distinct points lie apart, so sig is positive unless the distances
    % underflow: such points take the least positive sig (1 if none is).
    sig = ones (1, size (d2, 2));
    if kn > 0
      sig = sqrt (d2(min (7, kn), :));
      positive = sig > 0;
      if any (positive)
        sig(~positive) = min (sig(positive));
      else
        sig(:) = 1;
      end
    end
    s = 20 * median (sig) ^ 2;
  elseif isempty (scale)
    base = 0;
    if kn > 0
      base = median (d2(:));                      % robust: far outliers do not move it
      if ~(base > 0)
        base = mean (d2(:));
      end
    end
    if ~(base > 0)
      base = 1;
    end
    s = 5 * base;
  else
    s = scale / unit ^ 2;
  end
end

% The vertex of the strongest weight of every vertex (itself when it has none;
% the lowest-numbered among equal weights).
function nearest = strongest_neighbour (S)
  [w, nearest] = max (S, [], 1);
  nearest = full (nearest);
  none = full (w) <= 0;
  nearest(none) = find (none);
end
