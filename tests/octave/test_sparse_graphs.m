% Every linkage module called with a sparse graphW gives, bit for bit, what the
% same call with full (graphW) gives: signed zeros and NaN positions included, on
% unsymmetric random graphs with NaN and +-Inf weights, complex graphs (real part
% read), repeated and fractional members and empty clusters.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 15); randn ('seed', 15);
for trial = 1:12
  n = 5 + 7 * trial;
  S = sprandn (n, n, 0.02 + 0.03 * mod (trial, 4));
  if (mod (trial, 3) == 0)
    S(randi (n), randi (n)) = NaN;
    S(randi (n), randi (n)) = Inf;
    S(randi (n), randi (n)) = -Inf;
  end
  if (mod (trial, 4) == 1)
    S = S + 1i * sprandn (n, n, 0.05);
  end
  F = full (S);
  nC = 3 + mod (trial, 5);
  C = cell (1, nC);
  for k = 1:nC
    C{k} = randi (n, 1, randi ([0 6]));
  end
  C{1} = [C{1} C{1}(1:min(end, 1))];        % a vertex listed twice
  C{2} = randi (n, 2, 2) + 0.4;              % fractional members, a matrix
  C{3} = [];                                 % an empty cluster
  label = sprintf ('trial %d', trial);
  for k = 1:nC
    to = mod (3 * k, nC) + 1;
    [t1, a1, b1] = zelLinkScore (S, C{k}, C{to});
    [t2, a2, b2] = zelLinkScore (F, C{k}, C{to});
    expect_same ([t1 a1 b1], [t2 a2 b2], [label ' zelLinkScore']);
    expect_same (zelOneWayScore (S, C, k, to), zelOneWayScore (F, C, k, to), [label ' zelOneWayScore']);
    expect_same (zelOneWayScoreAll (S, C, k), zelOneWayScoreAll (F, C, k), [label ' zelOneWayScoreAll']);
  end
  for flag = [true false]
    [L1, O1] = zelSeedGrid (S, C, flag);
    [L2, O2] = zelSeedGrid (F, C, flag);
    expect_same (L1, L2, [label ' zelSeedGrid linkTab']);
    expect_same (O1, O2, [label ' zelSeedGrid oneWayTab']);
  end
  [L1, O1] = zelSeedGridNear (S, C, 2);
  [L2, O2] = zelSeedGridNear (F, C, 2);
  expect_same (L1, L2, [label ' zelSeedGridNear linkTab']);
  expect_same (O1, O2, [label ' zelSeedGridNear oneWayTab']);
end

% Pairs that no weight links: +0 scores and -0 in the mean-link table, as full.
S = sparse ([1 2], [2 1], [2 3], 4, 4);
C = {1, 2, 3, 4};
[L1, O1] = zelSeedGrid (S, C, true);
expect_same (L1, zelSeedGrid (full (S), C, true), 'unlinked linkTab');
expect_same (O1(3, 4), 0, 'unlinked score is +0');
[L1, O1] = zelSeedGridNear (S, C, 3);
[L2, O2] = zelSeedGridNear (full (S), C, 3);
expect_same (L1, L2, 'unlinked near linkTab');
expect_same (O1, O2, 'unlinked near oneWayTab');

% A sparse logical graphW is refused; the session goes on.
expect_error (@() zelSeedGrid (sparse (true (3)), {1, 2}, true), ...
              'graphW must be a double matrix, full or sparse', 'linkseg:zelSeedGrid:notDouble');
expect_error (@() zelSeedGridNear (sparse (3, 4), {1, 2}, 1), 'graphW is not a square matrix!');
expect_same (zelOneWayScore (sparse ([0 1; 2 0]), {1, 2}, 1, 2), 2, 'still alive');
