% sidescale against spdiags products, the vectorised Octave code for the same
% job; both must give the same matrix.
rand ('seed', 2);

function W = pixel_graph (nr, nc, radius)
  % Weights between the pixels of an nr-by-nc image within a square neighbourhood.
  [I, J] = ndgrid (1:nr, 1:nc);
  rows = {}; cols = {};
  for dj = -radius:radius
    for di = -radius:radius
      ok = I + di >= 1 & I + di <= nr & J + dj >= 1 & J + dj <= nc;
      p = find (ok);
      rows{end+1} = p + di + dj * nr; cols{end+1} = p;
    end
  end
  r = vertcat (rows{:}); c = vertcat (cols{:});
  W = sparse (r, c, rand (numel (r), 1), nr * nc, nr * nc);
end

W = pixel_graph (256, 256, 3);
n = rows (W);
f = 1 ./ sqrt (full (sum (W, 2)));
g = rand (n, 1) + 0.5;
Wc = W + 1i * W;
cases = {
  'both_real',    W,  f, f
  'rows_real',    W,  f, []
  'columns_real', W,  [], g
  'both_complex', Wc, f, g
};
for k = 1:rows (cases)
  [name, S, r, c] = cases{k, :};
  if (isempty (r))
    user = @() S * spdiags (c, 0, n, n);
  elseif (isempty (c))
    user = @() spdiags (r, 0, n, n) * S;
  else
    user = @() spdiags (r, 0, n, n) * S * spdiags (c, 0, n, n);
  end
  mine = @() sidescale (S, r, c);
  assert (isequal (user (), mine ()), name);
  printf ('BENCH sidescale %s %g %g\n', name, bench_time (user), bench_time (mine));
end
