function test_sparse_capacity ()
  % Octave copies a returned sparse matrix in time that grows with its capacity,
  % not with its entries: every sparse result is created with exactly the
  % capacity it needs, and the copy the caller gets shows it.

  % SPDX-License-Identifier: BSD-3-Clause
  A = dropsmall ([0 1 2; 3 0 -4; 0 0 5], 1.5);
  assert_capacity (A, 4, 'dropsmall of a full matrix');
  B = sparse ([1 0 3; 0 2 0]);
  assert_capacity (dropsmall (B, 0), nnz (B), 'dropsmall of a sparse matrix');
  assert_capacity (dropsmall (B, 100), 0, 'dropsmall keeping nothing');
  [pI, pS] = gridlinks ([30 20], [2 3]);
  W = edgecrossweight (rand (30, 20), double (rand (30, 20) > 0.5), pI, pS, 1);
  assert_capacity (W, numel (pI), 'edgecrossweight');
  assert_capacity (sidescale (W, rand (600, 1), []), nzmax (W), 'sidescale');
end

function assert_capacity (S, want, label)
  if (nzmax (S) != max (want, 1) && nzmax (S) != want)
    error ('test_sparse_capacity:nzmax', '%s: capacity %d for %d entries, expected %d', ...
           label, nzmax (S), nnz (S), want);
  end
end
