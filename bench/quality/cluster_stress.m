% SPDX-License-Identifier: BSD-3-Clause
function res = cluster_stress (method, label)
  % CLUSTER_STRESS  linkseg_cluster on the stress cases (cluster_stress_sets)
  %   and the two checks of stability, beside the peers; run by make
  %   quality-cluster after the main table (LINKSEG_QUALITY_STRESS=0 skips
  %   it), or alone: cluster_stress ().
  %
  %   Every case at its true K, scored by NMI and the adjusted Rand index
  %   (cluster_nmi) on its scored points. Then:
  %     row order    each check set (below) with its rows in two random
  %                  orders: the partition must be the same up to renaming,
  %                  copies and ties included ("same" counts the orders that
  %                  give it; NMI is the least agreement with the first run)
  %     tiny noise   each check set plus Gaussian noise of 1e-6 times each
  %                  column's standard deviation, which breaks every tie:
  %                  NMI with the unperturbed run (goal at least 0.9)
  %   The check sets: many copies, integer ties, binary, tight group (seed 1),
  %   moons 0.10 (seed 1), 30 tail points, iris, wine std and digits.
  %   Goals: every heavy-tail case 0.95 or more, every moons and rings case
  %   0.95 or more, every order the same partition, tiny noise 0.9 or more.
  %
  %   METHOD (optional): a function handle labels = METHOD (X, K) in place
  %   of linkseg_cluster with its defaults (for a prototype); LABEL names it.
  %   The peers (cluster_peers.py: Gaussian mixture, spectral, ward + kNN,
  %   k-means) run on the cases unless LINKSEG_QUALITY_STRESS_PEERS is 0.
  %   Writes <out>/cluster_stress.md; res holds the figures.
  started = tic;
  [out, data, here] = cluster_quality_dirs ();
  if (nargin < 1 || isempty (method))
    method = @(X, K) linkseg_cluster (X, K);
    if (nargin < 2)
      label = 'linkseg defaults';
    end
  elseif (nargin < 2)
    label = func2str (method);
  end
  sets = cluster_stress_sets ();
  S = numel (sets);
  res.nmi = NaN (S, 1); res.ari = NaN (S, 1); res.sizes = cell (S, 1); res.times = NaN (S, 1);
  labels = cell (S, 1);
  for s = 1:S
    t = tic;
    L = quiet_call (method, sets(s).X, sets(s).K);
    res.times(s) = toc (t);
    labels{s} = L;
    k = sets(s).scored;
    [res.nmi(s), res.ari(s)] = cluster_nmi (sets(s).y(k), L(k));
    res.sizes{s} = sort (accumarray (L, 1)', 'descend');
  end

  % Peers on the same cases.
  peer_names = {'gmm', 'Gaussian mixture'; 'spectral', 'spectral (kNN)'; 'ward_knn', 'ward + kNN'; ...
                'kmeans', 'k-means'};
  P = NaN (S, rows (peer_names));
  with_peers = ! strcmp (getenv ('LINKSEG_QUALITY_STRESS_PEERS'), '0');
  if (with_peers)
    for s = 1:S
      path = fullfile (data, [sets(s).file '.csv']);   % renamed into place, as in cluster_quality_sets
      part = sprintf ('%s.%d.tmp', path, getpid ());
      dlmwrite (part, [sets(s).y sets(s).X], 'precision', '%.17g');
      rename (part, path);
    end
    peers_dir = fullfile (out, 'peers');
    cmd = sprintf ('/usr/bin/python3 "%s" "%s" "%s" %s', fullfile (here, 'cluster_peers.py'), data, ...
                   peers_dir, strjoin (strcat ('"', {sets.file}, '"'), ' '));
    printf ('cluster_stress: scikit-learn peers on %d cases ...\n', S); fflush (stdout);
    if (system (cmd) == 0)
      for s = 1:S
        base = fullfile (peers_dir, [sets(s).file '.peers']);
        fid = fopen ([base '.csv']); header = strsplit (fgetl (fid), ','); fclose (fid);
        L = dlmread ([base '.csv'], ',', 1, 0);
        k = sets(s).scored;
        for j = 1:rows (peer_names)
          c = find (strcmp (header, peer_names{j, 1}));
          if (! isempty (c) && all (L(:, c) > 0))
            P(s, j) = cluster_nmi (sets(s).y(k), L(k, c));
          end
        end
      end
    else
      with_peers = false;
    end
  end
  res.peers = P;

  % The stability checks.
  real_sets = cluster_quality_sets (false);
  real_sets = real_sets(ismember ({real_sets.file}, {'iris', 'wine_std', 'digits'}));
  pick = {'stress_copies', 'stress_ties', 'stress_binary', 'stress_tight1', 'stress_moons10_1', 'stress_tail30'};
  checks = struct ('name', {}, 'X', {}, 'K', {}, 'labels', {});
  for f = pick
    s = find (strcmp ({sets.file}, f{1}));
    checks(end+1) = struct ('name', sprintf ('%s, %s', sets(s).group, sets(s).name), 'X', sets(s).X, ...
                            'K', sets(s).K, 'labels', labels{s});
  end
  for s = 1:numel (real_sets)
    checks(end+1) = struct ('name', real_sets(s).name, 'X', real_sets(s).X, 'K', real_sets(s).K, ...
                            'labels', quiet_call (method, real_sets(s).X, real_sets(s).K));
  end
  Cn = numel (checks);
  res.checks = {checks.name}';
  res.order_same = zeros (Cn, 1); res.order_nmi = NaN (Cn, 1); res.noise_nmi = NaN (Cn, 1);
  for c = 1:Cn
    X = checks(c).X; K = checks(c).K; L0 = checks(c).labels; n = rows (X);
    rand ('state', 300 + c); randn ('state', 300 + c);
    worst = 1;
    for p = 1:2
      order = randperm (n);
      Lp = quiet_call (method, X(order, :), K);
      back = zeros (n, 1);
      back(order) = Lp;
      res.order_same(c) += same_partition (L0, back);
      worst = min (worst, cluster_nmi (L0, back));
    end
    res.order_nmi(c) = worst;
    sd = std (X, 1, 1);
    Ln = quiet_call (method, X + 1e-6 * sd .* randn (size (X)), K);
    res.noise_nmi(c) = cluster_nmi (L0, Ln);
  end

  % The tables.
  num = @(x) ifelse_text (isnan (x), 'n/a', sprintf ('%.3f', x));
  lines = {sprintf('# linkseg_cluster on the stress cases: %s', label), '', ...
           sprintf('%d cases, one core, %s.', S, datestr (now (), 'yyyy-mm-dd HH:MM')), ''};
  head = '| case | n | K | NMI | ARI | sizes |';
  rule = '|---|---:|---:|---:|---:|---|';
  if (with_peers)
    head = [head ' ' strjoin(peer_names(:, 2)', ' | ') ' |'];
    rule = [rule repmat('---:|', 1, rows (peer_names))];
  end
  % Summary per group: the least and the mean NMI, and how many reach 0.95.
  groups = unique ({sets.group}, 'stable');
  lines = [lines, {'| group | cases | least NMI | mean NMI | mean ARI | cases >= 0.95 |', ...
                   '|---|---:|---:|---:|---:|---:|'}];
  for g = groups
    in = strcmp ({sets.group}, g{1});
    lines{end+1} = sprintf ('| %s | %d | %.3f | %.3f | %.3f | %d |', g{1}, nnz (in), min (res.nmi(in)), ...
                            mean (res.nmi(in)), mean (res.ari(in)), nnz (res.nmi(in) >= 0.95));
  end
  lines = [lines, {'', head, rule}];
  for s = 1:S
    sz = res.sizes{s};
    if (numel (sz) > 8)
      szt = sprintf ('[%s ...] (%d)', num2str (sz(1:8)), numel (sz));
    else
      szt = ['[' regexprep(num2str (sz), '\s+', ' ') ']'];
    end
    row = sprintf ('| %s, %s | %d | %d | %s | %s | %s |', sets(s).group, sets(s).name, rows (sets(s).X), ...
                   sets(s).K, num (res.nmi(s)), num (res.ari(s)), szt);
    if (with_peers)
      row = [row ' ' strjoin(arrayfun (num, P(s, :), 'UniformOutput', false), ' | ') ' |'];
    end
    lines{end+1} = row;
  end
  lines = [lines, {'', '| check set | rows in 2 other orders: same partition | least NMI between orders | tiny noise: NMI |', ...
                   '|---|---:|---:|---:|'}];
  for c = 1:Cn
    lines{end+1} = sprintf ('| %s | %d of 2 | %.3f | %.3f |', res.checks{c}, res.order_same(c), ...
                            res.order_nmi(c), res.noise_nmi(c));
  end
  yes = {'no', 'yes'};
  tails = strcmp ({sets.group}, 'heavy tails');
  shapes = ismember ({sets.group}, {'moons', 'rings'});
  lines = [lines, {'', 'Goals:', '', ...
    sprintf('- heavy tails: every case NMI >= 0.95 on the blobs: %s (least %.3f)', ...
            yes{1 + all (res.nmi(tails) >= 0.95)}, min (res.nmi(tails))), ...
    sprintf('- moons and rings: every case NMI >= 0.95: %s (%d of %d; least %.3f)', ...
            yes{1 + all (res.nmi(shapes) >= 0.95)}, nnz (res.nmi(shapes) >= 0.95), nnz (shapes), min (res.nmi(shapes))), ...
    sprintf('- row order: the same partition in every order: %s (%d of %d)', ...
            yes{1 + all (res.order_same == 2)}, sum (res.order_same), 2 * Cn), ...
    sprintf('- tiny noise: NMI >= 0.9 with the unperturbed run: %s (least %.3f)', ...
            yes{1 + all (res.noise_nmi >= 0.9)}, min (res.noise_nmi)), '', ...
    sprintf('Stress evaluation: %.0f s (linkseg %.1f s on the cases).', toc (started), sum (res.times))}];
  res.sets = sets;
  res.table = [strjoin(lines, "\n") "\n"];
  printf ('\n%s', res.table);
  fid = fopen (fullfile (out, 'cluster_stress.md'), 'w');
  fputs (fid, res.table);
  fclose (fid);
  printf ('\n(markdown copy: %s)\n', fullfile (out, 'cluster_stress.md'));
  if (nargout == 0)
    clear res;
  end
end

% The labels of one call, its warnings kept off the terminal.
function L = quiet_call (method, X, K)
  evalc ('L = method (X, K);');
  L = L(:, 1);
end

% Whether two labellings are the same partition up to renaming.
function same = same_partition (a, b)
  [~, ~, a] = unique (a(:));
  [~, ~, b] = unique (b(:));
  pairs = unique ([a b], 'rows');
  same = rows (pairs) == max (a) && rows (pairs) == max (b);
end
