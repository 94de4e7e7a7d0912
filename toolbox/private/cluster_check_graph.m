% G = cluster_check_graph (W): the weight matrix of linkseg_cluster checked
% (errors notSquare, badW) and as a sparse double matrix.
% SPDX-License-Identifier: BSD-3-Clause
% W as a sparse double matrix; weights far from 1 (below 2^-100 or above
% 2^100 at the most) are scaled by a power of two, so that the scores, sums
% of products of weights, neither underflow nor overflow.
function G = cluster_check_graph (W)
  if ~((isnumeric (W) || islogical (W)) && ndims (W) == 2 && size (W, 1) == size (W, 2) ...
       && size (W, 1) >= 1)
    error ('linkseg:linkseg_cluster:notSquare', 'linkseg_cluster: W must be a square matrix');
  end
  if ~isreal (W)
    error ('linkseg:linkseg_cluster:badW', 'linkseg_cluster: W must be real numeric, finite and non-negative');
  end
  G = sparse (double (W));
  [~, ~, v] = find (G);
  if any (~isfinite (v) | v < 0)
    error ('linkseg:linkseg_cluster:badW', 'linkseg_cluster: W must be real numeric, finite and non-negative');
  end
  top = max ([v; 0]);
  if top > 0 && (top < 2^-100 || top > 2^100)
    G = G / pow2 (nextpow2 (top));
  end
end
