% KS = cluster_check_k (K, N): the K of linkseg_cluster as a row of doubles
% (badK); the labels (N-by-numel(K) doubles) must fit in the memory this
% process can still take (available_memory; outOfMemory).
% SPDX-License-Identifier: BSD-3-Clause
function Ks = cluster_check_k (K, n)
  ok = (isnumeric (K) || islogical (K)) && isreal (K) && ~isempty (K) && isvector (K) && ~issparse (K);
  if ok
    Ks = double (K(:)');
    ok = all (Ks == fix (Ks) & Ks >= 1 & Ks <= n);
  end
  if ~ok
    error ('linkseg:linkseg_cluster:badK', 'linkseg_cluster: K must be a whole number within 1 ... %d', n);
  end
  bytes = 8 * n * numel (Ks);
  free = available_memory ();
  if bytes > free
    error ('linkseg:linkseg_cluster:outOfMemory', ...
           'linkseg_cluster: the labels for %d values of K take %.3g GB, more than the %.3g GB free', ...
           numel (Ks), bytes / 2^30, free / 2^30);
  end
end
