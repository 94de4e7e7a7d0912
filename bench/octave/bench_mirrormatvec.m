% mirrormatvec against W*x + W.'*x - diag(W).*x on the lower triangle, the
% vectorised Octave code for the same job; the two sum in different orders, so
% they agree to rounding.
rand ('seed', 3);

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

G = pixel_graph (256, 256, 3);
L = tril (G + G');
B = pixel_graph (512, 512, 1); B = tril (B + B');
cases = {
  'pixel_graph_r3', L
  'pixel_graph_r1', B
};
for k = 1:rows (cases)
  [name, W] = cases{k, :};
  x = rand (rows (W), 1);
  user = @() W * x + W.' * x - diag (W) .* x;
  mine = @() mirrormatvec (x, W);
  a = user (); b = mine ();
  assert (norm (a - b, Inf) <= 1e-12 * norm (a, Inf), name);
  printf ('BENCH mirrormatvec %s %g %g\n', name, bench_time (user), bench_time (mine));
end
