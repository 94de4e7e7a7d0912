% rukFindKcCluster as zelSeedGridNear and users call it.

% SPDX-License-Identifier: BSD-3-Clause

T = -[0 5 1; 5 0 2; 1 2 0]; T(1:4:end) = -1e10;
expect_same (rukFindKcCluster (T, 1), logical ([0 1 0; 1 0 1; 0 1 0]), 'example');
expect_same (rukFindKcCluster (T, 2), ! eye (3), 'Kc 2');
expect_same (rukFindKcCluster (T, 50), ! eye (3), 'Kc beyond nC');
expect_same (rukFindKcCluster (T, int32 (1)), rukFindKcCluster (T, 1), 'integer Kc');
expect_same (rukFindKcCluster (zeros (0), 1), false (0), 'no clusters');
expect_same (rukFindKcCluster (-1e10, 3), false, 'one cluster');

% Ties go to the lower cluster number (-0 and 0 are equal); NaN is never near.
T = [-1e10 -0 0 -1; -0 -1e10 NaN 0; 0 NaN -1e10 -3; -1 0 -3 -1e10];
expect_same (rukFindKcCluster (T, 1), logical ([0 1 0 1; 1 0 0 0; 0 0 0 1; 1 0 1 0]), 'ties');
N = rukFindKcCluster (T, 3);
assert (! N(2, 3) && ! N(3, 2) && nnz (N) == 10);

% A plain reference: for each cluster, its Kc nearest others by a stable sort.
function near = reference (T, Kc)
  nC = rows (T); near = false (nC);
  for r = 1:nC
    others = find ((1:nC)' != r & ! isnan (T(:, r)));
    [~, o] = sort (T(others, r));
    pick = others(o(1:min (Kc, numel (others))));
    near(pick, r) = true; near(r, pick) = true;
  end
end
rand ('seed', 9);
for trial = 1:20
  nC = randi (12);
  A = round (4 * rand (nC)) / 4; A = -(A + A.'); A(rand (nC) < 0.1) = NaN; A = min (A, A.');
  A(1:nC+1:end) = -1e10;
  for Kc = 1:nC
    expect_same (rukFindKcCluster (A, Kc), reference (A, Kc), sprintf ('trial %d Kc %d', trial, Kc));
  end
end

% Errors.
expect_error (@() rukFindKcCluster (T, 0), 'rukFindKcCluster: Kc must be a positive whole number', ...
              'linkseg:rukFindKcCluster:badKc');
expect_error (@() rukFindKcCluster (T, 1.5), 'rukFindKcCluster: Kc must be a positive whole number');
expect_error (@() rukFindKcCluster (T, [1 2]), 'rukFindKcCluster: Kc must be a positive whole number');
expect_error (@() rukFindKcCluster (T, Inf), 'rukFindKcCluster: Kc must be a positive whole number');
expect_error (@() rukFindKcCluster (T, true), 'rukFindKcCluster: Kc must be a positive whole number');
expect_error (@() rukFindKcCluster (T, {1}), 'rukFindKcCluster: Kc must be a positive whole number');
expect_error (@() rukFindKcCluster (ones (2, 3), 1), 'rukFindKcCluster: the table must be a square real double matrix', ...
              'linkseg:rukFindKcCluster:badTable');
expect_error (@() rukFindKcCluster (single (T), 1), 'rukFindKcCluster: the table must be a square real double matrix');
expect_error (@() rukFindKcCluster (T), 'rukFindKcCluster: two inputs are needed: the table and Kc', ...
              'linkseg:rukFindKcCluster:wrongInputCount');
