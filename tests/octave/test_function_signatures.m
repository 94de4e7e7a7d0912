% MATLAB's tab completion reads functionSignatures.json beside the modules: it
% must be valid JSON (jsondecode reads it), have an entry for every function
% shipped beside the modules and name only functions that exist, and
% describe each argument with a name and a kind MATLAB knows; a host-side
% function takes no more positional arguments than the file lists; the choices
% of rukLowestRanked's d and linewise_apply's opcode are 1 and 2.

% SPDX-License-Identifier: BSD-3-Clause

root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
built = fileparts (which ('zelLinkScore'));
file = fullfile (built, 'functionSignatures.json');
assert (isfile (file), 'no functionSignatures.json beside the modules');
text = fileread (file);
assert (strcmp (text, fileread (fullfile (root, 'toolbox', 'functionSignatures.json'))), ...
        'the copy beside the modules differs from toolbox/functionSignatures.json');
try
  sig = jsondecode (text);
catch err
  error ('test_function_signatures:json', 'functionSignatures.json is not valid JSON: %s', err.message);
end
assert (isstruct (sig) && isfield (sig, '_schemaVersion'), 'no _schemaVersion');

function c = as_cell (a)
  % jsondecode gives a struct array for arrays of like objects, else a cell.
  if (isempty (a))
    c = {};
  elseif (iscell (a))
    c = a(:)';
  else
    c = num2cell (a(:)');
  end
end

failures = {};
kinds = {'required', 'ordered', 'optional', 'namevalue', 'positional', 'flag'};
names = setdiff (fieldnames (sig), {'_schemaVersion'});
assert (numel (names) > 0, 'functionSignatures.json describes no function');
for k = 1:numel (names)
  name = names{k};
  e = exist (name);
  if (e != 2 && e != 3)
    failures{end+1} = sprintf ('%s: no such function', name);
    continue;
  end
  entry = sig.(name);
  if (! isfield (entry, 'inputs'))
    failures{end+1} = sprintf ('%s: no inputs list', name);
    continue;
  end
  inputs = as_cell (entry.inputs);
  argNames = {};
  positional = 0;
  for a = inputs
    arg = a{1};
    if (! isfield (arg, 'name') || ! ischar (arg.name) || ! isfield (arg, 'kind') ...
        || ! any (strcmp (arg.kind, kinds)))
      failures{end+1} = sprintf ('%s: an input without a name or with an unknown kind', name);
      continue;
    end
    argNames{end+1} = arg.name;
    positional = positional + ! strcmp (arg.kind, 'namevalue');
  end
  if (numel (unique (argNames)) != numel (argNames))
    failures{end+1} = sprintf ('%s: an input name given twice', name);
  end
  if (e == 2)
    n = nargin (name);
    if (n >= 0 && positional > n)
      failures{end+1} = sprintf ('%s: %d positional inputs listed, the function takes %d', name, positional, n);
    end
  end
end

% Every function shipped beside the modules has an entry (the modules, the
% workflow functions, the host-side functions and tools; the contents page
% linkseg.m is a page, not a function).
shipped = dir (fullfile (built, '*.m'));
shipped = setdiff (regexprep ({shipped.name}, '\.m$', ''), {'Contents', 'linkseg'});
for k = 1:numel (shipped)
  if (! isfield (sig, shipped{k}))
    failures{end+1} = sprintf ('%s: shipped, but functionSignatures.json has no entry for it', shipped{k});
  end
end

% The choices of the code arguments.
for c = {{'rukLowestRanked', 'd'}, {'linewise_apply', 'opcode'}}
  inputs = as_cell (sig.(c{1}{1}).inputs);
  hit = cellfun (@(a) strcmp (a.name, c{1}{2}), inputs);
  if (! any (hit) || ! any (strcmp (inputs{find (hit, 1)}.type, 'choices={1,2}')))
    failures{end+1} = sprintf ('%s: %s has no choices={1,2}', c{1}{1}, c{1}{2});
  end
end
printf ('function signatures: %d functions\n', numel (names));
if (! isempty (failures))
  error ('test_function_signatures:failed', '%s', strjoin (failures, "\n"));
end
