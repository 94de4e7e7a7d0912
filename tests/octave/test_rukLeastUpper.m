% Octave calls of rukLeastUpper as users make them.

% SPDX-License-Identifier: BSD-3-Clause

% Ties across columns: column 3 is scanned before column 4.
T = zeros (4); T(1,4) = -5; T(2,3) = -5; T(4,4) = -1e10; T(3,2) = -8;
[v, r, c] = rukLeastUpper (T, 4);
expect_same ([v r c], [-5 2 3], 'ties across columns');
expect_same (rukLeastUpper (T, 4), -5, 'one output');
[v, r] = rukLeastUpper (T, 4);
expect_same ([v r], [-5 2], 'two outputs');

% Nothing live, or nothing strictly below 1e10: 1e10, 1, 1.
[v, r, c] = rukLeastUpper (T, 1);
expect_same ([v r c], [1e10 1 1], 'n = 1');
[v, r, c] = rukLeastUpper (T, -3);
expect_same ([v r c], [1e10 1 1], 'negative n');
[v, r, c] = rukLeastUpper ([1 1e10 Inf; 0 1 NaN; 0 0 1], 3);
expect_same ([v r c], [1e10 1 1], 'bound, Inf and NaN');

% The live size is rounded: 2.5 is 3, 2.49 is 2.
S = magic (3);
[v, r, c] = rukLeastUpper (S, 2.5);
expect_same ([v r c], [1 1 2], '2.5');
[v, r, c] = rukLeastUpper (S, 2.49);
expect_same ([v r c], [1 1 2], '2.49');

% Hand-over of a pair score table (scores above the diagonal, -1e10 on and below
% it) with its signs flipped: the least entry is the pair with the highest score,
% and no unscored pair is ever reported. An agglomerative run shrinks the live
% size. One table built by hand with many ties, and zelSeedGrid's own.
rand ('seed', 11);
tables = {-1e10 * ones(10)};
tables{1}(logical (triu (ones (10), 1))) = round (100 * rand (45, 1)) / 4;
if (exist ('zelSeedGrid') == 3)
  W = rand (30); W(W < 0.6) = 0;
  clusters = arrayfun (@(k) (3*k-2):(3*k), 1:10, 'UniformOutput', false);
  tables{2} = zelSeedGrid (W, clusters, true);
end
for t = 1:numel (tables)
  linkTab = tables{t};
  for n = 10:-1:2
    [v, r, c] = rukLeastUpper (-linkTab, n);
    live = -linkTab(1:n, 1:n);
    live(! triu (true (n), 1)) = Inf;
    [want, at] = min (live(:));  % first minimum in column-major order
    [wr, wc] = ind2sub ([n n], at);
    expect_same ([v r c], [want wr wc], sprintf ('flipped table %d, n = %d', t, n));
    assert (r < c);
  end
end

% A literal loop as reference, on a random table with ties.
function [best, br, bc] = literal_upper (T, n)
  best = 1e10; br = 1; bc = 1;
  for j = 1:n
    for i = 1:j-1
      if (best > T(i,j))
        best = T(i,j); br = i; bc = j;
      end
    end
  end
end
rand ('seed', 12);
R = randi (5, 40) - 3; R(R == 2) = NaN;
[v, r, c] = rukLeastUpper (R, 37);
[bv, br, bc] = literal_upper (R, 37);
expect_same ([v r c], [bv br bc], 'literal reference');

% Errors, each leaving Octave running.
expect_error (@() rukLeastUpper (eye (3), 4), 'affinityTab is not valid!', 'linkseg:rukLeastUpper:invalidTable');
expect_error (@() rukLeastUpper (eye (3), 3.6), 'affinityTab is not valid!');
expect_error (@() rukLeastUpper (ones (3, 4), 2), 'affinityTab is not valid!');
expect_error (@() rukLeastUpper (ones (2, 2, 2), 2), 'affinityTab is not valid!');
expect_error (@() rukLeastUpper (sparse (eye (3)), 2), 'affinityTab must be a full double array');
expect_error (@() rukLeastUpper (single (eye (3)), 2), 'affinityTab must be a full double array');
expect_error (@() rukLeastUpper (eye (3)), 'Two inputs are needed: affinityTab and the live size', ...
              'linkseg:rukLeastUpper:wrongInputCount');
expect_error (@() rukLeastUpper (eye (3), []), 'live size must not be empty');
expect_error (@() rukLeastUpper (eye (3), int32 (2)), 'live size must be a double array');
expect_error (@() rukLeastUpper (eye (3), NaN), 'live size must be a number whose rounded value fits a 32-bit integer');
expect_error (@() rukLeastUpper (eye (3), 1e12), 'live size must be a number whose rounded value fits a 32-bit integer');

% Still alive and still right.
[v, r, c] = rukLeastUpper (T, 4);
expect_same ([v r c], [-5 2 3], 'after errors');
