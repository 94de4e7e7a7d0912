% edgecrossweight against the vectorised Octave code for the same job: all walks
% advanced together, one step at a time, with the same arithmetic, then sparse().
% Both must give the same matrix, bit for bit.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 2);

function W = octave_weights (mag, ph, pairIdx, pairStart, sigma)
  [nr, nc] = size (mag); N = nr * nc;
  j = repelem ((0:N-1)', diff (double (pairStart)));
  i = double (pairIdx);
  rj = mod (j, nr); cj = fix (j / nr); ri = mod (i, nr); ci = fix (i / nr);
  dRow = ri - rj; dCol = ci - cj;
  byRows = abs (dRow) >= abs (dCol);
  steps = max (abs (dRow), abs (dCol));
  s = ones (size (i)); s(byRows & ri < rj) = -1; s(! byRows & ci < cj) = -1;
  slope = zeros (size (i));
  slope(byRows) = dCol(byRows) ./ dRow(byRows);
  slope(! byRows) = dRow(! byRows) ./ dCol(! byRows);
  B = zeros (size (i)); prev = j; prevPhase = ph(j + 1);
  for t = 1:max (steps)
    w = find (steps >= t);
    r = zeros (size (w)); c = r;
    wr = byRows(w);
    r(wr) = rj(w(wr)) + t * s(w(wr));
    c(wr) = fix (((r(wr) - rj(w(wr))) .* slope(w(wr)) + 0.5) + cj(w(wr)));
    c(! wr) = cj(w(! wr)) + t * s(w(! wr));
    r(! wr) = fix (((c(! wr) - cj(w(! wr))) .* slope(w(! wr)) + 0.5) + rj(w(! wr)));
    q = c * nr + r;
    phq = ph(q + 1);
    strength = mag(prev(w) + 1) + mag(q + 1);
    up = phq != prevPhase(w) & strength > B(w);
    B(w(up)) = strength(up);
    prev(w) = q; prevPhase(w) = phq;
  end
  h = B * 0.5; v = exp (-(h .* h) * (0.5 / (sigma * sigma)));
  v(i == j) = 1;
  W = sparse (i + 1, j + 1, v, N, N);
end

function W = module_weights (mag, ph, pairIdx, pairStart, sigma)
  W = edgecrossweight (mag, ph, pairIdx, pairStart, sigma);
end

cases = {
  'regions100x100r5', 100, 100, 5
  'regions120x120r3', 120, 120, 3
};
for k = 1:rows (cases)
  [name, nr, nc, radius] = cases{k, :};
  [R, C] = ndgrid (0:nr-1, 0:nc-1);
  ph = floor (2.7 * (sin (R / 23) + cos (C / 31) + 0.5 * sin ((R + C) / 17)));
  mag = round (rand (nr, nc) * 256) / 64;
  [pairIdx, pairStart] = gridlinks ([nr nc], radius);
  W1 = octave_weights (mag, ph, pairIdx, pairStart, 0.6);
  W2 = module_weights (mag, ph, pairIdx, pairStart, 0.6);
  assert (isequal (W1, W2), 'edgecrossweight %s differs from the Octave weights', name);
  t_oct = bench_time (@() octave_weights (mag, ph, pairIdx, pairStart, 0.6), 2);
  t_mod = bench_time (@() module_weights (mag, ph, pairIdx, pairStart, 0.6));
  printf ('BENCH edgecrossweight %s %g %g\n', name, t_oct, t_mod);
end
