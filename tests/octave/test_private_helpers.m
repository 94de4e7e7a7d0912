% The toolbox's private helpers, as the workflow functions beside them call
% them: the option parser (linkseg_options, in its struct and its table
% form), the progress line (linkseg_progress) and the one NMI (linkseg_nmi). They live in private/ beside the modules, so a caller
% of our own is written into a folder whose private/ holds the copies the
% build placed beside the modules.
% SPDX-License-Identifier: BSD-3-Clause
built = fileparts (which ('zelLinkScore'));
helpers = fullfile (built, 'private');
for f = {'linkseg_options.m', 'linkseg_progress.m', 'linkseg_nmi.m'}
  assert (isfile (fullfile (helpers, f{1})), 'no private/%s beside the modules', f{1});
end
confirm_recursive_rmdir (false);
probe = tempname ();
mkdir (fullfile (probe, 'private'));
copyfile (fullfile (helpers, '*.m'), fullfile (probe, 'private'));
function write (file, text)
  fid = fopen (file, 'w');
  fputs (fid, text);
  fclose (fid);
end
write (fullfile (probe, 'opt_probe.m'), [ ...
  "function [opt, given] = opt_probe (varargin)\n", ...
  "  defaults = struct ('neighbours', 10, 'near', 10, 'maxInitial', 200, 'verbose', false, 'graph', false);\n", ...
  "  [opt, given] = linkseg_options ('opt_probe', defaults, varargin, struct ('neighbors', 'neighbours'));\n", ...
  "end\n"]);
% The table form: each option's check and conversion, and its message.
write (fullfile (probe, 'table_probe.m'), [ ...
  "function opt = table_probe (varargin)\n", ...
  "  table = {'count', 10, {'whole', 1}, ''\n", ...
  "           'quiet', false, {'flag'}, ''\n", ...
  "           'method', 'regions', {'choice', 'regions', 'spectral'}, ''\n", ...
  "           'scale', [], @(v) deal (isequal (v, 'local') || isnumeric (v) && isscalar (v) && v > 0, v), ...\n", ...
  "             'a positive number or ''local'''\n", ...
  "           'reduce', 1, {'whole', 1, 8}, ''\n", ...
  "           'points', 300, {{'whole', 30}, {'atMost', 500}}, ''\n", ...
  "           'level', 0, {'number', 0}, ''\n", ...
  "           'part', 1, {'fraction'}, ''\n", ...
  "           'name', '', {'text'}, ''\n", ...
  "           'raw', 7, {}, ''};\n", ...
  "  opt = linkseg_options ('table_probe', table, varargin);\n", ...
  "end\n"]);
write (fullfile (probe, 'nmi_probe.m'), [ ...
  "function [v, ari] = nmi_probe (a, b)\n", ...
  "  [v, ari] = linkseg_nmi (a, b);\n", ...
  "end\n"]);
write (fullfile (probe, 'cut_probe.m'), [ ...
  "function labels = cut_probe (tree, K)\n", ...
  "  labels = cut_tree (tree, K);\n", ...
  "end\n"]);
write (fullfile (probe, 'progress_probe.m'), [ ...
  "function p = progress_probe (varargin)\n", ...
  "  p = linkseg_progress (varargin{:});\n", ...
  "end\n"]);
addpath (probe);
unwind_protect
  % Accepted forms: {arguments, the options that differ from the defaults}.
  accepted = {
    {}, struct()
    {'neighbours', 5}, struct('neighbours', 5)
    {'NEIGHBOURS', 5}, struct('neighbours', 5)                      % any case
    {'neighbors', 7}, struct('neighbours', 7)                       % the alias
    {'Neighbo', 7}, struct('neighbours', 7)                         % a prefix of the name and its alias alike
    {'maxI', 50, 'verb', true}, struct('maxInitial', 50, 'verbose', true)
    {'near', 3}, struct('near', 3)                                  % an exact name
    {struct('near', 4, 'GRAPH', 1)}, struct('near', 4, 'graph', 1) % a struct of options
    {struct('near', 4), 'near', 6}, struct('near', 6)              % the last value wins
    {'verbose', 'yes please'}, struct('verbose', 'yes please')      % values untouched
    {'near', {1, 2}}, struct('near', {{1, 2}})
  };
  for c = 1:rows (accepted)
    args = accepted{c, 1};
    want = accepted{c, 2};
    if ischar (want)
      continue;
    end
    [opt, given] = opt_probe (args{:});
    expected = struct ('neighbours', 10, 'near', 10, 'maxInitial', 200, 'verbose', false, 'graph', false);
    for f = fieldnames (want)'
      expected.(f{1}) = want.(f{1});
    end
    assert (isequal (opt, expected), 'case %d: opt is %s', c, disp (opt));
    assert (isequal (fieldnames (given), fieldnames (expected)), 'case %d: given has other fields', c);
    for f = fieldnames (given)'
      assert (islogical (given.(f{1})) && given.(f{1}) == isfield (want, f{1}), ...
              'case %d: given.%s is %d', c, f{1}, given.(f{1}));
    end
  end
  % The field order of opt is the order of the defaults.
  assert (isequal (fieldnames (opt_probe ('graph', true, 'near', 2))', ...
                   {'neighbours', 'near', 'maxInitial', 'verbose', 'graph'}));

  % Refusals: identifier and message, each in a fresh call.
  listing = 'neighbours, near, maxInitial, verbose, graph';
  refused = {
    {'near'}, 'badOption', 'opt_probe: options come as name, value pairs'
    {'near', 1, 'graph'}, 'badOption', 'opt_probe: options come as name, value pairs'
    {5, 1}, 'badOption', 'opt_probe: options come as name, value pairs'
    {{'near'}, 1}, 'badOption', 'opt_probe: options come as name, value pairs'
    {['ne'; 'ar'], 1}, 'badOption', 'opt_probe: options come as name, value pairs'
    {struct('near', {1, 2})}, 'badOption', 'opt_probe: options come as name, value pairs'
    {'colour', 1}, 'unknownOption', ['opt_probe: unknown option ''colour''; the options are: ' listing]
    {'', 1}, 'unknownOption', ['opt_probe: unknown option ''''; the options are: ' listing]
    {'nearest', 1}, 'unknownOption', ['opt_probe: unknown option ''nearest''; the options are: ' listing]
    {struct('Colour', 1)}, 'unknownOption', ['opt_probe: unknown option ''Colour''; the options are: ' listing]
    {'ne', 1}, 'unknownOption', 'opt_probe: option ''ne'' is ambiguous: neighbours, near'
    {'N', 1}, 'unknownOption', 'opt_probe: option ''N'' is ambiguous: neighbours, near'
  };
  for c = 1:rows (refused)
    args = refused{c, 1};
    expect_error (@() opt_probe (args{:}), refused{c, 3}, ['linkseg:opt_probe:' refused{c, 2}]);
  end

  % The table form converts what it checks and leaves the defaults as written.
  opt = table_probe ('COUNT', int8 (5), 'quiet', 1, 'meth', 'SPECTRAL', 'scale', 'local', 'name', "a b", ...
                     'level', single (0.5), 'raw', 'x');
  assert (isequal (opt, struct ('count', 5, 'quiet', true, 'method', 'spectral', 'scale', 'local', 'reduce', 1, ...
                                'points', 300, 'level', 0.5, 'part', 1, 'name', 'a b', 'raw', 'x')));
  assert (strcmp (class (opt.count), 'double') && islogical (opt.quiet) && strcmp (class (opt.level), 'double'));
  assert (isempty (table_probe ().scale) && isequal (table_probe ('scale', 2).scale, 2));
  bad = {
    {'count', 0}, 'count must be a whole number of at least 1'
    {'count', 1.5}, 'count must be a whole number of at least 1'
    {'count', [2 3]}, 'count must be a whole number of at least 1'
    {'count', 2 + 1i}, 'count must be a whole number of at least 1'
    {'count', '5'}, 'count must be a whole number of at least 1'
    {'count', NaN}, 'count must be a whole number of at least 1'
    {'quiet', 2}, 'quiet must be true or false'
    {'quiet', [true false]}, 'quiet must be true or false'
    {'method', 'graph'}, 'method must be ''regions'' or ''spectral'''
    {'method', ['regions'; 'regions']}, 'method must be ''regions'' or ''spectral'''
    {'scale', -1}, 'scale must be a positive number or ''local'''
    {'reduce', 9}, 'reduce must be a whole number within 1 ... 8'
    {'points', 29}, 'points must be a whole number of at least 30'
    {'points', 501}, 'points must be at most 500'
    {'level', -0.5}, 'level must be a number of at least 0'
    {'level', Inf}, 'level must be a number of at least 0'
    {'part', 0}, 'part must be a number in (0, 1]'
    {'name', 3}, 'name must be a text'
  };
  for c = 1:rows (bad)
    expect_error (@() table_probe (bad{c, 1}{:}), ['table_probe: ' bad{c, 2}], 'linkseg:table_probe:badOption');
  end

  % The one NMI: arithmetic normalisation, with the adjusted Rand index.
  [v, ari] = nmi_probe ([1 1 2 2 3 3], [7 7 5 5 9 9]);
  assert (v == 1 && ari == 1);
  [v, ari] = nmi_probe ([1 1 2 2], [1 2 1 2]);
  assert (abs (v) < 1e-15 && abs (ari + 0.5) < 1e-15, 'independent halves: %g %g', v, ari);
  % H(a) = log 2, H(b) = 1.5 log 2, I = log 2: 2 / 2.5 (a geometric mean would give 0.816)
  assert (abs (nmi_probe ([1 1 2 2], [1 2 3 3]) - 0.8) < 1e-12);
  assert (nmi_probe ([1 1 1], [2 2 2]) == 1 && nmi_probe ([1 1 1], [1 2 2]) == 0 && nmi_probe ([], []) == 1);
  assert (nmi_probe ([NaN NaN 1], [4 4 5]) == 1);
  expect_error (@() nmi_probe (1:3, 1:2), 'linkseg_nmi: the labellings have 3 and 2 items', ...
                'linkseg:linkseg_nmi:sizeMismatch');

  % The one tree cutter: the last K - 1 merges undone, clusters numbered by
  % first appearance; any node numbering of the linkage format, heights unread.
  %   leaves 1..5; row 1: 2+4 -> 6, row 2: 1+5 -> 7, row 3: 3+6 -> 8, row 4: 7+8 -> 9
  tree = [2 4 0.1; 1 5 0.2; 3 6 0.3; 7 8 0.4];
  cuts = {1, [1 1 1 1 1]'; 2, [1 2 2 2 1]'; 3, [1 2 3 2 1]'; 4, [1 2 3 2 4]'; 5, (1:5)'};
  for c = 1:rows (cuts)
    assert (isequal (cut_probe (tree, cuts{c, 1}), cuts{c, 2}), 'cut at %d: %s', cuts{c, 1}, ...
            mat2str (cut_probe (tree, cuts{c, 1})'));
    assert (isequal (cut_probe (tree(:, [2 1]), cuts{c, 1}), cuts{c, 2}), 'columns swapped, cut at %d', cuts{c, 1});
  end
  assert (isequal (cut_probe (zeros (0, 3), 1), 1) && isequal (cut_probe ([1 2], 1), [1; 1]));
  % a chain 1..n joined in order: the cut at K leaves n - K + 1 points together
  chain = [[1; (7:10)'], (2:6)', (1:5)'];
  assert (isequal (cut_probe (chain, 3), [1 1 1 1 2 3]'));

  % Progress: nothing at all when off; with reports every 0 s, one line per
  % step, the fraction done and the time so far; the final line 100%.
  off = progress_probe ('start', false, 'merging', 10);
  printed = evalc ('for i = 1:10, off = progress_probe (''step'', off, i); end, progress_probe (''stop'', off);');
  assert (isempty (printed), 'progress printed when off: %s', printed);
  p = progress_probe ('start', true, 'merging', 8);
  assert (p.every == 5, 'reports every %g s', p.every);
  quiet = evalc ('p = progress_probe (''step'', p, 1);');
  assert (isempty (quiet), 'a report before 5 s: %s', quiet);      % within 5 s of the start
  p.every = 0;
  p.tty = false;
  printed = evalc ('p = progress_probe (''step'', p, 2); p = progress_probe (''step'', p, 6); progress_probe (''stop'', p);');
  lines = strsplit (strtrim (printed), "\n");
  assert (numel (lines) == 3, 'progress lines:\n%s', printed);
  pattern = {'^merging: 25% \([0-9]+\.[0-9] s, about [0-9]+ s left\)$', ...
             '^merging: 75% \([0-9]+\.[0-9] s, about [0-9]+ s left\)$', '^merging: 100% \([0-9]+\.[0-9] s\)$'};
  for k = 1:3
    assert (! isempty (regexp (lines{k}, pattern{k}, 'once')), 'line %d: "%s"', k, lines{k});
  end
  % On a terminal the line is rewritten in place, and the stop ends it.
  p.tty = true;
  printed = evalc ('p = progress_probe (''step'', p, 4); progress_probe (''stop'', p);');
  assert (! isempty (regexp (printed, '^\rmerging: 50% \([0-9.]+ s, about [0-9]+ s left\) *\rmerging: 100% \([0-9.]+ s\) *\n$', 'once')), ...
          'terminal lines: "%s"', regexprep (printed, '\r', '\\r'));
  % Fractions stay within 0 ... 100 %, also for a stage of no steps.
  printed = evalc ('p = progress_probe (''step'', setfield (p, ''tty'', false), 99);');
  assert (! isempty (strfind (printed, 'merging: 100%')), printed);
  z = setfield (setfield (progress_probe ('start', true, 'empty', 0), 'every', 0), 'tty', false);
  assert (! isempty (strfind (evalc ('progress_probe (''step'', z, 0);'), 'empty: 0%')));
  % Piped output (as under ctest) is not a terminal.
  assert (progress_probe ("start", true, "x", 1).tty == (system ("test -t 1") == 0));
  expect_error (@() progress_probe ('go', p), ...
                'linkseg_progress: the first argument is ''start'', ''step'' or ''stop''', ...
                'linkseg:linkseg_progress:badArgument');
unwind_protect_cleanup
  rmpath (probe);
  rmdir (probe, 's');
end_unwind_protect
