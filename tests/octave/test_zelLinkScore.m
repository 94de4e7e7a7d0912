% Octave calls of zelLinkScore as users make them.

% SPDX-License-Identifier: BSD-3-Clause

W = zeros (3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;

[t, ab, ba] = zelLinkScore (W, [1 2], 3);
expect_same (t, 65/4, 'total'); expect_same (ab, 5.25, 'A->B'); expect_same (ba, 11, 'B->A');
expect_same (zelLinkScore (W, [1 2], 3), 65/4, 'one output');

% Swapping the clusters swaps the parts and keeps the total, bit for bit.
R = rand (40); A = randi (40, 1, 7); B = randi (40, 3, 2);
[t1, p1, q1] = zelLinkScore (R, A, B);
[t2, p2, q2] = zelLinkScore (R, B, A);
expect_same (t2, t1, 'swapped total'); expect_same (p2, q1, 'swapped part 1'); expect_same (q2, p1, 'swapped part 2');

% The plain reference: directed_link.m.
expect_same (p1, directed_link (R, A, B) / numel (A)^2, 'reference A->B');
expect_same (q1, directed_link (R, B, A) / numel (B)^2, 'reference B->A');

% Members are rounded by the index rule: 0.7, 1.3 and even 0.4 are vertex 1, 2.5 is vertex 3.
expect_same (zelLinkScore (R, [0.7 2.5 0.4], 1.3), zelLinkScore (R, [1 3 1], 1), 'index rule');

% Empty clusters give NaN where a score divides 0 by 0.
[t, ab, ba] = zelLinkScore (W, [], 3);
assert (isnan (t) && isnan (ab) && ba == 0);
[t, ab, ba] = zelLinkScore (zeros (0), [], []);
assert (isnan (t) && isnan (ab) && isnan (ba));

% Errors, each leaving Octave running.
expect_error (@() zelLinkScore (ones (2, 3), 1, 1), 'graphW is not a square matrix!', 'linkseg:zelLinkScore:notSquare');
expect_error (@() zelLinkScore (ones (2, 2, 2), 1, 1), 'graphW is not a square matrix!');
expect_error (@() zelLinkScore (eye (3), [1 4], 2), 'member vector A holds a vertex number outside 1 ... 3');
expect_error (@() zelLinkScore (eye (3), 1, NaN), 'member vector B holds a vertex number outside 1 ... 3');
expect_error (@() zelLinkScore (eye (3), 1, -0.5), 'member vector B holds a vertex number outside 1 ... 3');
expect_error (@() zelLinkScore (eye (3), 1), 'Three inputs are needed: graphW, A and B');
expect_error (@() zelLinkScore (sparse (eye (3) > 0), 1, 1), 'graphW must be a double matrix, full or sparse');
expect_error (@() zelLinkScore (single (eye (3)), 1, 1), 'graphW must be a full double array');
expect_error (@() zelLinkScore (eye (3), int32 (1), 1), 'member vector A must be a full double array');

% The shape check reads only graphW, so it comes before the count of the others.
expect_error (@() zelLinkScore (ones (2, 3)), 'graphW is not a square matrix!', 'linkseg:zelLinkScore:notSquare');
expect_error (@() zelLinkScore (), 'Three inputs are needed: graphW, A and B', 'linkseg:zelLinkScore:wrongInputCount');

% Still alive and still right.
expect_same (zelLinkScore (W, [1 2], 3), 65/4, 'after errors');
