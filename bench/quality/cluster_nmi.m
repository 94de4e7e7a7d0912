% SPDX-License-Identifier: BSD-3-Clause
function [v, ari] = cluster_nmi (truth, labels)
  % CLUSTER_NMI  The scores of the clustering evaluation: [NMI, ARI] of two
  %   labellings of the same points, from linkseg_nmi, the toolbox's one NMI
  %   (arithmetic normalisation, natural logarithms: scikit-learn's default)
  %   and the adjusted Rand index. linkseg_nmi is private to the toolbox;
  %   cluster_quality_dirs puts the built private/ folder on the path.
  [v, ari] = linkseg_nmi (truth, labels);
end
