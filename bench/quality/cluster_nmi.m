% SPDX-License-Identifier: BSD-3-Clause
function [v, ari] = cluster_nmi (truth, labels)
  % CLUSTER_NMI  The scores of the clustering evaluation: [NMI, ARI] of two
  %   labellings of the same points, from linkseg_nmi, the toolbox's one NMI
  %   (arithmetic normalisation, natural logarithms: scikit-learn's default)
  %   and the adjusted Rand index. linkseg_nmi is private to the toolbox: the
  %   private/ folder beside linkseg_cluster goes on the path when it is
  %   not on it yet.
  if (numel (truth) != numel (labels))
    error ('cluster_nmi: the labellings have %d and %d points', numel (truth), numel (labels));
  end
  if (! exist ('linkseg_nmi', 'file'))
    addpath (fullfile (fileparts (which ('linkseg_cluster')), 'private'));
  end
  [v, ari] = linkseg_nmi (truth, labels);
end
