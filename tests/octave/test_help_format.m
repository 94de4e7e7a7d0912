% Help text that tools read (every toolbox/*.m):
%  - the H1 line is "%NAME  summary." of at most 76 characters, and a bare
%    "%" line follows it, so that lookfor shows the summary alone;
%  - every item of an "Errors" list names its reason ("reason  "message"");
%  - for each module, every literal g.fail("reason", "message") of its gateway
%    and its input-count message stand in its Errors list with their reason,
%    and a gateway run through runGuarded lists its memory message.
root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
files = dir (fullfile (root, 'toolbox', '*.m'));
failures = {};

function items = error_items (text)
  % {reason, message} of each item of the Errors list.
  items = cell (0, 2);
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
    t = regexp (l, '^%     ([A-Za-z]\w*)\s*("[^"]*")?', 'tokens', 'once');
    if (numel (t) == 1)
      t{2} = '';
    end
    m = regexp (l, '^%\s+("[^"]*")', 'tokens', 'once');
    if (! isempty (t) && ! isempty (strtrim (t{2})))
      items(end+1, :) = {t{1}, strtrim(t{2})};
      pending = '';
    elseif (! isempty (t))
      pending = t{1};  % the message follows on the next line
    elseif (! isempty (m) && ! isempty (pending))
      items(end+1, :) = {pending, m{1}};
      pending = '';
    end
  end
end

function [gateway, sub] = gateway_of (root, name)
  gateway = '';
  sub = '';
  for d = dir (root)'
    if (d.isdir && d.name(1) != '.' && isfile (fullfile (root, d.name, [name '.cpp'])))
      gateway = fullfile (root, d.name, [name '.cpp']);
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
  if (! isempty (strfind (src, 'runGuarded')))
    pairs{end+1} = {'outOfMemory', 'Out of memory: cannot complete the call'};
  end
  for p = pairs
    if (! listed (items, p{1}{1}, p{1}{2}))
      failures{end+1} = sprintf ('%s: the Errors list lacks %s "%s" (from %s)', name, p{1}{1}, p{1}{2}, gateway);
    end
  end
end
printf ('help format: %d files checked\n', numel (files));
if (! isempty (failures))
  error ('test_help_format:failed', '%s', strjoin (failures, "\n"));
end
