% Octave calls of rukLowestRanked as users make them.

% SPDX-License-Identifier: BSD-3-Clause

% Ties with positions.
[Y, P] = rukLowestRanked ([3; 1; 2; 1], 2, 1);
expect_same (Y, [1; 1], 'values'); expect_same (P, [2; 4], 'positions');
[Y, P] = rukLowestRanked ([3; 1; 2; 1], 3, 1);
expect_same (Y, [1; 1; 2], 'values, k = 3'); expect_same (P, [2; 4; 3], 'positions, k = 3');

% Against sort, which users would otherwise call: same values, same positions
% (sort is stable and puts NaN last, as the module does), by columns and by rows.
rand ('seed', 31);
X = randi (6, 50, 40) - 3; X(X == 3) = NaN; X(1, :) = -Inf;
X0 = X;
for k = [1 5 50]
  [s, i] = sort (X, 1);
  [Y, P] = rukLowestRanked (X, k, 1);
  expect_same (Y, s(1:k, :), sprintf ('columns, k = %d', k));
  expect_same (P, i(1:k, :), sprintf ('column positions, k = %d', k));
  expect_same (rukLowestRanked (X, k, 1), s(1:k, :), sprintf ('columns, values only, k = %d', k));
end
for k = [1 7 40]
  [s, i] = sort (X, 2);
  [Y, P] = rukLowestRanked (X, k, 2);
  expect_same (Y, s(:, 1:k), sprintf ('rows, k = %d', k));
  expect_same (P, i(:, 1:k), sprintf ('row positions, k = %d', k));
end
expect_same (X, X0, 'the input is left as it was');

% Other numeric classes are ranked as doubles; complex matrices by their real parts.
I = int16 (randi (100, 9, 8) - 50);
[Y, P] = rukLowestRanked (I, 3, 2);
[Yd, Pd] = rukLowestRanked (double (I), 3, 2);
expect_same (Y, Yd, 'int16'); expect_same (P, Pd, 'int16 positions');
expect_same (rukLowestRanked (single ([2.5 1; -1 4]), 1, 1), [-1 1], 'single');
expect_same (rukLowestRanked ([3+1i; 1-5i; 2], 2, 1), [1; 2], 'complex');

% k and d are rounded and may be integer scalars.
M = magic (4);
assert (isequal (size (rukLowestRanked (M, 2.5, 1)), [3 4]));
assert (isequal (size (rukLowestRanked (M, 2.49, 1)), [2 4]));
assert (isequal (size (rukLowestRanked (M, 1, 1.49)), [1 4]));
assert (isequal (size (rukLowestRanked (M, int32 (3), uint8 (2))), [4 3]));

% Empty lines and no lines.
[Y, P] = rukLowestRanked (zeros (3, 0), 2, 1);
assert (isequal (size (Y), [2 0]) && isequal (size (P), [2 0]));
assert (isequal (size (rukLowestRanked (zeros (0, 3), 2, 2)), [0 2]));

% Errors, each leaving Octave running.
id = 'linkseg:rukLowestRanked:';
expect_error (@() rukLowestRanked (M, 1), ...
              'Arguments should be the matrix of columns and the rank of the desired element.', [id 'wrongInputCount']);
expect_error (@() rukLowestRanked (M > 3, 1, 1), 'First argument must be a numeric matrix.', [id 'notNumeric']);
expect_error (@() rukLowestRanked ('abc', 1, 1), 'First argument must be a numeric matrix.');
expect_error (@() rukLowestRanked (M, true, 1), 'Second argument must be a scalar.', [id 'notScalar']);
expect_error (@() rukLowestRanked (M, [1 2], 1), 'Second argument must be a scalar.');
expect_error (@() rukLowestRanked (M, 1, [1 1]), 'Third argument must be a scalar.');
expect_error (@() rukLowestRanked (M, 0.49, 1), 'Rank is out of the range.', [id 'rankOutOfRange']);
expect_error (@() rukLowestRanked (M, 5, 1), 'Rank is out of the range.');
expect_error (@() rukLowestRanked (ones (2, 5), 3, 1), 'Rank is out of the range.');
expect_error (@() rukLowestRanked (ones (5, 2), 3, 2), 'Rank is out of the range.');
expect_error (@() rukLowestRanked (M, 0, 3), 'Rank is out of the range.');
expect_error (@() rukLowestRanked (M, NaN, 1), 'Rank is out of the range.');
expect_error (@() rukLowestRanked (M, 1, 2.5), 'Dim should be 1 or 2.', [id 'badDim']);
expect_error (@() rukLowestRanked (M, 1, 0.4), 'Dim should be 1 or 2.');
expect_error (@() rukLowestRanked (sparse (M), 1, 1), 'First argument must be a full numeric matrix.');
function three_outputs (varargin)
  [a, b, c] = rukLowestRanked (varargin{:});
end
expect_error (@() three_outputs (M, 2, 1), 'too many output!', [id 'tooManyOutputs']);
expect_error (@() three_outputs (M, 9, 1), 'Rank is out of the range.');

% Still alive and still right.
expect_same (rukLowestRanked ([3; 1; 2; 1], 1, 1), 1, 'after errors');
