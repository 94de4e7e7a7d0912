% The linkage modules on a sparse graph against the same calls on full (graphW):
% a k-nearest-neighbour graph of points in the unit square (k = 10, symmetrised,
% Gaussian weights) with the clusters that joining every point to its nearest
% neighbour makes. zelSeedGrid, zelSeedGridNear (Kc = 8) and a merge loop of 200
% zelOneWayScoreAll calls with 4 zelOneWayScore calls each. The full matrix of
% 20,000 points would take 3.2 GB, so the full calls run at 5,000 points (200 MB).
% BENCH lines: <module> <case> <full (s)> <sparse (s)>; MEM lines: the growth of the
% process's peak resident memory over each call.

% SPDX-License-Identifier: BSD-3-Clause

1;
function [W, C] = knn_graph (n, k)
  rand ('seed', 15);
  X = rand (n, 2);
  nbr = zeros (n, k); d2 = zeros (n, k);
  sq = sum (X .^ 2, 2);
  for b = 1:500:n
    r = b:min (n, b + 499);
    D = sq(r) + sq.' - 2 * X(r, :) * X.';
    D(sub2ind (size (D), 1:numel (r), r)) = Inf;
    [s, idx] = sort (D, 2);
    nbr(r, :) = idx(:, 1:k); d2(r, :) = max (s(:, 1:k), 0);
  end
  sigma2 = mean (d2(:, end));
  A = sparse (repmat ((1:n).', 1, k), nbr, exp (-d2 / sigma2), n, n);
  W = max (A, A.');
  % Components of the nearest-neighbour links, by label propagation.
  label = 1:n; first = nbr(:, 1).';
  do
    old = label;
    label = min (label, label(first));
    for v = 1:n
      label(first(v)) = min (label(first(v)), label(v));
    end
  until (isequal (label, old))
  [~, ~, g] = unique (label);
  C = accumarray (g(:), (1:n).', [], @(v) {sort(v).'}).';
end
function kb = status_kb (field)
  kb = 0;
  fid = fopen ('/proc/self/status');
  if (fid < 0) return; end
  while (true)
    l = fgetl (fid);
    if (! ischar (l)) break; end
    if (strncmp (l, field, numel (field))) kb = sscanf (l(numel (field)+1:end), '%d'); end
  end
  fclose (fid);
end
function [t, mb] = timed (f)
  % Wall time of f() and the growth of the peak resident memory over it: the
  % peak is reset first (Linux: 5 to /proc/self/clear_refs).
  fid = fopen ('/proc/self/clear_refs', 'w');
  if (fid >= 0) fprintf (fid, '5'); fclose (fid); end
  before = status_kb ('VmRSS:');
  tic; f (); t = toc;
  mb = (status_kb ('VmHWM:') - before) / 1024;
end
function t = merge_loop (W, C)
  tic;
  for step = 0:199
    nC = numel (C);
    p = mod (step * 37, nC) + 1;
    row = zelOneWayScoreAll (W, C, p);
    row(p) = -Inf;
    [~, order] = sort (row, 'descend');
    for q = order(1:min(4, end))
      zelOneWayScore (W, C, q, p);
    end
    q = order(1);
    C{p} = [C{p} C{q}];
    C(q) = [];
  end
  t = toc;
end
function report (name, t_full, t_sparse)
  printf ('BENCH %s %s %g %g\n', name{:}, t_full, t_sparse);
end

[S, C] = knn_graph (5000, 10);
[L1, O1] = zelSeedGridNear (S, C, 8);
[t_near, m_near] = timed (@() zelSeedGridNear (S, C, 8));
[t_grid, m_grid] = timed (@() zelSeedGrid (S, C, true));
t_loop = merge_loop (S, C);
F = full (S);
[L2, O2] = zelSeedGridNear (F, C, 8);
assert (isequaln (L1, L2) && isequaln (O1, O2));
[t_near_full, m_near_full] = timed (@() zelSeedGridNear (F, C, 8));
[t_grid_full, m_grid_full] = timed (@() zelSeedGrid (F, C, true));
t_loop_full = merge_loop (F, C);
printf ('MEM knn5000 (%d clusters, tables %.0f MB): peak growth (MB) zelSeedGridNear %.0f sparse, %.0f full; zelSeedGrid %.0f sparse, %.0f full; full (graphW) itself %.0f\n', ...
        numel (C), 2 * numel (C)^2 * 8 / 2^20, m_near, m_near_full, m_grid, m_grid_full, numel (F) * 8 / 2^20);
report ({'zelSeedGridNear', 'knn5000_k10_kc8_full_vs_sparse'}, t_near_full, t_near);
report ({'zelSeedGrid', 'knn5000_k10_full_vs_sparse'}, t_grid_full, t_grid);
report ({'zelOneWayScoreAll', 'knn5000_merge_loop_200_full_vs_sparse'}, t_loop_full, t_loop);
clear S C F L1 O1 L2 O2;

[S, C] = knn_graph (20000, 10);
printf ('MEM knn20000: %d stored weights, %d clusters, sparse graph %.1f MB (full: %.0f MB)\n', nnz (S), ...
        numel (C), (nnz (S) * 16 + 8 * (columns (S) + 1)) / 2^20, 20000^2 * 8 / 2^20);
[t_grid20, m_grid20] = timed (@() zelSeedGrid (S, C, true));
[t_near20, m_near20] = timed (@() zelSeedGridNear (S, C, 8));
t_loop20 = merge_loop (S, C);
printf ('MEM knn20000 sparse (tables %.0f MB): peak growth (MB) zelSeedGrid %.0f, zelSeedGridNear %.0f (with rukFindKcCluster)\n', ...
        2 * numel (C)^2 * 8 / 2^20, m_grid20, m_near20);
printf ('SPARSE knn20000 (s): zelSeedGrid %g zelSeedGridNear %g merge loop %g\n', t_grid20, t_near20, t_loop20);
