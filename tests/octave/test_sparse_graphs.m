% Every linkage module called with a sparse graphW gives, bit for bit, what the
% same call with full (graphW) gives: signed zeros and NaN positions included, on
% unsymmetric random graphs with NaN and +-Inf weights, complex graphs (real part
% read), repeated and fractional members and empty clusters.
rand ('seed', 15); randn ('seed', 15);
for trial = 1:12
  n = 5 + 7 * trial;
  S = sprandn (n, n, 0.02 + 0.03 * mod (trial, 4));
  if (mod (trial, 3) == 0)
    S(randi (n), randi (n)) = NaN;
    S(randi (n), randi (n)) = Inf;
    S(randi (n), randi (n)) = -Inf;
  end
  if (mod (trial, 4) == 1)
    S = S + 1i * sprandn (n, n, 0.05);
  end
  F = full (S);
  nC = 3 + mod (trial, 5);
  C = cell (1, nC);
  for k = 1:nC
    C{k} = randi (n, 1, randi ([0 6]));
  end
  C{1} = [C{1} C{1}(1:min(end, 1))];        % a vertex listed twice
  C{2} = randi (n, 2, 2) + 0.4;              % fractional members, a matrix
  C{3} = [];                                 % an empty cluster
  label = sprintf ('trial %d', trial);
  for k = 1:nC
    to = mod (3 * k, nC) + 1;
    [t1, a1, b1] = zelLinkScore (S, C{k}, C{to});
    [t2, a2, b2] = zelLinkScore (F, C{k}, C{to});
    expect_same ([t1 a1 b1], [t2 a2 b2], [label ' zelLinkScore']);
    expect_same (zelOneWayScore (S, C, k, to), zelOneWayScore (F, C, k, to), [label ' zelOneWayScore']);
    expect_same (zelOneWayScoreAll (S, C, k), zelOneWayScoreAll (F, C, k), [label ' zelOneWayScoreAll']);
  end
  for flag = [true false]
    [L1, O1] = zelSeedGrid (S, C, flag);
    [L2, O2] = zelSeedGrid (F, C, flag);
    expect_same (L1, L2, [label ' zelSeedGrid linkTab']);
    expect_same (O1, O2, [label ' zelSeedGrid oneWayTab']);
  end
  [L1, O1] = zelSeedGridNear (S, C, 2);
  [L2, O2] = zelSeedGridNear (F, C, 2);
  expect_same (L1, L2, [label ' zelSeedGridNear linkTab']);
  expect_same (O1, O2, [label ' zelSeedGridNear oneWayTab']);
end

% NaNs of both signs: -Inf + Inf gives the negative default NaN, a stored NaN is
% positive; every NaN score is returned with its sign bit clear in both forms
% (each linkage module on this graph, every NaN bit compared).
function expect_bits (got, want, label)
  expect_same (got, want, label);
  g = typecast (real (full (got(:))), 'uint64'); w = typecast (real (full (want(:))), 'uint64');
  if (any (g != w))
    k = find (g != w, 1);
    error ('expect_bits:nan', '%s: element %d is %s, expected %s', label, k, num2hex (typecast (g(k), 'double')), ...
           num2hex (typecast (w(k), 'double')));
  end
end
W = zeros (5); W(1,4) = -Inf; W(3,1) = NaN; W(4,1) = Inf; W(2,5) = -Inf; W(5,2) = NaN;
S = sparse (W);
for C = {{[4 1 1], [2 3 4 1]}, {[2 3 4 1], [4 1 1]}, {[1 4], 2, [5 2 3]}, {5, [3 1], [2 4], 1}}
  C = C{1};
  for flag = [true false]
    [L1, O1] = zelSeedGrid (S, C, flag);
    [L2, O2] = zelSeedGrid (W, C, flag);
    expect_bits (L1, L2, 'signed NaN zelSeedGrid linkTab');
    expect_bits (O1, O2, 'signed NaN zelSeedGrid oneWayTab');
  end
  [L1, O1] = zelSeedGridNear (S, C, 2);
  [L2, O2] = zelSeedGridNear (W, C, 2);
  expect_bits (L1, L2, 'signed NaN zelSeedGridNear linkTab');
  expect_bits (O1, O2, 'signed NaN zelSeedGridNear oneWayTab');
  for k = 1:numel (C)
    to = mod (k, numel (C)) + 1;
    [t1, a1, b1] = zelLinkScore (S, C{k}, C{to});
    [t2, a2, b2] = zelLinkScore (W, C{k}, C{to});
    expect_bits ([t1 a1 b1], [t2 a2 b2], 'signed NaN zelLinkScore');
    expect_bits (zelOneWayScoreAll (S, C, k), zelOneWayScoreAll (W, C, k), 'signed NaN zelOneWayScoreAll');
  end
end
[L1, O1] = zelSeedGrid (S, {[4 1 1], [2 3 4 1]}, true);
assert (num2hex ([L1(1, 2); O1(1, 2); O1(2, 1)]), repmat ('7ff8000000000000', 3, 1));   % NaN, sign bit clear

% Few clusters on a graph of large order: the kernels work on the submatrix over
% the member vertices. Against the full graph where one can be held, and on a
% large order against the same clusters with one more cluster of every vertex
% (which keeps the whole graph): the scores of the first clusters agree, bits
% and NaN signs included.
rand ('seed', 16);
n = 300;
S = sprandn (n, n, 0.05); S(7, 9) = NaN; S(9, 7) = -Inf; S(40, 7) = Inf; S(7, 40) = -Inf;
C = {[7 40 9 7], [9 200], 40, [], [150 7 299]};
for flag = [true false]
  [L1, O1] = zelSeedGrid (S, C, flag);
  [L2, O2] = zelSeedGrid (full (S), C, flag);
  expect_bits (L1, L2, 'few members linkTab');
  expect_bits (O1, O2, 'few members oneWayTab');
end
[L1, O1] = zelSeedGridNear (S, C, 2);
[L2, O2] = zelSeedGridNear (full (S), C, 2);
expect_bits (L1, L2, 'few members near linkTab');
expect_bits (O1, O2, 'few members near oneWayTab');
expect_bits (zelOneWayScoreAll (S, C, 1), zelOneWayScoreAll (full (S), C, 1), 'few members row');
n = 200000;
S = sprandn (n, n, 4 / n); S(5, 11) = NaN; S(11, 5) = -Inf;
C = {[5 11 n], [11 17 5], randi(n, 1, 30), [n-1 3]};
[L1, O1] = zelSeedGrid (S, C, true);
[L2, O2] = zelSeedGrid (S, [C {1:n}], true);
expect_bits (L1, L2(1:4, 1:4), 'large order linkTab');
expect_bits (O1, O2(1:4, 1:4), 'large order oneWayTab');
row = zelOneWayScoreAll (S, [C {1:n}], 2);
expect_bits (zelOneWayScoreAll (S, C, 2), row(1:4), 'large order row');

% Pairs that no weight links: +0 scores and -0 in the mean-link table, as full.
S = sparse ([1 2], [2 1], [2 3], 4, 4);
C = {1, 2, 3, 4};
[L1, O1] = zelSeedGrid (S, C, true);
expect_same (L1, zelSeedGrid (full (S), C, true), 'unlinked linkTab');
expect_same (O1(3, 4), 0, 'unlinked score is +0');
[L1, O1] = zelSeedGridNear (S, C, 3);
[L2, O2] = zelSeedGridNear (full (S), C, 3);
expect_same (L1, L2, 'unlinked near linkTab');
expect_same (O1, O2, 'unlinked near oneWayTab');

% A sparse logical graphW is refused; the session goes on.
expect_error (@() zelSeedGrid (sparse (true (3)), {1, 2}, true), ...
              'graphW must be a double matrix, full or sparse', 'linkseg:zelSeedGrid:notDouble');
expect_error (@() zelSeedGridNear (sparse (3, 4), {1, 2}, 1), 'graphW is not a square matrix!');
expect_same (zelOneWayScore (sparse ([0 1; 2 0]), {1, 2}, 1, 2), 2, 'still alive');
