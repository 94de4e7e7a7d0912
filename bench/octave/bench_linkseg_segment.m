% linkseg_segment on a 321-by-481 image, both methods, stage by stage: the
% least time of 3 calls for each stage and the whole call. There is no
% vectorised Octave workflow to set beside it, so each BENCH line carries
% the whole call's time in the first column and the stage's time in the
% second: the ratio column of the table reads "call / stage". The stage
% table, with the mirrormatvec products of the eigenvector stage, is also
% printed and written beside the results (linkseg_segment.md).

% SPDX-License-Identifier: BSD-3-Clause

[u, v] = meshgrid (((1:481) - 0.5) / 481, ((1:321) - 0.5) / 321);
truth = ones (321, 481);
truth((u - 0.25) .^ 2 + (v - 0.3) .^ 2 < 0.17 ^ 2) = 2;
truth(abs (u - 0.72) < 0.14 & abs (v - 0.4) < 0.25) = 3;
truth((u - 0.4) .^ 2 / 0.2 ^ 2 + (v - 0.78) .^ 2 / 0.12 ^ 2 < 1) = 4;
rand ('seed', 21);
img = [0.5 0.9 0.1 0.8](truth) + 0.1 * (v - 0.5) + 0.04 * (rand (321, 481) - 0.5);
% Method 'spectral' (the pixel graph at radius 5) and method 'regions' (the
% default), each stage's best of 3 calls.
methods = {'321x481_r5', {'method', 'spectral'}, {'gridlinks', 'edges', 'edgecrossweight', 'dropsmall', 'sidescale', 'eigs', 'kmeans', 'total'};
           '321x481_regions', {}, {'blur', 'regiontree', 'total'}};
text = '';
for m = 1:rows (methods)
  [label, opts, stages] = methods{m, :};
  best = Inf (1, numel (stages));
  for rep = 1:3
    [s, info] = linkseg_segment (img, 4, opts{:});
    for k = 1:numel (stages)
      best(k) = min (best(k), info.times.(stages{k}));
    end
  end
  lines = {sprintf('| stage (%s) | seconds | share |', info.method), '|---|---:|---:|'};
  for k = 1:numel (stages)
    printf ('BENCH linkseg_segment %s:%s %g %g\n', label, stages{k}, best(end), best(k));
    lines{end+1} = sprintf ('| %s | %.3f | %.0f%% |', stages{k}, best(k), 100 * best(k) / best(end));
  end
  lines{end+1} = '';
  if strcmp (info.method, 'spectral')
    lines{end+1} = sprintf ('%d pixel pairs, %d kept, %d grid levels, %d products with mirrormatvec, sigma %.4g', ...
                            info.pairs, info.kept, info.levels, info.operatorApplications, info.sigma);
  else
    lines{end+1} = sprintf ('%d first-pass regions', info.regionCount);
  end
  lines{end+1} = '';
  text = [text sprintf('%s\n', lines{:})];
end
printf ('%s', text);
out = fullfile (fileparts (fileparts (which ('gridlinks'))), 'bench');
if exist (out, 'dir')
  f = fopen (fullfile (out, 'linkseg_segment.md'), 'w');
  fprintf (f, '# linkseg_segment, 321 x 481 pixels, K = 4, one core\n\n%s', text);
  fclose (f);
end
