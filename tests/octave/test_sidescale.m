% Octave calls of sidescale as users make them.

% SPDX-License-Identifier: BSD-3-Clause

S = sparse ([1 3 2 1 3], [1 1 2 4 4], [1 2 3 4 5], 3, 4);   % 3-by-4, 5 entries

% The documented cases: {rowFactors, colFactors, expected}.
cases = {
  [],             [],             S
  [1 2 3],        [],             diag([1 2 3]) * S
  [1; 2; 3],      [],             diag([1 2 3]) * S
  [],             [10 20 30 40],  S * diag([10 20 30 40])
  [1 2 3],        [10 20 30 40],  diag([1 2 3]) * S * diag([10 20 30 40])
  [1 2 3; 4 5 6], [],             diag([1 4 2]) * S    % a 2-by-3 array: its first three elements
  zeros(0, 3),   [10 20 30 40],  S * diag([10 20 30 40])   % holds nothing: that side unscaled
  [1+7i 2 3],     [],             diag([1 2 3]) * S    % real parts only
};
for k = 1:rows (cases)
  [r, c, want] = cases{k, :};
  got = sidescale (S, r, c);
  label = sprintf ('case %d', k);
  assert (issparse (got) && nnz (got) == nnz (S) && nzmax (got) == nzmax (S), label);
  expect_same (full (got), full (want), label);
end

% Nothing is removed: a zero factor leaves stored zeros, NaN and Inf propagate.
Z = sidescale (S, [0 2 3], []);
assert (nnz (Z) == 5 && nzmax (Z) == 5);
expect_same (full (Z), [0 0 0 0; 0 6 0 0; 6 0 0 15], 'zero row');
expect_same (full (sidescale (S, [1 NaN 3], [])), [1 0 0 4; 0 NaN 0 0; 6 0 0 15], 'NaN row');
N = sidescale (S, [], [Inf 1 1 1]);
assert (isequal (full (N(:, 1)), [Inf; 0; Inf]));
% Complex matrices scale both parts by the same real factors.
C = S + 1i * 2 * S;
expect_same (full (sidescale (C, [1 2 3], [1 1 1 2])), full (diag ([1 2 3]) * C * diag ([1 1 1 2])), 'complex');
% Empty matrices.
E = sidescale (sparse (3, 0), [1 2 3], []);
assert (issparse (E) && isequal (size (E), [3 0]));
E = sidescale (sparse (3, 2), [], [5 6]);
assert (nnz (E) == 0 && isequal (size (E), [3 2]));

% Random matrices against the spdiags products a user would write: the same two
% products per value in the same order, so the same bits.
rand ('seed', 3); randn ('seed', 3);
for trial = 1:30
  m = randi (40); n = randi (40);
  A = sprandn (m, n, 0.3);
  r = randn (m, 1) + 2; c = randn (1, n) - 2;
  want = spdiags (r, 0, m, m) * A * spdiags (c(:), 0, n, n);
  expect_same (sidescale (A, r, c), want, sprintf ('both, trial %d', trial));
  expect_same (sidescale (A, r', []), spdiags (r, 0, m, m) * A, sprintf ('rows, trial %d', trial));
  expect_same (sidescale (A, [], c), A * spdiags (c(:), 0, n, n), sprintf ('columns, trial %d', trial));
end

% Errors, each leaving Octave running, checked in their order.
expect_error (@() sidescale (S, []), 'Three input arguments required', 'linkseg:sidescale:wrongInputCount');
function two_outputs (varargin)
  [a, b] = sidescale (varargin{:});
end
expect_error (@() two_outputs (S, []), 'Three input arguments required');
expect_error (@() two_outputs (S, [], []), 'Too many output arguments.', 'linkseg:sidescale:tooManyOutputs');
expect_error (@() sidescale (full (S), [], []), 'Input argument #1 must be of type sparse');
expect_error (@() sidescale (S, sparse ([1 2 3]), []), 'Input argument #2 & #3 must be of type full');
expect_error (@() sidescale (S, [], sparse ([1 2 3 4])), 'Input argument #2 & #3 must be of type full');
expect_error (@() sidescale (S != 0, [], []), 'S must be a double array');
expect_error (@() sidescale (S, int32 ([1 2 3]), []), 'rowFactors must be a full double array');
expect_error (@() sidescale (S, [], single ([1 2 3 4])), 'colFactors must be a full double array');
expect_error (@() sidescale (S, [1 2], [1 2 3]), 'Row multiplication dimension mismatch.');
expect_error (@() sidescale (S, [1 2 3], [1 2 3]), 'Column multiplication dimension mismatch.');
expect_error (@() sidescale (sparse (2^31, 1), [], []), 'S is too large: sizes of 2^31 or more are not supported');

% The length checks come before the class checks the module adds.
expect_error (@() sidescale (sparse (ones (3)), int32 ([1 2]), []), 'Row multiplication dimension mismatch.', 'linkseg:sidescale:rowMismatch');
expect_error (@() sidescale (sparse (true (3)), [1 2], []), 'Row multiplication dimension mismatch.');
expect_error (@() sidescale (sparse (ones (3)), [], single ([1 2])), 'Column multiplication dimension mismatch.', 'linkseg:sidescale:columnMismatch');
expect_error (@() sidescale (sparse (true (3)), [1 2 3], []), 'S must be a double array', 'linkseg:sidescale:notDouble');

% Still alive and still right.
expect_same (sidescale (S, [1 2 3], []), diag ([1 2 3]) * S, 'after errors');
