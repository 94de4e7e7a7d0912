% Octave calls of rukLeastNear as users make them.

% SPDX-License-Identifier: BSD-3-Clause

% Full scan of a symmetric table: the pair's lower entry (4, 1) is met first;
% the smaller index is reported first.
T = zeros (4); T(1,4) = -5; T(4,1) = -5; T(2,3) = -5; T(3,2) = -5;
[v, a, b] = rukLeastNear (T, 4);
expect_same ([v a b], [-5 1 4], 'symmetric ties');
[v, a, b] = rukLeastUpper (T, 4);
expect_same ([v a b], [-5 2 3], 'the upper-triangle search on the same table');
expect_same (rukLeastNear (T, 4), -5, 'one output');

% The diagonal counts; nothing below 1e10 gives 1e10, 1, 1.
[v, a, b] = rukLeastNear ([1 2; 3 -1], 2);
expect_same ([v a b], [-1 2 2], 'diagonal');
[v, a, b] = rukLeastNear ([NaN Inf; 1e10 1e11], 2);
expect_same ([v a b], [1e10 1 1], 'nothing below the bound');
[v, a, b] = rukLeastNear (T, 0, zeros (3, 0));
expect_same ([v a b], [1e10 1 1], 'n = 0 with a near table');

% A symmetric score table with flipped signs and each cluster's K nearest
% clusters (by score) as the near-cluster table, as an agglomerative run keeps it.
rand ('seed', 21);
n = 12; K = 4;
S = rand (n); S = round (40 * (S + S.')) / 8; S(logical (eye (n))) = -1e10;
A = -S;                                    % least entry = highest score
[~, order] = sort (A, 1);                  % nearest first in each column
Kc = order(1:K, :);
[v, a, b] = rukLeastNear (A, n, Kc);
best = 1e10; br = 1; bc = 1;               % the listed candidates, in order
for i = 1:n
  for k = 1:K
    r = fix (Kc(k,i) - 0.5) + 1;
    if (r >= 1 && r <= n && best > A(r,i))
      best = A(r,i); br = r; bc = i;
    end
  end
end
expect_same ([v a b], [best min(br, bc) max(br, bc)], 'near scan');
% Too many candidates for the live size: the whole block is scanned.
[v, a, b] = rukLeastNear (A, 3, Kc);
[want, at] = min (reshape (A(1:3, 1:3), [], 1));
[wr, wc] = ind2sub ([3 3], at);
expect_same ([v a b], [want min(wr, wc) max(wr, wc)], 'full scan when K*1.2 > n');

% The boundary: with n = 6 and K = 5 (5*1.2 = 6) only listed rows are seen.
B = ones (6); B(6,1) = -9; B(1,2) = -2;
L = repmat ((1:5)', 1, 6);
[v, a, b] = rukLeastNear (B, 6, L);
expect_same ([v a b], [-2 1 2], 'near scan at the boundary');
[v, a, b] = rukLeastNear (B, 6, [L; L(1,:)]);
expect_same ([v a b], [-9 1 6], 'full scan above it');

% Errors, each leaving Octave running.
expect_error (@() rukLeastNear (eye (3), 4), 'affinityTab is not valid!', 'linkseg:rukLeastNear:invalidTable');
expect_error (@() rukLeastNear (ones (3, 4), 2, ones (1, 1)), 'affinityTab is not valid!');
expect_error (@() rukLeastNear (eye (3), 3, ones (1, 2)), 'KcCluster is not valid!', 'linkseg:rukLeastNear:invalidNearTable');
expect_error (@() rukLeastNear (eye (3), 3, ones (1, 3, 2)), 'KcCluster is not valid!');
expect_error (@() rukLeastNear (eye (3), -2, ones (1, 3)), 'KcCluster is not valid!');
expect_error (@() rukLeastNear (eye (3), 3, int32 (ones (1, 3))), 'KcCluster must be a full double array');
expect_error (@() rukLeastNear (sparse (eye (3)), 3), 'affinityTab must be a full double array');
expect_error (@() rukLeastNear (eye (3)), 'At least two inputs are needed: affinityTab and the live size');
expect_error (@() rukLeastNear (eye (3), NaN), 'live size must be a number whose rounded value fits a 32-bit integer');

% Without a near table a negative live size is no error.
[v, a, b] = rukLeastNear (T, -2);
expect_same ([v a b], [1e10 1 1], 'negative n');
