% Octave calls of peaktotalhalf as users make them.

% SPDX-License-Identifier: BSD-3-Clause

A = [1 5; 2 0]; B = [3 1; 4 6];
expect_same (peaktotalhalf (A, B), [0 7; 0 0], 'example');
expect_same (peaktotalhalf ([1 2; 0 0], [0 1-1e-9; 0 1]), [0 (1-1e-9)+2; 0 0], 'near tie goes to B');
expect_same (peaktotalhalf ([1+2e-8 2; 0 0], [0 1; 0 1]), [0 (1+2e-8)+2; 0 0], 'a clear win goes to A');
expect_same (peaktotalhalf (3, 2), 0, 'n = 1');
expect_same (peaktotalhalf ([], []), zeros (0, 0), 'empty');

% The documented rule in plain Octave: for i < j, term A(i,k) when
% A(i,k) - B(k,j) >= 1e-8, else B(k,j); terms added in increasing k; the rest 0.
function C = literal (A, B)
  n = rows (A); C = zeros (n);
  for k = 1:n
    T = repmat (B(k,:), n, 1); a = repmat (A(:,k), 1, n);
    take = (a - T) >= 1e-8; T(take) = a(take);
    C = C + T;
  end
  C(! triu (true (n), 1)) = 0;
end
% Values 1e-8 apart and one ulp either side of that, so the margin decides often.
pool = [0, -0, 1, 2, 1+1e-8, 1-1e-8, (1+1e-8)+eps(1+1e-8), (1+1e-8)-eps(1+1e-8), 1-1e-9, Inf, -Inf];
P = pool(randi (numel (pool), 70)); Q = pool(randi (numel (pool), 70));
P(4, 4) = NaN; Q(6, 50) = NaN;
expect_same (peaktotalhalf (P, Q), literal (P, Q), 'random with near ties');
R = randn (83); S = randn (83);
expect_same (peaktotalhalf (R, S), literal (R, S), 'random');

% Errors, each leaving Octave running.
expect_error (@() peaktotalhalf (A), "There should be 2 inputs to call this function!\n", 'linkseg:peaktotalhalf:wrongInputCount');
expect_error (@() peaktotalhalf (ones (2, 3), ones (2)), "Input matrixes are not square matrix!\n", 'linkseg:peaktotalhalf:notSquare');
expect_error (@() peaktotalhalf (ones (3), ones (2, 3)), "Dimension of the 2 input matrixes are not equal!\n");
expect_error (@() peaktotalhalf (ones (3), ones (3, 2)), "Input matrixes are not square matrix!\n");
expect_error (@() peaktotalhalf (int8 (A), B), 'A must be a full double array');

expect_same (peaktotalhalf (A, B), [0 7; 0 0], 'after errors');
