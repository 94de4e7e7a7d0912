% linkseg_cluster on data it was not tuned on: the same partition in any
% row order (ties and copies included) and in any order of a graph's
% vertices, far heavy-tail points that take no cluster, two half-moons that
% the former default joined, a jitter on integer values, and a tie at the
% last neighbour.

% SPDX-License-Identifier: BSD-3-Clause

state = 7;                                         % the seed of the local generator

function same = same_partition (a, b)
  % Whether two labellings are one partition up to renaming.
  [~, ~, a] = unique (a(:));
  [~, ~, b] = unique (b(:));
  pairs = unique ([a b], 'rows');
  same = rows (pairs) == max (a) && rows (pairs) == max (b);
end

function share = recovered (labels, truth)
  % The share of points in the majority label of their class, when every
  % class has a majority label of its own (else 0).
  K = max (truth);
  major = zeros (1, K);
  hits = 0;
  for c = 1:K
    in = labels(truth == c);
    major(c) = mode (in);
    hits = hits + nnz (in == major(c));
  end
  share = hits / numel (truth) * (numel (unique (major)) == K);
end

% ---- Row order: the same partition for every order of the rows. Small
% integers (many copies, every distance tied with others), binary features,
% and the copies of a blob set; each with K alone and with several K. Then
% the vertices of a graph.
function [u, state] = uniform (n, state)
  u = zeros (n, 1);
  for k = 1:n
    state = mod (16807 * state, 2147483647);
    u(k) = state / 2147483647;
  end
end
[u, state] = uniform (600, state);
C = [0 0; 3 3; 0 4];
ints = C(repelem ((1:3)', 100), :) + round (3 * (reshape (u, 300, 2) - 0.5));
[u, state] = uniform (16 * 60, state);
proto = [1 1 1 1 0 0 0 0 1 1 0 0 1 0 1 0; 0 0 0 0 1 1 1 1 1 1 0 0 0 1 0 1; 1 0 1 0 1 0 1 0 0 0 1 1 1 1 1 1];
bits = xor (proto(repelem ((1:3)', 20), :), reshape (u, 60, 16) < 0.15);
[u, state] = uniform (80, state);
copies = kron ([reshape(u(1:40), 20, 2); reshape(u(41:80), 20, 2) + 2], ones (6, 1));
cases = {'small integers', ints, [3 2 5]; 'binary', double(bits), [3 4]; 'copies', copies, [2 3]};
for c = 1:rows (cases)
  [name, X, Ks] = cases{c, :};
  n = rows (X);
  base = linkseg_cluster (X, Ks);
  for p = 1:3
    [u, state] = uniform (n, state);
    [~, order] = sort (u);
    L = linkseg_cluster (X(order, :), Ks);
    back(order, :) = L;
    for j = 1:numel (Ks)
      assert (same_partition (base(:, j), back(:, j)), '%s, order %d, K = %d: another partition', name, p, Ks(j));
    end
  end
  clear back;
end

% A graph: the vertices of W in any order give the same partition, though
% its weights tie (the neighbour graph of the small integers).
[~, info] = linkseg_cluster (ints, 3);
W = info.graph;
nv = rows (W);
base = linkseg_cluster (W, [3 5], 'graph', true);
for p = 1:3
  [u, state] = uniform (nv, state);
  [~, order] = sort (u);
  L = linkseg_cluster (W(order, order), [3 5], 'graph', true);
  back(order, :) = L;
  assert (same_partition (base(:, 1), back(:, 1)) && same_partition (base(:, 2), back(:, 2)), ...
          'graph, order %d: another partition', p);
end

% ---- Heavy tails, as reported: three unit blobs of 1000 points and 0, 5 or
% 30 points 3*randn./rand.^1.5 away. Every blob is recovered whole; the
% tail points take none of the three clusters.
for tail = [0 5 30]
  randn ('state', 3); rand ('state', 3);
  B = [randn(1000, 2); randn(1000, 2) + [8 0]; randn(1000, 2) + [0 8]];
  T = 3 * randn (tail, 2) ./ (rand (tail, 1) .^ 1.5);
  labels = linkseg_cluster ([B; T], 3);
  share = recovered (labels(1:3000), repelem ((1:3)', 1000));
  assert (share >= 0.995, '%d tail points: %.4f of the blobs recovered, sizes %s', tail, share, ...
          mat2str (accumarray (labels, 1)'));
end

% ---- Two half-moons of 300 points with noise 0.1 (the two seeds that lost
% one moon: 465 / 135 points).
for s = [21 5]
  randn ('seed', s); rand ('seed', s);
  t = pi * rand (600, 1);
  X = [[cos(t(1:300)) sin(t(1:300))]; [1 - cos(t(301:end)) 0.5 - sin(t(301:end))]] + 0.1 * randn (600, 2);
  labels = linkseg_cluster (X, 2);
  share = recovered (labels, repelem ([1; 2], 300));
  assert (share >= 0.99, 'moons, seed %d: %.4f recovered, sizes %s', s, share, mat2str (accumarray (labels, 1)'));
end

% ---- Near copies: values on a grid (here integers) read through a jitter
% far below 1e-4 of the spread give the vertices and the partition of the
% exact values; a tie at the last neighbour is kept whole.
X = kron ([0 0; 0 1; 1 0; 6 6; 6 7; 7 6; 0 6; 1 6; 0 7], ones (5, 1));
[labels, info] = linkseg_cluster (X, 3);
[u, state] = uniform (numel (X), state);
[jittered, jinfo] = linkseg_cluster (X + 1e-8 * reshape (u - 0.5, size (X)), 3);
assert (isequal (labels, jittered) && isequal (labels, repelem ((1:3)', 15)), 'jittered copies: %s', mat2str (jittered'));
assert (isequal (jinfo.distinct, info.distinct) && rows (jinfo.graph) == 9, 'near copies are not one vertex');
% A point with eight points at exactly the same distance 10 along the axes
% of 4-D, each the first of a run of four outward (0.5 apart, so the runs
% do not list the centre): with 3 neighbours the centre links to all eight.
E = [eye(4); -eye(4)];
X = [zeros(1, 4); kron(E, [10; 10.5; 11; 11.5])];
[~, sinfo] = linkseg_cluster (X, 2, 'neighbours', 3);
assert (nnz (sinfo.graph(:, sinfo.distinct(1))) == 8, 'the centre links to %d of the 8 tied points', ...
        nnz (sinfo.graph(:, sinfo.distinct(1))));

% ---- Columns in units apart ('columns'): two classes 0.01 apart in a column
% of spread about 0.003 beside a column of spread about 5 that holds no
% class. Read as given the wide column sets every distance and the classes
% are lost; 'auto' (the spreads differ by more than a factor 100) multiplies
% every column by the power of two nearest 1/spread, which is the partition
% of X .* INFO.columnScale read as given, in any row order. A spread ratio
% below 100 leaves X as it is.
[u, state] = uniform (240, state);
truth = repelem ([1; 2], 60);
X = [20 * u(1:120), 0.001 * u(121:240) + 0.01 * (truth - 1)];
[auto, ainfo] = linkseg_cluster (X, 2);
assert (recovered (auto, truth) == 1, 'columns auto: %s', mat2str (accumarray (auto, 1)'));
assert (isequal (ainfo.columnScale, pow2 ([-2 8])), 'columnScale %s', mat2str (ainfo.columnScale));
assert (isequal (linkseg_cluster (X, 2, 'columns', 'spread'), auto));
assert (isequal (linkseg_cluster (X .* ainfo.columnScale, 2, 'columns', 'raw'), auto));
raw = linkseg_cluster (X, 2, 'columns', 'raw');
assert (recovered (raw, truth) < 0.9, 'read as given the narrow column should not count');
p = [120:-2:2, 119:-2:1];
assert (same_partition (linkseg_cluster (X(p, :), 2), auto(p)), 'columns auto: row order');
[~, ninfo] = linkseg_cluster ([X(:, 1), 20 * u(121:240)], 2);   % ratio about 1: as given
assert (isequal (ninfo.columnScale, [1 1]));
% A jitter far below the precision on a constant column gives it no units.
[~, ninfo] = linkseg_cluster ([X(:, 1), 20 * u(121:240), 1 + 1e-9 * (u(1:120) - 0.5)], 2);
assert (isequal (ninfo.columnScale, [1 1 1]), 'jittered constant column: %s', mat2str (ninfo.columnScale));
[~, cinfo] = linkseg_cluster (X + 1, 2, 'metric', 'cosine');     % cosine keeps the rows' directions
assert (isequal (cinfo.columnScale, [1 1]));
