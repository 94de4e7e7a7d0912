% SPDX-License-Identifier: BSD-3-Clause
function res = cluster_quality_sensitivity (sets, options)
  % CLUSTER_QUALITY_SENSITIVITY  What each option of linkseg_cluster does to
  %   the result: every option swept over a range with the others at their
  %   defaults (cluster_quality_sweep), on the sets of the evaluation.
  %
  %   res = cluster_quality_sensitivity () prints one summary table: for each
  %   option and value the mean NMI over the real, the drawn and all sets,
  %   the worst set against the defaults before this evaluation
  %   (cluster_baseline), the number of sets whose labels differ from the
  %   defaults' labels, and the time. The per-set tables of every option go
  %   to <out>/cluster_sensitivity.md with the summary. An option that
  %   linkseg_cluster does not know reads n/a.
  %
  %   SETS: the struct array of cluster_quality_sets (default: every set).
  %   OPTIONS: rows of an option name, a cell of values (a function handle is
  %   called with the defaults' INFO) and, optionally, a cell of their
  %   names; default:
  %     scale       0.3, 1, 3, 10, 30 and 100 times the derived scale
  %     neighbours  5, 10, 15, 20, 30
  %     near        1, 5, 10, 20, 40
  %     maxInitial  20, 50, 100, 200, 500, 1000
  %     minSize     0 (no least size), and 0.02, 0.05, 0.1, 0.2 and 0.3
  %                 times n/K (rounded up)
  if (nargin < 1 || isempty (sets))
    sets = cluster_quality_sets ();
  elseif (! isstruct (sets))
    error ('cluster_quality_sensitivity: SETS must be the struct array of cluster_quality_sets');
  end
  if (nargin < 2)
    f = [0.3 1 3 10 30 100];
    rel = arrayfun (@(f) @(info) f * info.scale, f, 'UniformOutput', false);
    g = [0.02 0.05 0.1 0.2 0.3];
    rel_size = arrayfun (@(g) @(info, n, K) ceil (g * n / K), g, 'UniformOutput', false);
    options = {'scale', rel, arrayfun(@(f) sprintf ('%g x derived', f), f, 'UniformOutput', false);
               'neighbours', {5, 10, 15, 20, 30}, {};
               'near', {1, 5, 10, 20, 40}, {};
               'maxInitial', {20, 50, 100, 200, 500, 1000}, {};
               'minSize', [{0}, rel_size], [{'0 (off)'}, arrayfun(@(f) sprintf ('%g n/K', f), g, ...
                                                                    'UniformOutput', false)]};
  end
  [out] = cluster_quality_dirs ();
  isreal = strcmp ({sets.kind}', 'real');
  lines = {'| option | value | mean, real | mean, drawn | mean, all | worst set against baseline | sets with other labels than the defaults | time (s) |', ...
           '|---|---|---:|---:|---:|---|---:|---:|'};
  detail = {};
  res = struct ('option', {}, 'sweep', {});
  printf ('cluster_quality_sensitivity: %d options on %d sets ...\n', rows (options), numel (sets)); fflush (stdout);
  for o = 1:rows (options)
    name = options{o, 1}; values = options{o, 2};
    if (columns (options) > 2 && ! isempty (options{o, 3}))
      labels = options{o, 3};
    else
      labels = cellfun (@value_text, values, 'UniformOutput', false);
    end
    variants = {'defaults', {}};
    for v = 1:numel (values)
      variants(end+1, :) = {labels{v}, {name, values{v}}};
    end
    r = cluster_quality_sweep (variants, sets, true);
    res(end+1) = struct ('option', name, 'sweep', r);
    detail = [detail, {'', ['### ' name], ''}, {r.table}];
    for v = 2:numel (r.names)
      if (! r.available(v))
        lines{end+1} = sprintf ('| %s | %s | n/a | n/a | n/a | n/a | n/a | n/a |', name, r.names{v});
        continue;
      end
      changed = sum (arrayfun (@(s) ! isequal (r.labels{s, v}, r.labels{s, 1}), 1:numel (sets)));
      d = r.nmi(:, v) - r.baseline;
      [w, at] = min (d);
      if (isnan (w))
        worst = 'n/a';
      else
        worst = sprintf ('%+.3f %s', round (1000 * w) / 1000 + 0, r.sets{at});
      end
      lines{end+1} = sprintf ('| %s | %s | %.3f | %.3f | %.3f | %s | %d | %.1f |', name, r.names{v}, ...
                              mean (r.nmi(isreal, v)), mean (r.nmi(! isreal, v)), mean (r.nmi(:, v)), worst, ...
                              changed, sum (r.times(:, v)));
    end
    if (o == 1)                                     % the defaults once, first
      lines{end+1} = sprintf ('| (all) | defaults | %.3f | %.3f | %.3f | | 0 | %.1f |', mean (r.nmi(isreal, 1)), ...
                              mean (r.nmi(! isreal, 1)), mean (r.nmi(:, 1)), sum (r.times(:, 1)));
      lines = lines([1:2, end, 3:end-1]);
    end
  end
  txt = sprintf ('%s\n', lines{:});
  printf ('\n## Sensitivity: one option at a time, the others at their defaults\n\n%s', txt);
  fid = fopen (fullfile (out, 'cluster_sensitivity.md'), 'w');
  fprintf (fid, '# linkseg_cluster: one option at a time, the others at their defaults (NMI at the true K)\n\n%s', txt);
  fprintf (fid, '%s\n', detail{:});
  fclose (fid);
  printf ('\n(per-set tables: %s)\n', fullfile (out, 'cluster_sensitivity.md'));
  if (nargout == 0)
    clear res;                                      % printed, not echoed
  end
end

function t = value_text (v)
  if (is_function_handle (v))
    t = regexprep (func2str (v), '^@\(info\)\s*', '');
  else
    t = num2str (v);
  end
end
