function W = bench_pixel_graph (nr, nc, radius)
  % BENCH_PIXEL_GRAPH  Random weights between the pixels of an nr-by-nc image
  %   within a square neighbourhood of the given radius: the sparse matrices the
  %   sparse benchmarks run on.

  % SPDX-License-Identifier: BSD-3-Clause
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
