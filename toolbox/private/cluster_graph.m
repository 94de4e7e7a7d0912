% [V, TIMES] = cluster_graph (X, OPT, SAY): the vertices and the weighted
% graph of linkseg_cluster. For points, the vertices are the distinct rows of
% X in the order they first appear (copies of a point are one vertex, listed
% once per copy in the member lists, so every copy counts in the scores),
% centred and scaled by a power of two so that squared distances neither
% underflow nor overflow. V holds:
%   n, of (vertex of every point), mult (copies per vertex), P (the scaled
%   points, [] for a graph), unit (their scale factor), G (the graph that is
%   scored), Gt (its transpose, [] when it is symmetric), S (G + G', or G
%   when symmetric, without its diagonal: adjacency and link strength),
%   nearest (the vertex every vertex joins first), kn, scale (in the units of
%   X), gapUnit (the far-outlier distance, in the units of P).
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
  V = distinct_points (X);
  kn = min (opt.neighbours, V.n - 1);
  [d2, nbr, times.linkseg_knn] = cluster_neighbours (V.P, kn);
  say ('  %-16s %d nearest neighbours of %d distinct points%s\n', 'linkseg_knn', kn, V.n, ...
       stage_time (times.linkseg_knn));
  t = tic;
  V.kn = kn;
  [s, sig] = weight_scale (d2, kn, opt.scale, V.unit);
  V.scale = s * V.unit ^ 2;
  V.gapUnit = 2 * sqrt (sum (V.mult' * (V.P .^ 2)) / size (X, 1));   % twice the root mean square radius
  from = repmat (1:V.n, kn, 1);
  if ischar (opt.scale)
    w = exp (-d2(:) ./ (20 * reshape (sig(from) .* sig(max (nbr, 1)), [], 1)));
  else
    w = exp (-d2(:) / s);
  end
  G = sparse (from(:), nbr(:), w, V.n, V.n);
  G = max (G, G');                                % j near i or i near j: both ways
  V.G = G;
  V.Gt = [];
  V.S = G;
  if kn > 0
    nearest = nbr(1, :);
    apart = w(1:kn:end)' <= 0;                    % no edge to the nearest: it stays alone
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

% The vertices of a weight matrix W (checked, sparse): every vertex its own.
function [V, spent] = weight_graph (W, opt, say)
  n = size (W, 1);
  say ('linkseg_cluster: a graph of %d vertices\n', n);
  t = tic;
  V.n = n; V.of = (1:n)'; V.mult = ones (n, 1); V.P = []; V.unit = 1;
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

% The distinct rows of X in the order they first appear, centred and scaled
% by a power of two: n, of, mult, P, unit of V.
function V = distinct_points (X)
  [~, firstAt, of] = unique (X, 'rows', 'first');
  [~, order] = sort (firstAt);
  pos(order) = 1:numel (order);
  of = pos(of(:))';
  P = X(firstAt(order), :);
  nu = size (P, 1);
  V.n = nu; V.of = of(:); V.mult = accumarray (of(:), 1, [nu 1]);
  P = bsxfun (@minus, P, mean (P, 1));
  top = max (abs (P(:)));
  unit = 1;
  if top > 0
    unit = pow2 (nextpow2 (top));
  end
  V.P = P / unit; V.unit = unit;
end

% The weight scale s in the units of the scaled points, and with 'local'
% the per-point scales sig (the global s is then the typical one, reported).
function [s, sig] = weight_scale (d2, kn, scale, unit)
  sig = [];
  if ischar (scale)
    % A scale per point: sig(i), the distance of point i to its 7th
    % neighbour (its last when it has fewer), and a pair i, j weighs
    % exp(-d^2 / (20 * sig(i) * sig(j))); 20 as for the global scale.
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
    s = 20 * base;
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
