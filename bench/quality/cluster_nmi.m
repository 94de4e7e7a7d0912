% SPDX-License-Identifier: BSD-3-Clause
function v = cluster_nmi (truth, labels)
  % CLUSTER_NMI  Normalised mutual information of two labellings of the same
  %   points: I(a; b) / ((H(a) + H(b)) / 2), natural logarithms (the
  %   arithmetic normalisation, scikit-learn's default). 1 when the two
  %   partitions agree up to renaming, 0 when they are independent. Labels are
  %   any numbers; only which points share a label matters. When one side has a
  %   single cluster the score is 0, unless both have: then 1.
  if (numel (truth) != numel (labels))
    error ('cluster_nmi: the labellings have %d and %d points', numel (truth), numel (labels));
  end
  if (isempty (truth))
    v = 1;
    return;
  end
  [~, ~, a] = unique (truth(:));
  [~, ~, b] = unique (labels(:));
  n = numel (a);
  P = accumarray ([a b], 1) / n;                   % joint distribution
  pa = sum (P, 2);
  pb = sum (P, 1);
  Ha = -sum (pa .* log (pa));
  Hb = -sum (pb .* log (pb));
  if (Ha == 0 || Hb == 0)
    v = double (Ha == Hb);
    return;
  end
  Q = pa * pb;
  nz = P > 0;
  I = sum (P(nz) .* log (P(nz) ./ Q(nz)));
  v = max (0, min (1, I / ((Ha + Hb) / 2)));       % rounding can leave 1 + eps
end
