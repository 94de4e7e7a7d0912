% Octave calls of zelOneWayScore and zelOneWayScoreAll as users make them.

% SPDX-License-Identifier: BSD-3-Clause

W = zeros (3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
C = {[1 2], 3};
expect_same (zelOneWayScore (W, C, 1, 2), 5.25, 'one-way 1->2');
expect_same (zelOneWayScore (W, C, 2, 1), 11, 'one-way 2->1');
expect_same (zelOneWayScoreAll (W, C, 1), [-1e10, 5.25], 'row from 1');
expect_same (zelOneWayScoreAll (W, C, 2), [11, -1e10], 'row from 2');

% Random graph; clusters as rows, columns and matrices, with a repeated vertex
% and fractional member numbers (2.4 is vertex 2).
rand ('seed', 7); randn ('seed', 7);
n = 40; R = randn (n); R(rand (n) < 0.3) = 0;
K = {randi(n, 1, 5), randi(n, 4, 1), reshape(randi(n, 1, 6), 2, 3), [3 3 3 9], randi(n, 1, 3) + 0.4, 17};
nC = numel (K);
for p = 1:nC
  row = zelOneWayScoreAll (R, K, p);
  assert (isequal (size (row), [1 nC]));
  for q = 1:nC
    if (q == p)
      expect_same (row(q), -1e10, 'own entry');
    else
      s = zelOneWayScore (R, K, p, q);
      expect_same (row(q), s, sprintf ('row %d entry %d', p, q));
      expect_same (s, directed_link (R, K{p}, K{q}) / numel (K{p})^2, sprintf ('reference %d->%d', p, q));
    end
  end
end
% A cluster against itself is an ordinary pair.
expect_same (zelOneWayScore (R, K, 4, 4), directed_link (R, K{4}, K{4}) / 16, 'self pair');

% Cluster numbers follow the index rule and only their first element is read.
expect_same (zelOneWayScoreAll (R, K, 2.4), zelOneWayScoreAll (R, K, 2), '2.4 is cluster 2');
expect_same (zelOneWayScoreAll (R, K, 2.5), zelOneWayScoreAll (R, K, 3), '2.5 is cluster 3');
expect_same (zelOneWayScore (R, K, 0.7, [5 1]), zelOneWayScore (R, K, 1, 5), '0.7 is cluster 1');

% Empty clusters and lists.
E = {[1 2], [], 3};
row = zelOneWayScoreAll (W, E, 2);
assert (isnan (row(1)) && row(2) == -1e10 && isnan (row(3)));
expect_same (zelOneWayScoreAll (W, E, 1), [-1e10, 0, 5.25], 'empty to-cluster');
expect_same (zelOneWayScoreAll (W, {}, 1), zeros (1, 0), 'no clusters');

% Errors, each leaving Octave running.
expect_error (@() zelOneWayScore (W, C, 1), 'Wrong number of input!', 'linkseg:zelOneWayScore:wrongInputCount');
expect_error (@() zelOneWayScore (W, C, [], 1), 'fromCluster must not be empty');
expect_error (@() zelOneWayScore (W, C, 1, int32 (2)), 'toCluster must be a double array');
expect_error (@() zelOneWayScore (ones (2, 3), C, 1, 2), 'graphW is not a square matrix!');
expect_error (@() zelOneWayScore (W, [1 2], 1, 2), 'initClusters is not a cell!', 'linkseg:zelOneWayScore:notCell');
expect_error (@() zelOneWayScore (W, {[1 2], int8(3)}, 1, 2), 'cluster 2 of initClusters must be a full double array');
expect_error (@() zelOneWayScore (W, {[1 4], 3}, 1, 2), 'cluster 1 of initClusters holds a vertex number outside 1 ... 3');
expect_error (@() zelOneWayScore (W, C, 3, 1), 'fromCluster must be a number within 1 ... 2', 'linkseg:zelOneWayScore:indexOutOfRange');
expect_error (@() zelOneWayScore (W, C, 1, NaN), 'toCluster must be a number within 1 ... 2');
expect_error (@() zelOneWayScoreAll (W, C), 'Wrong number of input!', 'linkseg:zelOneWayScoreAll:wrongInputCount');
expect_error (@() zelOneWayScoreAll (W, 'C', 1), 'initClusters is not a cell!');
expect_error (@() zelOneWayScoreAll (W, C, -1), 'fromCluster must be a number within 1 ... 2');
expect_error (@() zelOneWayScoreAll (sparse (W > 0), C, 1), 'graphW must be a double matrix, full or sparse');
expect_error (@() zelOneWayScoreAll (W, {single(1), 3}, 1), 'cluster 1 of initClusters must be a full double array');

% The Part's checks come before the ones the module adds: the shape of graphW is
% tested before the from-cluster's range, whatever order the arguments are bad in.
expect_error (@() zelOneWayScoreAll (ones (2, 3), {1, 2}, 9), 'graphW is not a square matrix!', 'linkseg:zelOneWayScoreAll:notSquare');
expect_error (@() zelOneWayScore (ones (2, 3), {1, 2}, 9, 1), 'graphW is not a square matrix!', 'linkseg:zelOneWayScore:notSquare');

% Still alive and still right.
expect_same (zelOneWayScoreAll (W, C, 1), [-1e10, 5.25], 'after errors');
