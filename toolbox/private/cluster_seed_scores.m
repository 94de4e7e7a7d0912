% [LINKTAB, NEAR, SPENT] = cluster_seed_scores (V, C, NEAR, SAY): the scores
% of the near pairs of the initial clusters C (zelSeedGridNear, Kc = NEAR,
% at most m - 1), the Kc used and the seconds spent; with verbose, the
% stage's line.
% SPDX-License-Identifier: BSD-3-Clause
function [linkTab, near, spent] = cluster_seed_scores (V, C, near, say)
  t = tic;
  m = numel (C);
  near = min (near, max (m - 1, 1));
  linkTab = [];
  if m > 1
    linkTab = zelSeedGridNear (V.G, C, near);
  end
  spent = toc (t);
  if m > 1
    say ('  %-16s %d x %d score table, %d near pairs scored (Kc = %d)%s\n', 'zelSeedGridNear', ...
         m, m, nnz (triu (linkTab > -1e10, 1)), near, stage_time (spent));
  end
end
