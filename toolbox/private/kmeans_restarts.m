% LABELS = kmeans_restarts (Y, K, RESTARTS) is k-means on the rows of Y from
% RESTARTS seedings (the first farthest-first, the others k-means++ from a
% Lehmer generator of its own, so no global random state is read or
% changed); the labels of the one with the least sum of squared distances
% (the first of equal sums). Of more than 20000 rows the restarts run on
% 20000 rows evenly spread, and the best of them is carried on over all rows.
% SPDX-License-Identifier: BSD-3-Clause
function labels = kmeans_restarts (Y, k, restarts)
  n = size (Y, 1);
  if n > 20000
    sub = Y(round (linspace (1, n, 20000)), :);
  else
    sub = Y;
  end
  best = Inf;
  state = 12345;                                    % a generator of its own
  for r = 1:restarts
    if r == 1
      centres = farthest_first (sub, k);
    else
      [centres, state] = kmeans_plus_plus (sub, k, state);
    end
    [got, cost, moved] = lloyd (sub, centres);
    if cost < best
      best = cost;
      labels = got;
      bestCentres = moved;
    end
  end
  if n > 20000
    labels = lloyd (Y, bestCentres);
  end
end

function centres = farthest_first (Y, k)
  [~, first] = max (sum (Y .^ 2, 2));
  centres = zeros (k, size (Y, 2));
  centres(1, :) = Y(first, :);
  dist = sum (bsxfun (@minus, Y, centres(1, :)) .^ 2, 2);
  for c = 2:k
    [~, far] = max (dist);
    centres(c, :) = Y(far, :);
    dist = min (dist, sum (bsxfun (@minus, Y, Y(far, :)) .^ 2, 2));
  end
end

% Seeds drawn with probability proportional to the squared distance to the
% seeds so far; uniform numbers from a Lehmer generator (exact in doubles).
function [centres, state] = kmeans_plus_plus (Y, k, state)
  n = size (Y, 1);
  centres = zeros (k, size (Y, 2));
  [u, state] = lehmer (state);
  centres(1, :) = Y(min (n, 1 + floor (u * n)), :);
  dist = sum (bsxfun (@minus, Y, centres(1, :)) .^ 2, 2);
  for c = 2:k
    [u, state] = lehmer (state);
    total = cumsum (dist);
    if total(end) > 0
      pick = find (total >= u * total(end), 1);
    else
      pick = min (n, 1 + floor (u * n));
    end
    centres(c, :) = Y(pick, :);
    dist = min (dist, sum (bsxfun (@minus, Y, Y(pick, :)) .^ 2, 2));
  end
end

function [u, state] = lehmer (state)
  state = mod (16807 * state, 2147483647);
  u = state / 2147483647;
end

% Lloyd iterations until no row changes its cluster (at most 300); an empty
% cluster takes the row farthest from its centre. The final centres too.
function [labels, cost, centres] = lloyd (Y, centres)
  n = size (Y, 1);
  k = size (centres, 1);
  sq = sum (Y .^ 2, 2);
  labels = zeros (n, 1);
  for it = 1:300
    d = bsxfun (@plus, sq, sum (centres .^ 2, 2)') - 2 * (Y * centres');
    [dmin, new] = min (d, [], 2);
    counts = accumarray (new, 1, [k 1]);
    for c = find (counts == 0)'
      [~, far] = max (dmin);
      new(far) = c;
      dmin(far) = 0;
    end
    if isequal (new, labels)
      break;
    end
    labels = new;
    for c = 1:k
      centres(c, :) = mean (Y(labels == c, :), 1);
    end
  end
  cost = sum (max (dmin, 0));
end
