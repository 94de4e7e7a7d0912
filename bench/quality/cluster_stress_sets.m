% SPDX-License-Identifier: BSD-3-Clause
function sets = cluster_stress_sets ()
  % CLUSTER_STRESS_SETS  The drawn stress cases of the clustering evaluation,
  %   each standing for a kind of data a method fails on without being tuned
  %   for it. A struct array with fields group, name, file (the CSV base
  %   name), X, y (true classes 1 ... K), K and scored (a logical n-by-1:
  %   the points the scores count; the others are tail points whose class is
  %   not defined), every case from its own seed:
  %     heavy tails   three unit blobs of 1000 points 8 apart and 0, 5 or 30
  %                   points 3*randn./rand.^1.5 from the origin (scored on
  %                   the blobs): the tail points must not take clusters
  %     tight group   126 points of spread 0.3 beside 225 of spread 2 in 5-D,
  %                   3 apart (three seeds): a small dense group in a broad one
  %     many copies   683 points of 9 integer features in 1 ... 10, two
  %                   classes (444 low values, 239 spread): most rows repeat
  %     integer ties  3000 points of 4 integer features, three classes about
  %                   centres 3 apart (unit spread, rounded): every distance
  %                   ties with many others
  %     binary        101 points of 16 binary features, four classes, each
  %                   a prototype with every bit flipped with probability
  %                   0.15: nearly every distance ties
  %     noise dims    three unit blobs 6 apart in 2-D beside 8 dimensions of
  %                   unit noise, 900 points
  %     moons         two half-moons of 300 points each, noise 0.05, 0.10
  %                   and 0.15, seeds 1 ... 10 (and the two seeds 21 and 5 at
  %                   0.10 that lost one: old generators seeded by 'seed')
  %     rings         two rings of radius 1 and 2, 300 points each, radial
  %                   noise 0.12, seeds 1 ... 10
  sets = struct ('group', {}, 'name', {}, 'file', {}, 'X', {}, 'y', {}, 'K', {}, 'scored', {});

  for tail = [0 5 30]                              % the reproduction, exactly as reported
    randn ('state', 3); rand ('state', 3);
    B = [randn(1000, 2); randn(1000, 2) + [8 0]; randn(1000, 2) + [0 8]];
    T = 3 * randn (tail, 2) ./ (rand (tail, 1) .^ 1.5);
    y = [repelem((1:3)', 1000); ones(tail, 1)];
    sets(end+1) = make_set ('heavy tails', sprintf ('%d tail points', tail), sprintf ('stress_tail%d', tail), ...
                            [B; T], y, [true(3000, 1); false(tail, 1)]);
  end

  for s = 1:3
    seed (100 + s);
    X = [2 * randn(225, 5); 0.3 * randn(126, 5) + [3 0 0 0 0]];
    sets(end+1) = make_set ('tight group', sprintf ('seed %d', s), sprintf ('stress_tight%d', s), ...
                            X, [ones(225, 1); 2 * ones(126, 1)]);
  end

  seed (111);
  lo = min (10, max (1, round (1 + abs (1.3 * randn (444, 9)))));
  hi = min (10, max (1, round (6 + 2.5 * randn (239, 9))));
  sets(end+1) = make_set ('many copies', '683 x 9, values 1-10', 'stress_copies', [lo; hi], ...
                          [ones(444, 1); 2 * ones(239, 1)]);

  seed (112);
  C = [0 0 0 0; 3 3 0 0; 0 3 3 0];
  y = repelem ((1:3)', 1000);
  sets(end+1) = make_set ('integer ties', '3000 x 4', 'stress_ties', round (C(y, :) + randn (3000, 4)), y);

  seed (114);
  proto = rand (4, 16) > 0.5;
  y = 1 + mod ((0:100)', 4);
  sets(end+1) = make_set ('binary', '101 x 16', 'stress_binary', xor (proto(y, :), rand (101, 16) < 0.15), y);

  seed (113);
  C = [0 0; 6 0; 3 5];
  y = repelem ((1:3)', 300);
  sets(end+1) = make_set ('noise dims', '2 + 8 dims', 'stress_noisedims', ...
                          [C(y, :) + randn(900, 2), randn(900, 8)], y);

  for noise = [0.05 0.10 0.15]
    for s = 1:10
      [X, y] = moons (s, noise);
      sets(end+1) = make_set ('moons', sprintf ('noise %.2f seed %d', noise, s), ...
                              sprintf ('stress_moons%02d_%d', round (100 * noise), s), X, y);
    end
  end
  for s = [21 5]
    [X, y] = moons (s, 0.1);
    sets(end+1) = make_set ('moons', sprintf ('noise 0.10 seed %d (reported)', s), ...
                            sprintf ('stress_moons10_%d', s), X, y);
  end

  for s = 1:10
    seed (200 + s);
    a = 2 * pi * rand (600, 1);
    y = 1 + ((1:600)' > 300);
    r = y + 0.12 * randn (600, 1);
    sets(end+1) = make_set ('rings', sprintf ('seed %d', s), sprintf ('stress_rings_%d', s), ...
                            [r .* cos(a), r .* sin(a)], y);
  end
end

% The two half-moons of the report: 300 points each, the noise added to both
% coordinates; the old generators seeded by 'seed' (as in the report).
function [X, y] = moons (s, noise)
  randn ('seed', s); rand ('seed', s);
  t = pi * rand (600, 1);
  X = [[cos(t(1:300)) sin(t(1:300))]; [1 - cos(t(301:end)) 0.5 - sin(t(301:end))]] + noise * randn (600, 2);
  y = [ones(300, 1); 2 * ones(300, 1)];
end

function s = make_set (group, name, file, X, y, scored)
  if (nargin < 6)
    scored = true (rows (X), 1);
  end
  [~, ~, y] = unique (y(:));
  s = struct ('group', group, 'name', name, 'file', file, 'X', double (X), 'y', y, 'K', max (y(scored)), ...
              'scored', scored);
end

function seed (s)
  rand ('state', s); randn ('state', s);
end
