% [SEGMENTS, INFO] = segment_spectral (IMG, K, OPT, SAY) is linkseg_segment's
% method 'spectral': the weighted pixel graph (gridlinks, edgecrossweight,
% dropsmall, sidescale), its leading eigenvectors (spectral_vectors), and
% k-means on their normalised rows. SAY prints a verbose line. INFO holds the
% method's fields and the time of each stage.
% SPDX-License-Identifier: BSD-3-Clause
function [segments, info] = segment_spectral (img, K, opt, say)
  [nr, nc, ~] = size (img);
  times = struct ('gridlinks', 0, 'edges', 0, 'edgecrossweight', 0, 'dropsmall', 0, ...
                  'sidescale', 0, 'eigs', 0, 'kmeans', 0, 'total', 0);
  colour = zeros (nr, nc, size (img, 3));
  for c = 1:size (img, 3)
    colour(:, :, c) = segment_channel (img, c);
  end
  clear img;
  [N, sigma, pairs, kept, times] = normalised_weights (colour, opt, say, times);

  t = tic;
  A = N + spectral_brightness (spectral_grey (colour));
  clear N;
  m = opt.eigenvectors;
  [U, ev, levels, applications] = spectral_vectors (A, colour, m, opt, sigma);
  clear A;
  times.eigs = toc (t);
  say ('  %-16s %d leading eigenvectors over %s, %d products with mirrormatvec (eigenvalues %.5f ... %.5f)%s\n', ...
       'eigs', m, counted (levels, 'grid level'), applications, ev(1), ev(end), stage_time (times.eigs));

  t = tic;
  if ~all (isfinite (U(:))) || ~all (isfinite (ev))
    not_separable (1, K, 'the eigenvectors did not converge');
  end
  unit = bsxfun (@rdivide, U, max (sqrt (sum (U .^ 2, 2)), eps));
  segments = first_appearance (kmeans_restarts (unit, K, 5));
  if max (segments) < K
    not_separable (max (segments), K, 'too few distinct rows of the eigenvectors');
  end
  segments = reshape (segments, nr, nc);
  times.kmeans = toc (t);
  say ('  %-16s %d segments from the rows of the eigenvectors%s\n', 'k-means', K, stage_time (times.kmeans));
  info = struct ('method', 'spectral', 'sigma', sigma, 'pairs', pairs, 'kept', kept, 'eigenvalues', ev, ...
                 'levels', levels, 'operatorApplications', applications, 'memory', 0, 'times', times);
end

% The pixel pairs, their weights by the edges they cross, the weights above
% the threshold, scaled on both sides by D^-1/2; each stage timed.
function [N, sigma, pairs, kept, times] = normalised_weights (colour, opt, say, times)
  [nr, nc, ~] = size (colour);
  t = tic;
  [pairIdx, pairStart] = spectral_pairs (nr, nc, opt);
  pairs = double (pairStart(end));
  times.gridlinks = toc (t);
  say ('  %-16s %d pixel pairs within %s%s\n', 'gridlinks', pairs, ...
       radius_text (opt.radius), stage_time (times.gridlinks));

  t = tic;
  [mag, phase] = spectral_edges (colour);
  times.edges = toc (t);
  say ('  %-16s edge magnitude and phase from the gradients%s\n', 'edges', stage_time (times.edges));

  t = tic;
  sigma = opt.sigma;
  how = 'given';
  if isempty (sigma)
    sigma = max (mag(:)) / 6;                       % what edgecrossweight derives
    how = 'derived';
    if ~(sigma >= 1e-150)
      sigma = 1;                                    % a flat image: every weight is 1
    end
  end
  W = edgecrossweight (mag, phase, pairIdx, pairStart, sigma);
  clear pairIdx pairStart;
  times.edgecrossweight = toc (t);
  say ('  %-16s sigma = %.5f (%s)%s\n', 'edgecrossweight', sigma, how, stage_time (times.edgecrossweight));

  t = tic;
  W = dropsmall (W, opt.threshold);
  kept = nnz (W);
  times.dropsmall = toc (t);
  say ('  %-16s %d of %d weights above %g kept%s\n', 'dropsmall', kept, pairs, opt.threshold, ...
       stage_time (times.dropsmall));

  t = tic;
  d = full (sum (W, 2));                            % at least 1: every pixel pairs with itself
  f = 1 ./ sqrt (d);
  N = sidescale (W, f, f);
  clear W;
  times.sidescale = toc (t);
  say ('  %-16s D^-1/2 * W * D^-1/2, degrees %.3g ... %.3g%s\n', 'sidescale', min (d), max (d), ...
       stage_time (times.sidescale));
end

function not_separable (got, K, why)
  error ('linkseg:linkseg_segment:notSeparable', ...
         'linkseg_segment: the spectral embedding gives %s, not %d (%s); method ''regions'' always gives K', ...
         counted (got, 'distinct segment'), K, why);
end

% "5 rows and columns", "1 row and column", "2 rows and 3 columns".
function s = radius_text (r)
  if numel (r) == 2 && r(1) ~= r(2)
    s = sprintf ('%s and %s', counted (r(1), 'row'), counted (r(2), 'column'));
  else
    s = sprintf ('%s and column%s', counted (r(1), 'row'), plural_s (r(1)));
  end
end

function s = counted (n, word)
  s = sprintf ('%d %s%s', n, word, plural_s (n));
end

function s = plural_s (n)
  s = 's';
  if n == 1
    s = '';
  end
end
