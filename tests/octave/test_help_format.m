% Help text that tools read (every toolbox/*.m):
%  - the H1 line is "%NAME  summary." of at most 76 characters, and a bare
%    "%" line follows it, so that lookfor shows the summary alone;
%  - every item of an "Errors" list names its reason ("reason  "message"");
%  - for each module, every literal g.fail("reason", "message") of its gateway,
%    its input-count message, and the messages of the shared helpers it calls
%    with a literal argument name (g.scalar(x, "sigma"): "sigma must be a
%    number", ...) stand in its Errors list with their reason; the memory,
%    size, interrupt and internal-error messages of every gateway run through
%    runGateway stand once, in the contents page (help linkseg), and the help
%    of each such module points there.

% SPDX-License-Identifier: BSD-3-Clause

root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
files = dir (fullfile (root, 'toolbox', '*.m'));
% (not the pages make_modules writes when it builds into toolbox/ itself)
files = files(! ismember ({files.name}, {'Contents.m', 'linkseg.m', 'linkseg_version.m'}));
failures = {};
% The contents page as built (help linkseg), which lists the errors every
% module may give.
page = fileread (fullfile (fileparts (which ('zelLinkScore')), 'linkseg.m'));
shared = {'outOfMemory', 'Out of memory: cannot complete the call';
          'internalError', 'Internal error: the call could not be completed';
          'tooLarge', 'Too large: the memory this call needs cannot be addressed on this host';
          'interrupted', 'Interrupted: the call was stopped before it completed'};
for k = 1:rows (shared)
  if (isempty (regexp (page, ['\n%     ' shared{k, 1} '\s+(%\s+)?"' regexptranslate('escape', shared{k, 2}) '"'], 'once')))
    failures{end+1} = sprintf ('help linkseg does not list %s "%s"', shared{k, 1}, shared{k, 2});
  end
end
modulesChecked = 0;
% Helper messages a gateway cannot give: its own checks come first.
unreachable = {'dropsmall: MX must be a full double array', ...          % full double already checked
               'gridlinks: sampleFraction must not be empty'};           % read only when not empty

function items = error_items (text)
  % {reason, "message"} of each item of the Errors list. An item noted
  % "(likewise B, C)" stands for the messages with the last word of its subject
  % (the text before " must", " is" or " holds") replaced by B and by C.
  items = cell (0, 2);
  notes = {};
  lines = regexp (text, '\r?\n', 'split');
  k = find (! cellfun (@isempty, regexp (lines, '^%   Errors', 'once')), 1);
  if (isempty (k))
    return;
  end
  pending = '';
  for i = k+1:numel (lines)
    l = lines{i};
    if (isempty (regexp (l, '^%     ', 'once')))
      break;
    end
    t = regexp (l, '^%     ([A-Za-z]\w*)\s*("[^"]*"|)(.*)$', 'tokens', 'once');
    m = regexp (l, '^%\s+("[^"]*")(.*)$', 'tokens', 'once');
    % Octave drops tokens that match nothing; they are the trailing ones here.
    if (! isempty (t))
      t(end+1:3) = {''};
    end
    if (! isempty (m))
      m(end+1:2) = {''};
    end
    if (! isempty (t) && ! isempty (strtrim (t{2})))
      items(end+1, :) = {t{1}, strtrim(t{2})};
      notes{end+1} = t{3};
      pending = '';
    elseif (! isempty (t) && isempty (strtrim (t{3})))
      pending = t{1};  % the message follows on the next line
    elseif (! isempty (m) && ! isempty (pending))
      items(end+1, :) = {pending, m{1}};
      notes{end+1} = m{2};
      pending = '';
    elseif (! isempty (notes))
      notes{end} = [notes{end} ' ' strtrim(l(2:end))];  % a note goes on
    end
  end
  for i = 1:numel (notes)
    w = regexp (notes{i}, '\(likewise ([^)]*)\)', 'tokens', 'once');
    if (isempty (w))
      continue;
    end
    subject = regexp (items{i, 2}, '^"(.*?) (must|is|holds) ', 'tokens', 'once');
    if (isempty (subject))
      continue;
    end
    head = regexprep (subject{1}, '\S+$', '');
    for name = regexp (w{1}, '[A-Za-z]\w*', 'match')
      items(end+1, :) = {items{i, 1}, ['"' head name{1} items{i, 2}(numel (subject{1}) + 2:end)]};
    end
  end
end

function [gateway, sub] = gateway_of (root, name)
  % gateways/<folder>/<name>.cpp; '' for a help file that is no module's.
  gateway = '';
  sub = '';
  for d = dir (fullfile (root, 'gateways'))'
    if (d.isdir && d.name(1) != '.' && isfile (fullfile (root, 'gateways', d.name, [name '.cpp'])))
      gateway = fullfile (root, 'gateways', d.name, [name '.cpp']);
      sub = d.name;
      return;
    end
  end
end

function yes = listed (items, reason, message)
  % message: the C text (escapes as written); the help shows \n the same way.
  yes = any (strcmp (items(:, 1), reason) & ! cellfun (@isempty, strfind (items(:, 2), ['"' message '"'])));
end

for f = 1:numel (files)
  name = files(f).name;
  [~, base] = fileparts (name);
  text = fileread (fullfile (root, 'toolbox', name));
  lines = regexp (text, '\r?\n', 'split');
  h1 = lines{1};
  if (isempty (regexp (h1, ['^%' upper(base) '  \S.*\.$'], 'once')))
    failures{end+1} = sprintf ('%s: H1 line "%s" is not "%%%s  summary."', name, h1, upper (base));
  end
  if (numel (h1) > 76)
    failures{end+1} = sprintf ('%s: H1 line of %d characters (at most 76)', name, numel (h1));
  end
  if (numel (lines) < 2 || ! strcmp (strtrim (lines{2}), '%'))
    failures{end+1} = sprintf ('%s: no bare %% line after the H1 line', name);
  end
  items = error_items (text);
  % Every item line of the list starts with a reason.
  k = find (! cellfun (@isempty, regexp (lines, '^%   Errors', 'once')), 1);
  if (! isempty (k))
    for i = k+1:numel (lines)
      if (isempty (regexp (lines{i}, '^%     ', 'once')))
        break;
      end
      if (! isempty (regexp (lines{i}, '^%     "', 'once')))
        failures{end+1} = sprintf ('%s: Errors item without its reason: %s', name, lines{i});
      end
    end
  end
  gateway = gateway_of (root, base);
  if (isempty (gateway))
    continue;
  end
  if (isempty (items))
    failures{end+1} = sprintf ('%s: no Errors list', name);
    continue;
  end
  src = fileread (gateway);
  pairs = regexp (src, 'fail\(\s*"(\w+)"\s*,\s*"((?:[^"\\]|\\.)*)"\s*\)', 'tokens');
  counts = regexp (src, 'requireInputs(?:AtLeast)?\([^,]+,[^,]+,\s*"((?:[^"\\]|\\.)*)"\s*\)', 'tokens');
  for c = counts
    pairs{end+1} = {'wrongInputCount', c{1}{1}};
  end
  % The shared helpers, each with the message it builds from its argument name.
  helpers = {'scalar',            {'notNumber', ' must be a number'; 'empty', ' must not be empty'};
             'firstDouble',       {'notDouble', ' must be a double array'; 'notFullDouble', ' must be a full double array'; 'empty', ' must not be empty'};
             'fullMatrix',        {'notFullDouble', ' must be a full double array'};
             'requireFullDouble', {'notFullDouble', ' must be a full double array'};
             'requireDouble',     {'notDouble', ' must be a double array'};
             'requireNonEmpty',   {'empty', ' must not be empty'};
             'flag',              {'notLogical', ' must be a logical or numeric array'; 'empty', ' must not be empty'};
             'twoDoubles',        {'notFullDouble', ' must be a full double array'; 'empty', ' must not be empty'}};
  for h = 1:rows (helpers)
    for w = regexp (src, ['\<g\.' helpers{h, 1} '\([^;]*?,\s*"([^"]+)"\s*\)'], 'tokens')
      for r = 1:rows (helpers{h, 2})
        pairs{end+1} = {helpers{h, 2}{r, 1}, [w{1}{1} helpers{h, 2}{r, 2}]};
      end
    end
  end
  for m = regexp (src, 'requireProductFits\([^;]*?,\s*"((?:[^"\\]|\\.)*)"\s*\)', 'tokens')
    pairs{end+1} = {'tooLarge', m{1}{1}};
  end
  % The output count: the module's own message where it gives one, else the host's words.
  for m = regexp (src, 'requireOutputsAtMost\(([^;]*)\);', 'tokens')
    given = regexp (m{1}{1}, ',\s*"((?:[^"\\]|\\.)*)"\s*$', 'tokens', 'once');
    if (isempty (given))
      pairs{end+1} = {'tooManyOutputs', 'Too many output arguments.'};
    else
      pairs{end+1} = {'tooManyOutputs', given{1}};
    end
  end
  for m = regexp (src, 'requireSquare\([^;]*?,\s*"((?:[^"\\]|\\.)*)"\s*\)', 'tokens')
    pairs{end+1} = {'notSquare', m{1}{1}};
  end
  if (! isempty (strfind (src, 'requireTableSize')))
    pairs{end+1} = {'tooLarge', 'Too many clusters: nC*nC must stay below 2^31'};
  end
  modulesChecked = modulesChecked + 1;
  if (! isempty (strfind (src, 'runGateway')) && isempty (strfind (text, 'help linkseg')))
    failures{end+1} = sprintf ('%s: its help does not point to help linkseg for the errors every module may give', name);
  end
  for p = pairs
    if (any (strcmp (unreachable, [base ': ' p{1}{2}])))
      continue;
    end
    if (! listed (items, p{1}{1}, p{1}{2}))
      failures{end+1} = sprintf ('%s: the Errors list lacks %s "%s" (from %s)', name, p{1}{1}, p{1}{2}, gateway);
    end
  end
end
printf ('help format: %d files checked, %d of them modules\n', numel (files), modulesChecked);
% Every module of the list was checked against its gateway.
listed = regexp (regexprep (fileread (fullfile (root, 'modules.txt')), '#[^\n]*', ''), '^\s*\w+/(\w+)', 'tokens', 'lineanchors');
if (modulesChecked != numel (listed))
  failures{end+1} = sprintf ('%d modules checked against their gateways, modules.txt lists %d', modulesChecked, numel (listed));
end
if (! isempty (failures))
  error ('test_help_format:failed', '%s', strjoin (failures, "\n"));
end
