% SPDX-License-Identifier: BSD-3-Clause
function [nmi, commit] = cluster_baseline (sets)
  % CLUSTER_BASELINE  The NMI of every set under the defaults linkseg_cluster
  %   had before they were chosen on this evaluation (cluster_baseline.txt,
  %   commit COMMIT), NaN for a set it does not list. SETS is the struct
  %   array of cluster_quality_sets; its field selection ('full' or 'quick')
  %   picks the rows, since the quick sets are smaller draws.
  commit = 'e62bbbd';
  nmi = NaN (numel (sets), 1);
  if (! isfield (sets, 'selection'))
    return;
  end
  fid = fopen (fullfile (fileparts (mfilename ('fullpath')), 'cluster_baseline.txt'));
  c = textscan (fid, '%s %s %f', 'CommentStyle', '#');
  fclose (fid);
  for s = 1:numel (sets)
    k = find (strcmp (c{1}, sets(s).selection) & strcmp (c{2}, sets(s).file), 1);
    if (! isempty (k))
      nmi(s) = c{3}(k);
    end
  end
end
