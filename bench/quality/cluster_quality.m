% SPDX-License-Identifier: BSD-3-Clause
function cluster_quality ()
  % CLUSTER_QUALITY  How well linkseg_cluster finds known classes, beside the
  %   clustering a user has instead; run by make quality-cluster
  %   (scripts/run-quality <build> cluster). Every method runs at the true
  %   number of clusters K of each set and is scored by NMI and the adjusted
  %   Rand index (cluster_nmi: linkseg_nmi of the toolbox).
  %
  %   Sets (cluster_quality_sets): iris, wine, breast cancer and digits raw
  %   and standardised, and twelve drawn sets. Methods:
  %     linkseg_cluster with its defaults, and with 'minSize' 0 (no least
  %     size: NMI before that option; n/a while the option is missing), and
  %     with 'columns' 'raw' (X as given: the columns before that option)
  %     scikit-learn (Debian's python3-sklearn, cluster_peers.py): Gaussian
  %     mixture, spectral clustering on the 10-nearest-neighbour affinity,
  %     ward with 10-nearest-neighbour connectivity, KMeans (10 starts)
  %     Octave statistics: kmeans (10 replicates), linkage average and
  %     ward with cluster (..., 'maxclust', K)
  %   Prints the table (means over the real and the drawn sets, then a row
  %   per set) and linkseg's cluster sizes; a markdown copy goes to
  %   <out>/cluster.md, with the goal of the defaults checked, and the same
  %   table by ARI. Then cluster_stress: the stress cases (heavy tails, a
  %   tight group, copies, ties, noise dimensions, moons and rings over
  %   seeds) and the row-order and tiny-noise checks (<out>/cluster_stress.md;
  %   LINKSEG_QUALITY_STRESS=0 skips it). Then cluster_quality_sensitivity sweeps one option at a time
  %   (<out>/cluster_sensitivity.md; LINKSEG_QUALITY_SENSITIVITY=0 skips it).
  %   LINKSEG_QUALITY_QUICK=1: the quick selection of cluster_quality_sets
  %   (about a minute in all). Peers that are not installed are left out
  %   with a note.
  started = tic;
  [out, data, here] = cluster_quality_dirs ();
  quick = strcmp (getenv ('LINKSEG_QUALITY_QUICK'), '1');
  sets = cluster_quality_sets (quick);
  S = numel (sets);
  notes = {};

  % linkseg_cluster: the variants of its own table.
  variants = {'linkseg defaults', {}; 'linkseg minSize 0', {'minSize', 0}; 'linkseg columns raw', {'columns', 'raw'}};
  lk = cluster_quality_sweep (variants, sets, true);
  names = [{['linkseg at ' lk.commit]}, lk.names];
  nmi = [lk.baseline, lk.nmi];
  ari = NaN (size (nmi));
  for s = 1:S
    for v = find (lk.available)
      if (! isempty (lk.labels{s, v}))
        [~, ari(s, 1 + v)] = cluster_nmi (sets(s).y, lk.labels{s, v});
      end
    end
  end
  times = [NaN(S, 1), lk.times];
  avail = [any(! isnan (lk.baseline)), lk.available];
  notes = [notes, lk.errors];

  % scikit-learn, on the CSV copies of the same sets.
  py_names = {'gmm', 'Gaussian mixture'; 'spectral', 'spectral (kNN)'; 'ward_knn', 'ward + kNN'; ...
              'kmeans', 'k-means (sklearn)'};
  peers_dir = fullfile (out, 'peers');
  cmd = sprintf ('/usr/bin/python3 "%s" "%s" "%s" %s', fullfile (here, 'cluster_peers.py'), data, ...
                 peers_dir, strjoin (strcat ('"', {sets.file}, '"'), ' '));
  printf ('cluster_quality: scikit-learn peers on %d sets ...\n', S); fflush (stdout);
  py_ok = system (cmd) == 0;
  P = NaN (S, rows (py_names)); PT = NaN (S, rows (py_names)); PA = P;
  if (py_ok)
    for s = 1:S
      base = fullfile (peers_dir, [sets(s).file '.peers']);
      fid = fopen ([base '.csv']); header = strsplit (fgetl (fid), ','); fclose (fid);
      L = dlmread ([base '.csv'], ',', 1, 0);
      fid = fopen ([base '.times']); c = textscan (fid, '%s %f'); fclose (fid);
      m = c{1}; t = c{2};
      for j = 1:rows (py_names)
        c = find (strcmp (header, py_names{j, 1}));
        if (! isempty (c) && all (L(:, c) > 0))
          [P(s, j), PA(s, j)] = cluster_nmi (sets(s).y, L(:, c));
        end
        k = find (strcmp (m, py_names{j, 1}));
        if (! isempty (k))
          PT(s, j) = t(k);
        end
      end
    end
  else
    notes{end+1} = 'scikit-learn peers left out: cluster_peers.py failed (python3-sklearn: scripts/install-deps quality)';
  end
  names = [names, py_names(:, 2)'];
  nmi = [nmi, P]; ari = [ari, PA]; times = [times, PT]; avail = [avail, true(1, rows (py_names)) & py_ok];

  % Octave statistics.
  oc_names = {'kmeans (Octave)', 'average linkage', 'ward linkage'};
  O = NaN (S, 3); OT = NaN (S, 3); OA = O;
  have_stats = exist ('kmeans', 'file') && exist ('linkage', 'file');
  if (have_stats)
    printf ('cluster_quality: Octave statistics peers on %d sets ...\n', S); fflush (stdout);
    % linkage on the distances: a single column would be taken for distances.
    for s = 1:S
      X = sets(s).X; K = sets(s).K; y = sets(s).y;
      rand ('state', 1); randn ('state', 1);
      [O(s, 1), OT(s, 1), OA(s, 1)] = scored (@() kmeans (X, K, 'Replicates', 10, 'EmptyAction', 'singleton'), y);
      [O(s, 2), OT(s, 2), OA(s, 2)] = scored (@() cluster (linkage (pdist (X), 'average'), 'maxclust', K), y);
      [O(s, 3), OT(s, 3), OA(s, 3)] = scored (@() cluster (linkage (pdist (X), 'ward'), 'maxclust', K), y);
    end
  else
    notes{end+1} = 'Octave statistics peers left out: the statistics package is not installed (scripts/install-deps quality)';
  end
  names = [names, oc_names];
  nmi = [nmi, O]; ari = [ari, OA]; times = [times, OT]; avail = [avail, true(1, 3) & have_stats];

  % The table.
  isreal = strcmp ({sets.kind}', 'real');
  V = numel (names);
  num = @(x, ok) ifelse_text (ok && ! isnan (x), sprintf ('%.3f', x), 'n/a');
  row = @(label, vals) sprintf ('| %s | %s |', label, strjoin (arrayfun (@(v) num (vals(v), avail(v)), ...
                                1:V, 'UniformOutput', false), ' | '));
  lines = {'# linkseg_cluster against its peers: NMI at the true K', '', ...
           sprintf('%d sets (%s), one core, %s.', S, ifelse_text (quick, 'quick selection', 'full'), ...
                   datestr (now (), 'yyyy-mm-dd HH:MM')), '', ...
           ['| | ' strjoin(names, ' | ') ' |'], ['|---|' repmat('---:|', 1, V)]};
  lines{end+1} = row (sprintf ('**mean, %d real sets**', sum (isreal)), mean (nmi(isreal, :), 1));
  lines{end+1} = row (sprintf ('**mean, %d drawn sets**', sum (! isreal)), mean (nmi(! isreal, :), 1));
  lines{end+1} = row (sprintf ('mean, all %d sets', S), mean (nmi, 1));
  lines{end+1} = sprintf ('| time, all sets (s) | %s |', strjoin (arrayfun (@(v) ...
                   ifelse_text (avail(v) && any (! isnan (times(:, v))), ...
                                sprintf ('%.1f', sum (times(! isnan (times(:, v)), v))), 'n/a'), ...
                   1:V, 'UniformOutput', false), ' | '));
  for s = 1:S
    lines{end+1} = row (sprintf ('%s (%d, K=%d)', sets(s).name, rows (sets(s).X), sets(s).K), nmi(s, :));
  end
  % The same table by the adjusted Rand index (n/a for the baseline, which
  % lists NMI only).
  lines = [lines, {'', '## The adjusted Rand index at the true K', '', ...
                   ['| | ' strjoin(names, ' | ') ' |'], ['|---|' repmat('---:|', 1, V)]}];
  lines{end+1} = row (sprintf ('**mean, %d real sets**', sum (isreal)), mean (ari(isreal, :), 1));
  lines{end+1} = row (sprintf ('**mean, %d drawn sets**', sum (! isreal)), mean (ari(! isreal, :), 1));
  for s = 1:S
    lines{end+1} = row (sprintf ('%s (%d, K=%d)', sets(s).name, rows (sets(s).X), sets(s).K), ari(s, :));
  end
  % The goal of the defaults, for each linkseg variant.
  gmm = mean (P(isreal, 1));
  lines = [lines, {'', sprintf(['Goal of the defaults: mean over the real sets at least the Gaussian mixture''s ' ...
                                '(%.3f), over the drawn sets at least 0.93, no set more than 0.02 below %s:'], gmm, lk.commit), ''}];
  yes = {'no', 'yes'};
  for v = find (lk.available)
    [~, at] = min (lk.nmi(:, v) - lk.baseline);
    lines{end+1} = sprintf ('- %s: real %.3f (%s), drawn %.3f (%s), worst set %+.3f, %s (%s)', lk.names{v}, ...
                            lk.mean_real(v), yes{1 + (lk.mean_real(v) >= gmm)}, lk.mean_drawn(v), ...
                            yes{1 + (lk.mean_drawn(v) >= 0.93)}, round (1000 * lk.worst(v)) / 1000 + 0, ...
                            sets(at).name, yes{1 + (lk.worst(v) >= -0.02)});
  end
  lines = [lines, {'', 'Cluster sizes of linkseg_cluster (defaults; with minSize 0 where it differs):', ''}];
  for s = 1:S
    t = sizes_text (lk.sizes{s, 1}, lk.warnings{s, 1});
    if (lk.available(2) && ! isequal (lk.sizes{s, 1}, lk.sizes{s, 2}))
      t = [t '; minSize 0: ' sizes_text(lk.sizes{s, 2}, lk.warnings{s, 2})];
    end
    lines{end+1} = sprintf ('- %s: %s', sets(s).name, t);
  end
  if (! isempty (notes))
    lines{end+1} = '';
    lines = [lines, cellfun(@(t) ['- ' t], notes, 'UniformOutput', false)];
  end
  lines{end+1} = '';
  lines{end+1} = sprintf ('Whole evaluation: %.0f s.', toc (started));
  txt = [strjoin(lines, "\n") "\n"];
  printf ('\n%s', txt);
  fid = fopen (fullfile (out, 'cluster.md'), 'w');
  fputs (fid, txt);
  fclose (fid);
  printf ('\n(markdown copy: %s)\n', fullfile (out, 'cluster.md'));

  if (! strcmp (getenv ('LINKSEG_QUALITY_STRESS'), '0'))
    cluster_stress ();
  end
  if (! strcmp (getenv ('LINKSEG_QUALITY_SENSITIVITY'), '0'))
    cluster_quality_sensitivity (sets);
  end
end

function [v, t, a] = scored (f, y)
  t = tic;
  try
    labels = f ();
    t = toc (t);
    [v, a] = cluster_nmi (y, labels);
  catch
    t = toc (t);
    v = NaN;
    a = NaN;
  end
end

function t = sizes_text (sizes, wid)
  if (isempty (sizes))
    t = 'n/a';
    return;
  end
  t = ['[' regexprep(num2str (sizes), '\s+', ' ') ']'];
  if (! isempty (wid))
    t = sprintf ('%s (warning %s)', t, wid);
  end
end
