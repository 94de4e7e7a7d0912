% Octave calls of dropsmall as users make them.

% SPDX-License-Identifier: BSD-3-Clause

% The documented cases: {MX, THRES, expected as a full matrix, stored entries}.
cases = {
  [-3 1 2],              1.5,  [-3 0 2],              2
  zeros(3, 2),           -1,   zeros(3, 2),           6   % zeros kept as stored entries
  [0 -0 NaN 2 -1],       0,    [0 0 0 2 -1],          2
  [1 2 3],               NaN,  zeros(1, 3),           0
  [1 2 3],               Inf,  zeros(1, 3),           0
  [2 -2 Inf -Inf],       2,    [0 0 Inf -Inf],        2
  3+4i,                  4.9,  3+4i,                  1
  3+4i,                  5,    0,                     0
  complex(1e200, 1e200), 1e300, complex(1e200, 1e200), 1   % re*re overflows: kept
  complex(1e-200, 1e-200), 0,  0,                     0   % both squares underflow: dropped
  zeros(0, 3),           -1,   zeros(0, 3),           0
};
for k = 1:rows (cases)
  [mx, t, want, stored] = cases{k, :};
  s = dropsmall (mx, t);
  label = sprintf ('case %d', k);
  assert (issparse (s) && isa (s, 'double'), label);
  assert (isequal (size (s), size (mx)), label);
  assert (nnz (s) == stored && nzmax (s) == max (stored, 1), label);
  expect_same (full (s), want, label);
end

% A sparse input keeps its stored entries in order; a negative threshold keeps them
% all (explicit zeros too) with the input's capacity.
S = sparse ([1 0 0; 0 -2 5; 0 0 0.5]);
expect_same (dropsmall (S, 1), sparse ([0 0 0; 0 -2 5; 0 0 0]), 'sparse input');
A = spalloc (4, 4, 10); A(2, 3) = 7; A(4, 1) = -1e-3;
Z = dropsmall (A, -1);
assert (nnz (Z) == 2 && nzmax (Z) == nzmax (A));
expect_same (full (Z), full (A), 'negative threshold');

% Random matrices against logical masking plus sparse: real and complex, full and
% sparse, with signed zeros, NaN and infinities among the entries.
rand ('seed', 7); randn ('seed', 7);
specials = [0 -0 NaN Inf -Inf 1 -1 0.5];
for trial = 1:40
  m = randi (30); n = randi (30);
  M = randn (m, n);
  M(rand (m, n) < 0.2) = specials(randi (numel (specials)));
  M(rand (m, n) < 0.3) = 0;
  if (mod (trial, 2))
    M = complex (M, randn (m, n) .* (rand (m, n) < 0.7));
    mag = sqrt (real (M) .* real (M) + imag (M) .* imag (M));
  else
    mag = abs (M);
  end
  t = [0 0.5 1 2](randi (4));
  K = M; K(!(mag > t)) = 0;
  want = sparse (K);
  expect_same (dropsmall (M, t), want, sprintf ('full trial %d', trial));
  expect_same (dropsmall (sparse (M), t), want, sprintf ('sparse trial %d', trial));
end

% Errors, each leaving Octave running.
usage = 'usage: SPMX = DROPSMALL(MX, THRES).';
expect_error (@() dropsmall (1), usage, 'linkseg:dropsmall:usage');
expect_error (@() dropsmall (1, 2, 3), usage);
expect_error (@() dropsmall (1, 2), usage);          % no output requested
function two_outputs ()
  [a, b] = dropsmall (1, 2);
end
expect_error (@() two_outputs (), usage);
function r = call (varargin)
  r = dropsmall (varargin{:});
end
expect_error (@() call (sparse (true (2)), 0), 'MX must be a double array', 'linkseg:dropsmall:notDouble');
expect_error (@() call (int32 ([1 2]), 0), 'MX must be a double array');
expect_error (@() call (single ([1 2]), 0), 'MX must be a double array');
% THRES is read as the host's scalar read reads it, from any numeric, logical or
% char array, full or sparse.
for t = {single(1.5), int8(2), true, uint32(1), sparse(1.5), 'a', [1.5 9]}
  v = double (full (t{1}(1)));
  expect_same (call ([0 1 2 3 100], t{1}), sparse ([0 1 2 3 100] .* ([0 1 2 3 100] > v)), class (t{1}));
end
expect_same (dropsmall ([0 1 2 3], single (1.5)), sparse ([0 0 2 3]), 'single THRES');
expect_error (@() call ([1 2], {1}), 'THRES must be a number', 'linkseg:dropsmall:notNumber');
expect_error (@() call ([1 2], []), 'THRES must not be empty', 'linkseg:dropsmall:empty');
expect_error (@() call (sparse (2^31, 1), 0), 'MX is too large: sizes of 2^31 or more are not supported', ...
              'linkseg:dropsmall:tooLarge');

% Still alive and still right.
expect_same (dropsmall ([-3 1 2], 1.5), sparse ([-3 0 2]), 'after errors');
