% Octave calls of zelSeedGrid as users make them.

% SPDX-License-Identifier: BSD-3-Clause

W = zeros (3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
C = {[1 2], 3};
[L, O] = zelSeedGrid (W, C, true);
expect_same (L, [-1e10, 65/4; -1e10, -1e10], 'linkTab');
expect_same (O, [-1e10, 5.25; 11, -1e10], 'oneWayTab');
[L, O] = zelSeedGrid (W, C, false);
expect_same (L, [-1e10, 32; -1e10, -1e10], 'plain linkTab');
expect_same (O, [-1e10, 21; 11, -1e10], 'plain oneWayTab');
% Any logical or numeric flag: its first element decides.
expect_same (zelSeedGrid (W, C, 1), zelSeedGrid (W, C, true), 'numeric flag');
expect_same (zelSeedGrid (W, C, int8 ([0 1])), zelSeedGrid (W, C, false), 'first element');
expect_same (zelSeedGrid (W, C, sparse (true)), zelSeedGrid (W, C, true), 'sparse flag');

% The identities with the other modules, bit for bit, on a random graph whose
% clusters are rows, columns and matrices with repeated and fractional members.
rand ('seed', 3); randn ('seed', 3);
n = 50; R = randn (n); R(rand (n) < 0.25) = 0; R(5, :) = -0;
K = {randi(n, 1, 4), randi(n, 3, 1), reshape(randi(n, 1, 4), 2, 2), [8 8 2], randi(n, 1, 5) + 0.4, 5, 11:14};
nC = numel (K);
[L, O] = zelSeedGrid (R, K, true);
[Lp, Op] = zelSeedGrid (R, K, false);
for i = 1:nC
  for j = 1:nC
    if (j == i)
      assert (L(j,i) == -1e10 && O(j,i) == -1e10 && Lp(j,i) == -1e10);
      continue;
    end
    expect_same (O(j,i), zelOneWayScore (R, K, j, i), sprintf ('oneWayTab(%d,%d)', j, i));
    expect_same (Op(j,i) / numel (K{j})^2, O(j,i), sprintf ('plain oneWayTab(%d,%d)', j, i));
    if (j < i)
      expect_same (L(j,i), zelLinkScore (R, K{j}, K{i}), sprintf ('linkTab(%d,%d)', j, i));
      expect_same (Lp(j,i), Op(j,i) + Op(i,j), sprintf ('plain linkTab(%d,%d)', j, i));
    else
      assert (L(j,i) == -1e10 && Lp(j,i) == -1e10);
    end
  end
end
% One output only gives the same linkTab.
expect_same (zelSeedGrid (R, K, true), L, 'one output');

% Empty lists, single and empty clusters.
[L, O] = zelSeedGrid (W, {}, true);
assert (isequal (size (L), [0 0]) && isequal (size (O), [0 0]));
[L, O] = zelSeedGrid (W, {[1 3]}, true);
expect_same (L, -1e10, 'single linkTab'); expect_same (O, -1e10, 'single oneWayTab');
[L, O] = zelSeedGrid (W, {[1 2], [], 3}, true);
assert (isnan (L(1,2)) && isnan (L(2,3)) && L(1,3) == 65/4);
assert (isnan (O(2,1)) && isnan (O(2,3)) && O(1,2) == 0 && O(3,2) == 0);

% Errors, each leaving Octave running.
expect_error (@() zelSeedGrid (W, C), 'Wrong number of input!', 'linkseg:zelSeedGrid:wrongInputCount');
expect_error (@() zelSeedGrid (W, C, []), 'normalise must not be empty', 'linkseg:zelSeedGrid:empty');
expect_error (@() zelSeedGrid (W, C, 'yes'), 'normalise must be a logical or numeric array');
expect_error (@() zelSeedGrid (ones (3, 3, 2), C, true), 'graphW is not a square matrix!');
expect_error (@() zelSeedGrid (single (W), C, true), 'graphW must be a full double array');
expect_error (@() zelSeedGrid (W, struct ('a', 1), true), 'initClusters is not a cell!');
expect_error (@() zelSeedGrid (W, {1, {2}}, true), 'cluster 2 of initClusters must be a full double array');
expect_error (@() zelSeedGrid (W, {1, 3.5}, true), 'cluster 2 of initClusters holds a vertex number outside 1 ... 3');

% The checks of normalise (added by the module) wait for the shape and cell checks.
expect_error (@() zelSeedGrid (ones (2, 3), {1, 2}, false (0)), 'graphW is not a square matrix!', 'linkseg:zelSeedGrid:notSquare');
expect_error (@() zelSeedGrid (zeros (3), 5, 'a'), 'initClusters is not a cell!', 'linkseg:zelSeedGrid:notCell');
expect_error (@() zelSeedGrid (W, C, {1}), 'normalise must be a logical or numeric array', 'linkseg:zelSeedGrid:notLogical');
expect_error (@() zelSeedGrid (W, C, false (0)), 'normalise must not be empty', 'linkseg:zelSeedGrid:empty');
% nC*nC must stay below 2^31: 46341 empty clusters are refused before any table is made.
many = cell (1, 46341);
expect_error (@() zelSeedGrid (zeros (0), many, true), 'Too many clusters: nC*nC must stay below 2^31', 'linkseg:zelSeedGrid:tooLarge');
expect_error (@() zelSeedGridNear (zeros (0), many, 2), 'Too many clusters: nC*nC must stay below 2^31', 'linkseg:zelSeedGridNear:tooLarge');
[a, b] = zelSeedGrid (zeros (0), cell (1, 3), false);
expect_same (a, [-1e10 0 0; -1e10 -1e10 0; -1e10 -1e10 -1e10], 'three empty clusters');

% Still alive and still right.
expect_same (zelSeedGrid (W, C, true), [-1e10, 65/4; -1e10, -1e10], 'after errors');
