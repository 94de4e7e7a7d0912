% Octave calls of peaktotal as users make them.

% SPDX-License-Identifier: BSD-3-Clause

A = [1 5; 2 0]; B = [3 1; 4 6];
expect_same (peaktotal (A, B), [8 7; 7 8], 'example');
expect_same (peaktotal ([1 2; 0 0], [0 1-1e-9; 0 1])(1, 2), 3, 'near tie');
expect_same (peaktotal (2, 3), 3, 'n = 1'); expect_same (peaktotal (-0, 0), 0, 'n = 1 tie');
expect_same (peaktotal ([], []), zeros (0, 0), 'empty');

% The documented rule in plain Octave: term A(i,k) when A(i,k) >= B(k,j), else
% B(k,j); terms added in increasing k.
function C = literal (A, B)
  n = rows (A); C = zeros (n);
  for k = 1:n
    T = repmat (B(k,:), n, 1); a = repmat (A(:,k), 1, n);
    take = a >= T; T(take) = a(take);
    C = C + T;
  end
end
P = randi (4, 60) / 4; Q = randi (4, 60) / 4;   % many ties
P(5, 7) = NaN; Q(3, 11) = NaN; P(9, :) = -0; Q(:, 2) = -Inf;
C = peaktotal (P, Q);
expect_same (C, literal (P, Q), 'random with ties');
assert (all (isnan (C(:, 11))) && ! any (isnan (C(:, [1:10 12:end]))(:)));   % a NaN in B spoils its column only
R = randn (97); S = randn (97);
expect_same (peaktotal (R, S), literal (R, S), 'random');
expect_same (peaktotal (complex (R, 1), S), peaktotal (R, S), 'real parts');

% Errors, each leaving Octave running.
expect_error (@() peaktotal (A), "There should be 2 inputs to call this function!\n", 'linkseg:peaktotal:wrongInputCount');
expect_error (@() peaktotal (A, B, B), "There should be 2 inputs to call this function!\n");
expect_error (@() peaktotal (ones (2, 3), ones (2, 3)), "Input matrixes are not square matrix!\n", 'linkseg:peaktotal:notSquare');
expect_error (@() peaktotal (ones (3), ones (2, 3)), "Dimension of the 2 input matrixes are not equal!\n", 'linkseg:peaktotal:sizeMismatch');
expect_error (@() peaktotal (ones (3), ones (3, 2)), "Input matrixes are not square matrix!\n");
expect_error (@() peaktotal (ones (3), ones (3, 4)), "Input matrixes are not square matrix!\n");
expect_error (@() peaktotal (single (A), B), 'A must be a full double array');
expect_error (@() peaktotal (A, sparse (B)), 'B must be a full double array');

expect_same (peaktotal (A, B), [8 7; 7 8], 'after errors');
