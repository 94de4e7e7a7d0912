% Every help file in toolbox/ answers `help` with its H1 line, and its
% "Example:" block (the lines starting "%     " after "%   Example:", up to a
% line that is just "%") runs as written, each file's in a clean workspace.
% A comment-only help file must have its module built beside it.
% Examples run from the top of the source tree, where make_modules finds the
% sources also when the build tree lies elsewhere.

% SPDX-License-Identifier: BSD-3-Clause

root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
toolbox = fullfile (root, 'toolbox');
files = dir (fullfile (toolbox, '*.m'));
% (not the pages make_modules writes when it builds into toolbox/ itself)
files = files(! ismember ({files.name}, {'Contents.m', 'linkseg.m', 'linkseg_version.m'}));
assert (numel (files) > 0, 'no help files in %s', toolbox);

function code = example_of (text)
  % The example's lines, without their comment lead; '' when there is none.
  lines = strsplit (text, "\n");
  code = '';
  inBlock = false;
  for i = 1:numel (lines)
    line = regexprep (lines{i}, '\r$', '');
    if ! inBlock
      inBlock = ! isempty (regexp (line, '^%   Example:\s*$', 'once'));
      continue;
    end
    if ! isempty (regexp (line, '^%\s*$', 'once')) || isempty (regexp (line, '^\s*%', 'once'))
      break;
    end
    if strncmp (line, '%     ', 6)
      code = [code, line(7:end), "\n"];
    end
  end
end

function out = run_clean (varargin)
  % evalc in a workspace of its own: nothing but varargin is defined here.
  out = evalc (varargin{1});
end

failures = {};
% Every built module has its help file.
built = dir (fullfile (fileparts (which ('zelLinkScore')), '*.mex'));
for b = 1:numel (built)
  name = regexprep (built(b).name, '\.mex$', '');
  if ! isfile (fullfile (toolbox, [name '.m']))
    failures{end+1} = sprintf ('%s: built, but toolbox/%s.m is missing', name, name);
  end
end
ran = 0;
home = pwd;
confirm_recursive_rmdir (false);  % examples may remove the folders they made
saved = path ();
cd (root);
for f = 1:numel (files)
  [~, name] = fileparts (files(f).name);
  text = fileread (fullfile (toolbox, files(f).name));
  hasCode = ! isempty (regexp (text, '^\s*[^%\s]', 'once', 'lineanchors'));
  if ! hasCode && exist (name) != 3
    failures{end+1} = sprintf ('%s: a help file whose module is not built', files(f).name);
    continue;
  end
  h = help (name);
  if isempty (regexp (h, ['^\s*' upper(name) '\s'], 'once'))
    failures{end+1} = sprintf ('%s: help does not start with its H1 line "%s ..."', files(f).name, upper (name));
  end
  code = example_of (text);
  if isempty (strtrim (code))
    failures{end+1} = sprintf ('%s: no "Example:" block', files(f).name);
    continue;
  end
  try
    run_clean (code);
    ran = ran + 1;
  catch err
    failures{end+1} = sprintf ('%s: the example fails: %s', files(f).name, err.message);
  end
  cd (root);
  path (saved);
end
cd (home);

printf ('help examples: %d ran\n', ran);
if ! isempty (failures)
  error ('test_help_examples:failed', '%s', strjoin (failures, "\n"));
end
