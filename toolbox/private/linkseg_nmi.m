%LINKSEG_NMI  Normalised mutual information of two labellings.
%
%   V = linkseg_nmi(A, B) compares two labellings of the same items (any
%   arrays of equal numel; only which items share a label matters):
%   I(A; B) / ((H(A) + H(B)) / 2) with natural logarithms, the arithmetic
%   normalisation (scikit-learn's default). V is 1 when the partitions agree
%   up to renaming and near 0 when they are independent. When either side
%   has a single label V is 0, unless both have: then 1. Empty labellings
%   agree (1). NaN labels are one label of their own.
%
%   [V, ARI] = linkseg_nmi(A, B) also returns the adjusted Rand index (1 for
%   equal partitions, about 0 for chance agreement; 1 when both sides are
%   a single label).
%
%   This is a private function of the toolbox: the demo and the quality
%   evaluations use it, so every NMI the toolkit reports is this one.

% SPDX-License-Identifier: BSD-3-Clause
function [v, ari] = linkseg_nmi (a, b)
  if numel (a) ~= numel (b)
    error ('linkseg:linkseg_nmi:sizeMismatch', 'linkseg_nmi: the labellings have %d and %d items', ...
           numel (a), numel (b));
  end
  if isempty (a)
    v = 1;
    ari = 1;
    return;
  end
  a = codes (a);
  b = codes (b);
  n = numel (a);
  C = accumarray ([a b], 1);                       % contingency table
  P = C / n;
  pa = sum (P, 2);
  pb = sum (P, 1);
  Ha = -sum (pa .* log (pa));
  Hb = -sum (pb .* log (pb));
  if Ha == 0 || Hb == 0
    v = double (Ha == Hb);
  else
    Q = pa * pb;
    nz = P > 0;
    I = sum (P(nz) .* log (P(nz) ./ Q(nz)));
    v = max (0, min (1, I / ((Ha + Hb) / 2)));     % rounding can leave 1 + eps
  end
  if nargout > 1
    pairs = @(m) sum (m(:) .* (m(:) - 1) / 2);
    sij = pairs (C);
    si = pairs (sum (C, 2));
    sj = pairs (sum (C, 1));
    expected = si * sj / (n * (n - 1) / 2);
    top = (si + sj) / 2;
    if top == expected
      ari = 1;
    else
      ari = (sij - expected) / (top - expected);
    end
  end
end

% Labels as 1 ... m; every NaN is the same label.
function c = codes (x)
  x = double (x(:));
  x(isnan (x)) = Inf;
  [~, ~, c] = unique (x);
end
