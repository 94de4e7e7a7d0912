% dropsmall against logical masking plus sparse, the vectorised Octave code for
% the same job; both must give the same matrix.
rand ('seed', 1); randn ('seed', 1);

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

function S = run_dropsmall (X, t)
  S = dropsmall (X, t);   % dropsmall needs its one output requested
end

M = 2 * rand (3000) - 1;
Z = complex (2 * rand (2000) - 1, 2 * rand (2000) - 1);
G = pixel_graph (256, 256, 3);
cases = {
  'full_real_10pct',    M, 0.9
  'full_real_50pct',    M, 0.5
  'full_complex_20pct', Z, 1.0
  'sparse_real_30pct',  G, 0.7
};
for k = 1:rows (cases)
  [name, X, t] = cases{k, :};
  if (iscomplex (X))
    user = @() sparse (X .* (sqrt (real (X) .* real (X) + imag (X) .* imag (X)) > t));
  else
    user = @() sparse (X .* (abs (X) > t));
  end
  mine = @() run_dropsmall (X, t);
  assert (isequal (user (), mine ()), name);
  printf ('BENCH dropsmall %s %g %g\n', name, bench_time (user), bench_time (mine));
end
