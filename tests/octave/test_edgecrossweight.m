% Octave calls of edgecrossweight as users make them, and the hand-over from gridlinks.

% SPDX-License-Identifier: BSD-3-Clause

% One row of five pixels, every pair, sigma 2.
[idx, start] = gridlinks ([1 5], [0 4]);
mag = [1 2 3 4 5]; ph = [0 0 1 1 0];
out = evalc ('W = edgecrossweight (mag, ph, idx, start, 2);');
assert (isempty (out));
assert (issparse (W) && isequal (size (W), [5 5]) && nnz (W) == 25);
expect_same (full (W(:, 1)), [1; 1; exp(-25/32); exp(-25/32); exp(-81/32)], 'column 0');
expect_same (full (W), full (W'), 'symmetric in one row');

% Four inputs: the scale is max(mag)/6, printed with five decimals, no line break.
out = evalc ('W4 = edgecrossweight (mag, ph, idx, start);');
assert (strcmp (out, 'sigma = 0.83333'), 'printed "%s"', out);
expect_same (W4, edgecrossweight (mag, ph, idx, start, 5/6), 'derived scale');

% No magnitude above 0: sigma 0; pairs other than self-pairs get NaN.
out = evalc ('Z = edgecrossweight (-mag, ph, idx, start);');
assert (strcmp (out, 'sigma = 0.00000'));
assert (isequal (isnan (full (Z)), ! eye (5)) && all (diag (Z) == 1));
% sigma 0 given: crossings of positive strength weigh 0.
Z0 = edgecrossweight (mag, ph, idx, start, 0);
assert (full (Z0(3, 1)) == 0 && isnan (full (Z0(2, 1))) && full (Z0(1, 1)) == 1);

% The hand-over: gridlinks output fed unchanged; checked against plain loops.
function B = strongest (mag, ph, nr, j, i)
  rj = mod (j, nr); cj = fix (j / nr); ri = mod (i, nr); ci = fix (i / nr);
  dRow = ri - rj; dCol = ci - cj; B = 0; prev = j; pp = ph(j+1);
  if (abs (dRow) >= abs (dCol))
    s = 1 - 2 * (ri < rj); slope = dCol / dRow;
    for t = 1:abs (dRow)
      r = rj + t*s; c = fix (((r - rj) * slope + 0.5) + cj); q = c*nr + r;
      if (ph(q+1) != pp)
        x = mag(prev+1) + mag(q+1); if (x > B) B = x; end
      end
      prev = q; pp = ph(q+1);
    end
  else
    s = 1 - 2 * (ci < cj); slope = dRow / dCol;
    for t = 1:abs (dCol)
      c = cj + t*s; r = fix (((c - cj) * slope + 0.5) + rj); q = c*nr + r;
      if (ph(q+1) != pp)
        x = mag(prev+1) + mag(q+1); if (x > B) B = x; end
      end
      prev = q; pp = ph(q+1);
    end
  end
end
nr = 14; nc = 11;
rand ('seed', 3);
mag = round (rand (nr, nc) * 64) / 16;
ph = double (rand (nr, nc) > 0.6) + double ((1:nr)' * (1:nc) > 60);
ph(3, 4) = NaN; ph(5, 5) = -0;
[idx, start] = gridlinks ([nr nc], [2 3]);
W = edgecrossweight (mag, ph, idx, start, 0.9);
assert (issparse (W) && isequal (size (W), [nr*nc nr*nc]) && nnz (W) == numel (idx));
vals = zeros (numel (idx), 1); cols = zeros (numel (idx), 1); g = 0.5 / (0.9 * 0.9);
for j = 0:nr*nc-1
  for k = double (start(j+1)):double (start(j+2)) - 1
    i = double (idx(k+1)); cols(k+1) = j + 1;
    if (i == j)
      vals(k+1) = 1;
    else
      h = strongest (mag, ph, nr, j, i) * 0.5; vals(k+1) = exp (-(h * h) * g);
    end
  end
end
expect_same (W, sparse (double (idx) + 1, cols, vals, nr*nc, nr*nc), 'against plain loops');
% A valid sparse matrix of the host: it takes part in ordinary sparse arithmetic.
assert (isequal (spones (W), spones (W')));
d = sum (W, 2); L = spdiags (d, 0, nr*nc, nr*nc) - W;
assert (abs (full (sum (L(:)))) < 1e-9);
assert (numel (nonzeros (W)) == numel (idx));

% Sampled patterns hand over too.
[idx, start] = gridlinks ([30 40], 2, 0.3);
Ws = edgecrossweight (rand (30, 40), double (rand (30, 40) > 0.5), idx, start, 1);
assert (nnz (Ws) == numel (idx) && isequal (spones (Ws), spones (Ws')));

% Refusals, each leaving Octave running.
[idx, start] = gridlinks ([2 2], 1);
m = [1 2; 3 4]; p = [0 1; 0 1];
expect_error (@() edgecrossweight (m, p, idx), 'Four input arguments required', 'linkseg:edgecrossweight:wrongInputCount');
function two_outputs (m, p, idx, start)
  [a, b] = edgecrossweight (m, p, idx, start);
end
expect_error (@() two_outputs (m, p, idx, start), 'Too many output arguments', 'linkseg:edgecrossweight:tooManyOutputs');
expect_error (@() edgecrossweight ([], [], idx, start), 'Edge magnitude and phase shall be of the same image size');
expect_error (@() edgecrossweight (m, [0 1 0 1], idx, start), 'Edge magnitude and phase shall be of the same image size');
expect_error (@() edgecrossweight (m, p, double (idx), start), 'Index pair shall be of type UINT32');
expect_error (@() edgecrossweight (m, p, idx, double (start)), 'Index pair shall be of type UINT32');
expect_error (@() edgecrossweight (m, p, idx, start(1:4)), 'Wrong index representation');
expect_error (@() edgecrossweight (single (m), p, idx, start), 'edgeMag must be a full double array');
expect_error (@() edgecrossweight (m, p, idx, start, []), 'sigma must not be empty', 'linkseg:edgecrossweight:empty');
expect_error (@() edgecrossweight (m, p, idx, start, {1}), 'sigma must be a number', 'linkseg:edgecrossweight:notNumber');
expect_same (edgecrossweight (m, p, idx, start, single (2)), edgecrossweight (m, p, idx, start, 2), 'single sigma');
expect_same (edgecrossweight (m, p, idx, start, sparse (2)), edgecrossweight (m, p, idx, start, 2), 'sparse sigma');
bad = idx; bad(3) = 9;
expect_error (@() edgecrossweight (m, p, bad, start), 'pairIdx holds a pixel index outside 0 ... 3', 'linkseg:edgecrossweight:pairOutOfRange');
bad = idx; bad([1 2]) = bad([2 1]);
expect_error (@() edgecrossweight (m, p, bad, start), 'each run of pairIdx must strictly ascend');
bad = start; bad(2) = 20;
expect_error (@() edgecrossweight (m, p, idx, bad), 'pairStart must start at 0 and never decrease');
expect_error (@() edgecrossweight (m, p, idx(1:end-1), start), 'pairIdx has fewer entries than pairStart lists');

% Still alive and still right.
W = edgecrossweight ([1 2 3 4 5], [0 0 1 1 0], gridlinks ([1 5], [0 4]), uint32 (0:5:25)', 2);
expect_same (full (W(5, 1)), exp (-81/32), 'after errors');
