% SPDX-License-Identifier: BSD-3-Clause
function res = cluster_quality_sweep (variants, sets, quiet)
  % CLUSTER_QUALITY_SWEEP  linkseg_cluster under option variants on the
  %   evaluation's data sets, at the true K, scored by NMI (cluster_nmi).
  %
  %   res = cluster_quality_sweep (VARIANTS) runs every variant on every set
  %   of cluster_quality_sets and prints a markdown table: the mean NMI over
  %   the real sets, over the drawn sets and over all, the time, the worst
  %   change of a set against the first variant and against the defaults
  %   before this evaluation chose them (cluster_baseline, first column),
  %   then one row per set (and the best variant of each set); the cluster
  %   sizes of the first variant.
  %
  %   VARIANTS is a cell array of option lists, each a cell of name, value
  %   pairs handed to linkseg_cluster ({} is the defaults):
  %     cluster_quality_sweep ({{}, {'scale', 2}, {'maxInitial', 20}})
  %   or a two-column cell of names and option lists:
  %     cluster_quality_sweep ({'defaults', {}; 'wide', {'neighbours', 20}})
  %   A value given as a function handle is called with the INFO output of the
  %   defaults on the same set (and, when it takes them, n and K), for
  %   settings relative to a derived default or to the set's size:
  %     cluster_quality_sweep ({{}, {'scale', @(info) 10 * info.scale}})
  %     cluster_quality_sweep ({{}, {'minSize', @(info, n, K) ceil (0.1 * n / K)}})
  %   A variant whose option linkseg_cluster does not know (its error
  %   unknownOption) is skipped: its column reads n/a. Any other error of a
  %   call scores NaN for that set and is listed below the table.
  %
  %   SETS (optional): the struct array of cluster_quality_sets, 'real',
  %   'drawn', or a cell of set names; default every set
  %   ($LINKSEG_QUALITY_QUICK=1: the quick selection). QUIET true: no table.
  %
  %   res fields: names (1-by-V), sets (S-by-1 names), kind (S-by-1,
  %   'real'/'drawn'), nmi (S-by-V, NaN where not run), labels and sizes
  %   (S-by-V cells: the labels of every call, its cluster sizes), warnings (S-by-V cell: identifier of the last warning a
  %   call gave, '' for none), times (S-by-V seconds), available (1-by-V),
  %   mean_real, mean_drawn, mean_all (1-by-V), baseline (S-by-1, NaN where
  %   unknown) and commit (its name), worst (1-by-V: the least change of a
  %   set against the baseline), errors (cell of messages), table (the
  %   printed markdown). The goal of the defaults: mean_real at least the
  %   Gaussian mixture's (make quality), mean_drawn at least 0.93, worst at
  %   least -0.02.
  if (nargin < 1 || isempty (variants))
    variants = {{}};
  end
  if (nargin < 2 || isempty (sets))
    sets = cluster_quality_sets ();
  elseif (! isstruct (sets))
    sets = select_sets (cluster_quality_sets (), sets);
  end
  if (nargin < 3)
    quiet = false;
  end
  cluster_quality_dirs ();
  [names, options] = parse_variants (variants);
  V = numel (names);
  S = numel (sets);
  res.names = names;
  res.sets = {sets.name}';
  res.kind = {sets.kind}';
  res.nmi = NaN (S, V);
  res.sizes = cell (S, V);
  res.warnings = repmat ({''}, S, V);
  res.times = NaN (S, V);
  res.labels = cell (S, V);
  res.available = true (1, V);
  res.errors = {};
  needs_info = cellfun (@(o) any (cellfun (@(v) is_function_handle (v), o)), options);
  for s = 1:S
    X = sets(s).X; K = sets(s).K;
    base_info = [];
    if (any (needs_info & res.available))
      try
        [~, base_info] = run_linkseg (X, K, {});
      catch                                         % the settings that need it fail below
      end
    end
    for v = 1:V
      if (! res.available(v))
        continue;
      end
      try
        opts = options{v};
        for i = 2:2:numel (opts)
          if (is_function_handle (opts{i}))
            opts{i} = call_setting (opts{i}, base_info, rows (X), K);
          end
        end
        [labels, ~, t, wid] = run_linkseg (X, K, opts);
      catch err
        if (strcmp (err.identifier, 'linkseg:linkseg_cluster:unknownOption'))
          res.available(v) = false;
          res.errors{end+1} = sprintf ('%s: skipped (%s)', names{v}, err.message);
        else
          res.errors{end+1} = sprintf ('%s on %s: %s', names{v}, sets(s).name, err.message);
        end
        continue;
      end
      res.nmi(s, v) = cluster_nmi (sets(s).y, labels(:, 1));
      res.labels{s, v} = labels(:, 1);
      res.sizes{s, v} = accumarray (labels(:, 1), 1)';
      res.warnings{s, v} = wid;
      res.times(s, v) = t;
    end
  end
  isreal = strcmp (res.kind, 'real');
  res.mean_real = mean (res.nmi(isreal, :), 1);
  res.mean_drawn = mean (res.nmi(! isreal, :), 1);
  res.mean_all = mean (res.nmi, 1);
  [res.baseline, res.commit] = cluster_baseline (sets);
  res.worst = min (res.nmi - res.baseline, [], 1);
  res.table = format_table (res, sets);
  if (! quiet)
    printf ('%s', res.table);
  end
  if (nargout == 0)
    clear res;                                      % printed, not echoed
  end
end

function v = call_setting (f, info, n, K)
  if (abs (nargin (f)) >= 3)
    v = f (info, n, K);
  else
    v = f (info);
  end
end

% One call with its warnings captured (shown in the table, not on the terminal).
function [labels, info, t, wid] = run_linkseg (X, K, opts)
  lastwarn ('');
  t = tic;
  evalc ('[labels, info] = linkseg_cluster (X, K, opts{:});');
  t = toc (t);
  [~, wid] = lastwarn ();
  if (isempty (wid) && ! isempty (lastwarn ()))
    wid = 'warning';
  end
end

function [names, options] = parse_variants (variants)
  if (! iscell (variants))
    error ('cluster_quality_sweep: VARIANTS must be a cell array of option lists');
  end
  named = columns (variants) == 2 && iscellstr (variants(:, 1)) && all (cellfun (@iscell, variants(:, 2)));
  if (named)
    names = variants(:, 1)';
    options = variants(:, 2)';
    return;
  end
  if (! all (cellfun (@iscell, variants(:))))
    variants = {variants};                          % one option list
  end
  options = variants(:)';
  names = cellfun (@variant_name, options, 'UniformOutput', false);
end

function name = variant_name (opts)
  if (isempty (opts))
    name = 'defaults';
    return;
  end
  parts = {};
  for i = 1:2:numel (opts)
    v = opts{i+1};
    if (is_function_handle (v))
      v = func2str (v);
      v = regexprep (v, '^@\(info(, n, K)?\)\s*', '');
    elseif (ischar (v))
    elseif (islogical (v) || isnumeric (v))
      v = num2str (v);
    else
      v = class (v);
    end
    parts{end+1} = sprintf ('%s %s', opts{i}, v);
  end
  name = strjoin (parts, ', ');
end

function sets = select_sets (all_sets, which)
  if (ischar (which) && any (strcmp (which, {'real', 'drawn'})))
    sets = all_sets(strcmp ({all_sets.kind}, which));
  elseif (ischar (which) && strcmp (which, 'all'))
    sets = all_sets;
  elseif (iscellstr (which) || ischar (which))
    which = cellstr (which);
    keep = ismember ({all_sets.name}, which) | ismember ({all_sets.file}, which);
    unknown = setdiff (which, [{all_sets.name}, {all_sets.file}]);
    if (! isempty (unknown))
      error ('cluster_quality_sweep: no set named %s', strjoin (unknown, ', '));
    end
    sets = all_sets(keep);
  else
    error ('cluster_quality_sweep: SETS must be the sets, ''real'', ''drawn'' or a cell of names');
  end
end

function txt = format_table (res, sets)
  V = numel (res.names);
  S = numel (res.sets);
  isreal = strcmp (res.kind, 'real');
  cell_of = @(x, ok) ifelse_text (ok && ! isnan (x), sprintf ('%.3f', x), 'n/a');
  lines = {};
  head = sprintf ('| linkseg_cluster, NMI at the true K | %s | %s | best |', res.commit, strjoin (res.names, ' | '));
  lines{end+1} = head;
  lines{end+1} = ['|---|' repmat('---:|', 1, V + 2)];
  base = res.baseline;
  best = max (res.nmi(:, res.available), [], 2);
  if (isempty (best))
    best = NaN (S, 1);
  end
  summary = {sprintf('mean, %d real sets', sum (isreal)), res.mean_real, mean(best(isreal)), mean(base(isreal));
             sprintf('mean, %d drawn sets', sum (! isreal)), res.mean_drawn, mean(best(! isreal)), mean(base(! isreal));
             sprintf('mean, all %d sets', S), res.mean_all, mean(best), mean(base)};
  for r = 1:rows (summary)
    c = arrayfun (@(v) cell_of (summary{r, 2}(v), res.available(v)), 1:V, 'UniformOutput', false);
    lines{end+1} = sprintf ('| **%s** | %s | %s | %s |', summary{r, 1}, cell_of (summary{r, 4}, true), ...
                            strjoin (c, ' | '), cell_of (summary{r, 3}, true));
  end
  % The set that loses most against the first variant, and against the baseline.
  refs = {res.names{1}, res.nmi(:, 1); res.commit, base};
  for r = 1:rows (refs)
    c = cell (1, V);
    for v = 1:V
      d = res.nmi(:, v) - refs{r, 2};
      if (! res.available(v) || all (isnan (d)))
        c{v} = 'n/a';
      else
        [w, at] = min (d);
        c{v} = sprintf ('%+.3f %s', round (1000 * w) / 1000 + 0, res.sets{at});   % + 0: no -0.000
      end
    end
    lines{end+1} = sprintf ('| worst set against %s | | %s | |', refs{r, 1}, strjoin (c, ' | '));
  end
  c = arrayfun (@(v) ifelse_text (res.available(v), sprintf ('%.1f', nansum_of (res.times(:, v))), 'n/a'), ...
                1:V, 'UniformOutput', false);
  lines{end+1} = sprintf ('| time, all sets (s) | | %s | |', strjoin (c, ' | '));
  for s = 1:S
    c = arrayfun (@(v) cell_of (res.nmi(s, v), res.available(v)), 1:V, 'UniformOutput', false);
    lines{end+1} = sprintf ('| %s (%d, K=%d) | %s | %s | %s |', res.sets{s}, rows (sets(s).X), sets(s).K, ...
                            cell_of (base(s), true), strjoin (c, ' | '), cell_of (best(s), true));
  end
  lines{end+1} = '';
  lines{end+1} = sprintf ('Cluster sizes, %s:', res.names{1});
  lines{end+1} = '';
  for s = 1:S
    lines{end+1} = sprintf ('- %s: %s', res.sets{s}, sizes_text (res.sizes{s, 1}, res.warnings{s, 1}));
  end
  if (! isempty (res.errors))
    lines{end+1} = '';
    for e = 1:numel (res.errors)
      lines{end+1} = ['- ' res.errors{e}];
    end
  end
  txt = [strjoin(lines, "\n") "\n"];
end

function t = sizes_text (sizes, wid)
  if (isempty (sizes))
    t = 'n/a';
    return;
  end
  if (numel (sizes) > 12)
    t = sprintf ('[%s ...] (%d clusters)', num2str (sizes(1:12)), numel (sizes));
  else
    t = ['[' regexprep(num2str (sizes), '\s+', ' ') ']'];
  end
  if (! isempty (wid))
    t = sprintf ('%s, warning %s', t, wid);
  end
end

function s = nansum_of (x)
  s = sum (x(! isnan (x)));
end
