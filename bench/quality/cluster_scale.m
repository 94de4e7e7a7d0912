% SPDX-License-Identifier: BSD-3-Clause
function cluster_scale ()
  % CLUSTER_SCALE  linkseg_cluster at scale beside the peers a user has, in one
  %   run on one core (make bench runs it through scripts/run-bench).
  %
  %   Data: the overlapping 10-D Gaussian mixture of 10 clusters
  %   (cluster_mixture, seed 1) at n = 5,000, 10,000, 20,000, 50,000 and
  %   100,000 points; LINKSEG_BENCH_MILLION=1 adds 1,000,000, and
  %   LINKSEG_BENCH_CLUSTER_SIZES="n1 n2 ..." replaces the list.
  %   Timed, every method at K = 10:
  %     linkseg_cluster   the whole call and every stage of INFO.times; the
  %                       median of 3 calls up to 20,000 points, one above
  %     kmeans            Octave statistics, one start (its default)
  %     ward linkage      Octave statistics, linkage (pdist (X), 'ward') and
  %                       cluster, at 1,000 and 2,000 points only (its time
  %                       grows faster than n^3: 4,000 points take minutes)
  %     KMeans, ward + kNN, NearestNeighbors   Debian's scikit-learn
  %                       (cluster_scale.py): one start; ward with the
  %                       10-nearest-neighbour connectivity; the 10 nearest
  %                       neighbours of every point (these two up to
  %                       LINKSEG_BENCH_PEER_LIMIT points, default 200,000:
  %                       in 10-D both grow about as n^1.9 ... n^2.7)
  %   with the NMI of every labelling against the mixture's components, the
  %   growth exponent of every time from 50,000 points up (cluster_growth),
  %   and the peak memory of the Octave process after each size (its
  %   maximum resident size so far: the largest n sets it).
  %   Prints the tables and writes them to $LINKSEG_BENCH_OUT/cluster_scale.md
  %   (default: the temporary directory), which run-bench adds to its results.
  here = fileparts (mfilename ('fullpath'));
  sizes = [5000 10000 20000 50000 100000];
  if (! isempty (getenv ('LINKSEG_BENCH_CLUSTER_SIZES')))
    sizes = str2num (getenv ('LINKSEG_BENCH_CLUSTER_SIZES'));
  end
  if (strcmp (getenv ('LINKSEG_BENCH_MILLION'), '1'))
    sizes = unique ([sizes 1e6]);
  end
  out = getenv ('LINKSEG_BENCH_OUT');
  if (isempty (out))
    out = tempdir ();
  end
  if (! exist (out, 'dir'))
    mkdir (out);
  end
  state = warning ('off', 'Octave:shadowed-function');
  have_stats = ! isempty (pkg ('list', 'statistics'));
  if (have_stats)
    pkg load statistics
  end
  warning (state);
  max_recursion_depth (10000);
  have_python = system ('/usr/bin/python3 -c "import sklearn" >/dev/null 2>&1') == 0;
  K = 10;
  limit = 200000;
  if (! isempty (getenv ('LINKSEG_BENCH_PEER_LIMIT')))
    limit = str2double (getenv ('LINKSEG_BENCH_PEER_LIMIT'));
  end

  N = numel (sizes);
  stages = {};
  stage_t = [];
  total = NaN (N, 1); nmi_ls = NaN (N, 1); memory = NaN (N, 1);
  peer = {'kmeans (Octave)', 'KMeans (sklearn)', 'ward + kNN (sklearn)', 'NearestNeighbors k=10 (sklearn)'};
  peer_t = NaN (N, numel (peer)); peer_nmi = NaN (N, numel (peer));
  for i = 1:N
    n = sizes(i);
    [X, y] = cluster_mixture (n, 1);
    printf ('cluster_scale: n = %d ...\n', n); fflush (stdout);

    reps = 1 + 2 * (n <= 20000);
    runs = [];
    for r = 1:reps
      [labels, info] = linkseg_cluster (X, K);
      f = fieldnames (info.times)';
      if (isempty (stages))
        stages = f(! strcmp (f, 'total'));
        stage_t = NaN (N, numel (stages));
      end
      runs(r, :) = [info.times.total, cellfun(@(s) field_or_nan (info.times, s), stages)];
    end
    med = median (runs, 1);
    total(i) = med(1);
    stage_t(i, :) = med(2:end);
    nmi_ls(i) = cluster_nmi (y, labels(:, 1));

    if (have_stats)
      rand ('state', 1); randn ('state', 1);
      t = tic; labels = kmeans (X, K); peer_t(i, 1) = toc (t);
      peer_nmi(i, 1) = cluster_nmi (y, labels);
    end

    if (have_python)
      base = fullfile (out, 'cluster_scale');
      fid = fopen ([base '.bin'], 'w');
      fwrite (fid, X', 'double', 0, 'ieee-le');
      fclose (fid);
      cmd = sprintf ('/usr/bin/python3 "%s" "%s" %d %d %d "%s" %d', fullfile (here, 'cluster_scale.py'), ...
                     [base '.bin'], n, columns (X), K, base, limit);
      if (system (cmd) == 0)
        fid = fopen ([base '.times']); c = textscan (fid, '%s %f'); fclose (fid);
        methods = {'', 'kmeans', 'ward_knn', 'nn'};
        for j = 2:4
          k = find (strcmp (c{1}, methods{j}));
          if (isempty (k))
            continue;
          end
          peer_t(i, j) = c{2}(k);
          lf = sprintf ('%s.%s.labels', base, methods{j});
          if (exist (lf, 'file'))
            fid = fopen (lf); labels = fread (fid, Inf, 'int32', 0, 'ieee-le'); fclose (fid);
            peer_nmi(i, j) = cluster_nmi (y, labels);
            delete (lf);
          end
        end
        delete ([base '.times']);
      end
      delete ([base '.bin']);
    end
    ru = getrusage ();
    memory(i) = ru.maxrss / 1024;                   % kB to MB
    clear X y labels
  end

  big = sizes(:) >= 5e4;
  growth = @(t) cluster_growth (sizes(big), t(big));
  lines = {sprintf('10-D Gaussian mixture, 10 overlapping clusters, K = 10, one core; growth: exponent p of time ~ n^p from 50,000 points up.'), ''};
  lines{end+1} = ['| n | linkseg_cluster (s) | ' strjoin(strcat (stages, ' (s)'), ' | ') ' | NMI | peak memory (MB) |'];
  lines{end+1} = ['|---:|' repmat('---:|', 1, numel (stages) + 3)];
  for i = 1:N
    lines{end+1} = sprintf ('| %d | %s | %s | %s | %.0f |', sizes(i), num (total(i)), ...
                            strjoin (arrayfun (@num, stage_t(i, :), 'UniformOutput', false), ' | '), ...
                            score (nmi_ls(i)), memory(i));
  end
  lines{end+1} = sprintf ('| growth | %s | %s | | |', expo (growth (total)), ...
                          strjoin (arrayfun (@(j) expo (growth (stage_t(:, j))), 1:numel (stages), ...
                                           'UniformOutput', false), ' | '));
  lines{end+1} = '';
  lines{end+1} = ['| n | linkseg_cluster (s) | NMI | ' strjoin(cellfun (@(p) sprintf ('%s (s) | NMI', p), peer(1:3), ...
                  'UniformOutput', false), ' | ') ' | ' peer{4} ' (s) |'];
  lines{end+1} = ['|---:|' repmat('---:|', 1, 9)];
  for i = 1:N
    c = {};
    for j = 1:3
      c{end+1} = sprintf ('%s | %s', num (peer_t(i, j)), score (peer_nmi(i, j)));
    end
    lines{end+1} = sprintf ('| %d | %s | %s | %s | %s |', sizes(i), num (total(i)), score (nmi_ls(i)), ...
                            strjoin (c, ' | '), num (peer_t(i, 4)));
  end
  c = arrayfun (@(j) [expo(growth (peer_t(:, j))) ' | | '], 1:3, 'UniformOutput', false);
  lines{end+1} = sprintf ('| growth | %s | | %s%s |', expo (growth (total)), [c{:}], expo (growth (peer_t(:, 4))));
  notes = {};
  if (! have_stats)
    notes{end+1} = 'Octave statistics is not installed: its columns are empty (scripts/install-deps quality).';
  end
  if (! have_python)
    notes{end+1} = 'python3-sklearn is not installed: its columns are empty (scripts/install-deps quality).';
  end
  if (have_stats)
    % Octave's linkage, where it fits: the same mixture at 1,000 and 2,000 points.
    lt = NaN (1, 2); ln = NaN (1, 2);
    for i = 1:2
      [X, y] = cluster_mixture (1000 * i, 1);
      t = tic; labels = cluster (linkage (pdist (X), 'ward'), 'maxclust', K); lt(i) = toc (t);
      ln(i) = cluster_nmi (y, labels);
    end
    notes{end+1} = sprintf (['Octave ward linkage (pdist, linkage, cluster) of the same mixture: 1,000 points ' ...
                             '%.2f s (NMI %.3f), 2,000 points %.2f s (NMI %.3f), growth %s; no column for it.'], ...
                            lt(1), ln(1), lt(2), ln(2), expo (cluster_growth ([1000 2000], lt)));
  end
  if (any (sizes > limit))
    notes{end+1} = sprintf ('scikit-learn ward + kNN and NearestNeighbors only up to %d points (LINKSEG_BENCH_PEER_LIMIT).', limit);
  end
  lines = [lines, {''}, notes];
  text = sprintf ('%s\n', lines{:});
  printf ('%s', text);
  fid = fopen (fullfile (out, 'cluster_scale.md'), 'w');
  fprintf (fid, '# linkseg_cluster at scale\n\n%s', text);
  fclose (fid);
end

function v = field_or_nan (s, f)
  if (isfield (s, f))
    v = s.(f);
  else
    v = NaN;
  end
end

function t = num (x)
  if (isnan (x))
    t = '';
  elseif (x < 10)
    t = sprintf ('%.3g', x);
  else
    t = sprintf ('%.1f', x);
  end
end

function t = score (x)
  if (isnan (x))
    t = '';
  else
    t = sprintf ('%.3f', x);
  end
end

function t = expo (p)
  if (isnan (p))
    t = '';
  else
    t = sprintf ('n^%.2f', p);
  end
end
