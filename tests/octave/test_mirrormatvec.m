% Octave calls of mirrormatvec as users make them.

% SPDX-License-Identifier: BSD-3-Clause

% The documented cases: {x, W, expected y}.
L = sparse ([2 0; 1 3]);
cases = {
  [1; 1],    L,                         [3; 4]
  [1 1],     L,                         [3; 4]      % a row vector serves alike
  [1; 1],    sparse([2 1; 1 3]),       [3; 4]      % the upper entry is skipped
  [1; 1],    sparse([2 1; 0 3]),       [2; 3]      % upper triangle only: the diagonal
  [1 2 3],   sparse(3, 3),             [0; 0; 0]
  zeros(0, 1), sparse(0, 0),          zeros(0, 1)
  [1 2 3],   sparse(3, 1, NaN, 3, 3),  [NaN; 0; NaN]
};
for k = 1:rows (cases)
  [x, W, want] = cases{k, :};
  expect_same (mirrormatvec (x, W), want, sprintf ('case %d', k));
end
% Further inputs are accepted and not read.
expect_same (mirrormatvec ([1; 1], L, 'any', {}), [3; 4], 'four inputs');

% The documented order of updates, written out, on random matrices with entries
% in both triangles; and Octave's own product with the symmetric matrix.
function y = literal (x, W)
  n = columns (W); y = zeros (n, 1);
  [r, c, v] = find (W);   % column-major order, as stored
  for k = 1:numel (v)
    if (r(k) == c(k))
      y(c(k)) = x(c(k)) * v(k) + y(c(k));
    elseif (r(k) > c(k))
      y(r(k)) = x(c(k)) * v(k) + y(r(k));
      y(c(k)) = x(r(k)) * v(k) + y(c(k));
    end
  end
end
rand ('seed', 4); randn ('seed', 4);
for trial = 1:20
  n = randi (60);
  W = sprandn (n, n, 0.2);
  x = randn (n, 1);
  y = mirrormatvec (x, W);
  expect_same (y, literal (x, W), sprintf ('literal, trial %d', trial));
  T = tril (W); F = T + tril (T, -1).';
  assert (norm (y - F * x, Inf) <= 1e-12 * max (1, norm (F * x, Inf)), 'product');
end

% Errors, each leaving Octave running.
expect_error (@() mirrormatvec ([1; 1]), 'Four input arguments required !', 'linkseg:mirrormatvec:wrongInputCount');
function two_outputs (varargin)
  [a, b] = mirrormatvec (varargin{:});
end
expect_error (@() two_outputs ([1; 1], L), 'Too many output arguments.', 'linkseg:mirrormatvec:tooManyOutputs');
expect_error (@() mirrormatvec ([1; 1], full (L)), 'W must be a sparse double matrix');
expect_error (@() mirrormatvec ([1; 1], L != 0), 'W must be a sparse double matrix');
expect_error (@() mirrormatvec ([1; 1], sparse (2, 3)), 'W must be a square matrix');
expect_error (@() mirrormatvec (sparse ([1; 1]), L), 'x must be a full double array');
expect_error (@() mirrormatvec (single ([1; 1]), L), 'x must be a full double array');
expect_error (@() mirrormatvec (1, L), 'x must have at least as many elements as W has columns', ...
              'linkseg:mirrormatvec:xTooShort');

% Still alive and still right.
expect_same (mirrormatvec ([1; 1], L), [3; 4], 'after errors');
