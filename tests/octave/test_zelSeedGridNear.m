% Octave calls of zelSeedGridNear as users make them: with the shipped
% rukFindKcCluster, and with a mask function of the test's own placed first on
% the path.

% SPDX-License-Identifier: BSD-3-Clause

W = zeros (3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
C = {[1 2], 3};
[L, O] = zelSeedGridNear (W, C, 1);
expect_same (L, [-1e10, 65/4; 65/4, -1e10], 'linkTab');
expect_same (O, [-1e10, 5.25; 11, -1e10], 'oneWayTab');

% Plain references in the documented order of the sums.
function m = meanlink (W, A, B)
  s1 = 0; s2 = 0;
  for y = B(:)'
    c = fix (y - 0.5) + 1;
    for x = A(:)'
      r = fix (x - 0.5) + 1; s1 = s1 + W(c, r); s2 = s2 + W(r, c);
    end
  end
  m = (s1 + s2) / (numel (A) * numel (B));
end
function T = meantable (W, K)
  nC = numel (K); T = -1e10 * ones (nC);
  for i = 1:nC
    for j = 1:i-1
      T(j,i) = -meanlink (W, K{j}, K{i}); T(i,j) = T(j,i);
    end
  end
end
% zelSeedGrid's tables kept only where the mask marks a pair above the diagonal.
function [L, O] = masked (Lg, Og, mask)
  nC = rows (Lg); keep = triu (mask != 0, 1); keep = keep | keep.';
  L = Lg; L(tril (true (nC))) = 0; L = L + L.'; L(! keep) = -1e10;
  O = Og; O(! keep) = -1e10;
end

rand ('seed', 5); randn ('seed', 5);
n = 60; R = randn (n); R(rand (n) < 0.3) = 0;
R(:, 60) = 0; R(60, :) = 0;   % vertex 60 has no weight: its pairs are handed as -0
K = {randi(59, 1, 4), randi(59, 3, 1), reshape(randi(59, 1, 6), 3, 2), [7 7 7], randi(59, 1, 5) + 0.4, 60, 21:24, 31};
nC = numel (K);
[Lg, Og] = zelSeedGrid (R, K, true);

% The shipped function: Kc nearest clusters; every pair once Kc >= nC - 1.
for Kc = [1 2 3 nC-1 nC+5]
  [L, O] = zelSeedGridNear (R, K, Kc);
  mask = rukFindKcCluster (meantable (R, K), Kc);
  [wantL, wantO] = masked (Lg, Og, mask);
  expect_same (L, wantL, sprintf ('linkTab, Kc %d', Kc));
  expect_same (O, wantO, sprintf ('oneWayTab, Kc %d', Kc));
end
[L, O] = zelSeedGridNear (R, K, nC);
assert (all (L(! eye (nC)) != -1e10));
expect_error (@() zelSeedGridNear (R, K, 0), 'rukFindKcCluster: Kc must be a positive whole number');
expect_error (@() zelSeedGridNear (R, K, 'two'), 'rukFindKcCluster: Kc must be a positive whole number');

% A mask function of our own, first on the path.
global NEAR_TEST
dir = tempname (); mkdir (dir);
fid = fopen (fullfile (dir, 'rukFindKcCluster.m'), 'w');
fprintf (fid, '%s\n', ...
  'function near = rukFindKcCluster (table, param)', ...
  '  global NEAR_TEST', ...
  '  NEAR_TEST.table = table; NEAR_TEST.param = param; NEAR_TEST.calls += 1;', ...
  '  switch (NEAR_TEST.mode)', ...
  '    case ''mask'',   near = NEAR_TEST.mask;', ...
  '    case ''double'', near = double (NEAR_TEST.mask);', ...
  '    case ''sparse'', near = sparse (NEAR_TEST.mask);', ...
  '    case ''short'',  near = true (1, 2);', ...
  '    case ''error'',  error (''mytest:mask'', ''my mask function failed'');', ...
  '  end', ...
  'end');
fclose (fid);
unwind_protect
  addpath (dir);
  NEAR_TEST = struct ('mode', 'mask', 'mask', false (nC), 'calls', 0, 'table', [], 'param', []);
  mask = false (nC); mask(1, 3) = true; mask(2, 7) = true; mask(6, 2) = true; mask(4, 4) = true;
  NEAR_TEST.mask = mask;
  param = {'anything', 3};
  [L, O] = zelSeedGridNear (R, K, param);
  assert (NEAR_TEST.calls == 1);
  expect_same (NEAR_TEST.table, meantable (R, K), 'table handed over');
  assert (isequal (NEAR_TEST.param, param));
  t = NEAR_TEST.table(1, 6);
  assert (t == 0 && 1 / t == -Inf);   % no weight: -0
  [wantL, wantO] = masked (Lg, Og, mask);
  expect_same (L, wantL, 'own mask linkTab');
  expect_same (O, wantO, 'own mask oneWayTab');
  assert (L(2, 6) == -1e10 && L(4, 4) == -1e10);   % marks below the diagonal are not read

  % Nothing marked: -1e10 everywhere; everything marked: zelSeedGrid mirrored.
  NEAR_TEST.mask = tril (true (nC));
  [L, O] = zelSeedGridNear (R, K, 1);
  expect_same (L, -1e10 * ones (nC), 'no marks linkTab'); expect_same (O, -1e10 * ones (nC), 'no marks oneWayTab');
  NEAR_TEST.mask = true (nC);
  [L, O] = zelSeedGridNear (R, K, 1);
  [wantL, wantO] = masked (Lg, Og, true (nC));
  expect_same (L, wantL, 'all marks linkTab'); expect_same (O, wantO, 'all marks oneWayTab');

  % An empty list still calls the function, with a 0-by-0 table.
  NEAR_TEST.calls = 0; NEAR_TEST.mask = false (0);
  [L, O] = zelSeedGridNear (R, {}, 1);
  assert (NEAR_TEST.calls == 1 && isequal (size (NEAR_TEST.table), [0 0]));
  assert (isequal (size (L), [0 0]) && isequal (size (O), [0 0]));

  % Bad answers are clear errors, and the function's own error comes through.
  NEAR_TEST.mask = true (nC);
  NEAR_TEST.mode = 'double';
  expect_error (@() zelSeedGridNear (R, K, 1), 'rukFindKcCluster must return a full logical array', ...
                'linkseg:zelSeedGridNear:nearMaskNotLogical');
  NEAR_TEST.mode = 'sparse';
  expect_error (@() zelSeedGridNear (R, K, 1), 'rukFindKcCluster must return a full logical array');
  NEAR_TEST.mode = 'short';
  expect_error (@() zelSeedGridNear (R, K, 1), 'rukFindKcCluster returned 2 mask elements; nC*nC = 64 are needed', ...
                'linkseg:zelSeedGridNear:nearMaskTooShort');
  NEAR_TEST.mode = 'error';
  expect_error (@() zelSeedGridNear (R, K, 1), 'my mask function failed');
unwind_protect_cleanup
  rmpath (dir);
  delete (fullfile (dir, 'rukFindKcCluster.m'));
  rmdir (dir);
end_unwind_protect

% The shipped function again, and the module's own checks.
[L, O] = zelSeedGridNear (W, C, 1);
expect_same (L, [-1e10, 65/4; 65/4, -1e10], 'shipped again');
expect_error (@() zelSeedGridNear (W, C), 'Wrong number of input!', 'linkseg:zelSeedGridNear:wrongInputCount');
expect_error (@() zelSeedGridNear (ones (2, 3), C, 1), 'graphW is not a square matrix!');
expect_error (@() zelSeedGridNear (W, 3, 1), 'initClusters is not a cell!');
expect_error (@() zelSeedGridNear (W, {[1 2], uint8(3)}, 1), 'cluster 2 of initClusters must be a full double array');
expect_error (@() zelSeedGridNear (W, {[1 2], -1}, 1), 'cluster 2 of initClusters holds a vertex number outside 1 ... 3');
expect_same (zelSeedGridNear (W, C, 1), [-1e10, 65/4; 65/4, -1e10], 'after errors');
