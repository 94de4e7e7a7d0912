% [LABELS, INFO] = cluster_recut (INFO, K, OPT, GIVEN, STARTED): linkseg_cluster(INFO, K, ...),
% new cuts of the tree in INFO without recomputing it (INFO checked by
% cluster_recut_info); the options that apply are minSize and verbose.
% SPDX-License-Identifier: BSD-3-Clause
function [labels, info] = cluster_recut (info, K, opt, given, started)
  for name = {'neighbours', 'near', 'scale', 'maxInitial', 'graph', 'metric', 'columns'}
    if given.(name{1})
      error ('linkseg:linkseg_cluster:badOption', ...
             'linkseg_cluster: %s does not apply to a re-cut of INFO (only minSize and verbose do)', name{1});
    end
  end
  [pt, V, group] = cluster_recut_info (info);
  n = numel (info.initial);
  Ks = cluster_check_k (K, n);
  [labels, minSizes, seconds] = cluster_labels (Ks, pt, info.recut.fallbackAt, group, info.initial, V, opt);
  if opt.verbose    % (the list of K is written only when it is printed: K may be long)
    say_if (true, 'linkseg_cluster: %s clusters cut from INFO%s\n', num2str (Ks), stage_time (toc (started)));
  end
  m = info.initialClusters;
  info.merges = max (m - min (Ks), 0);
  info.fallbacks = nnz (info.recut.fallbackAt(1:info.merges));
  info.minSize = minSizes;
  info.times = struct ('labels', seconds, 'total', toc (started));
end
