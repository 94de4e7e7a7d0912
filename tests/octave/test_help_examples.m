% Every help file in toolbox/ answers `help` with its H1 line, and its
% "Example:" block (the lines starting "%     " after "%   Example:", up to a
% line that is just "%") runs as written, each file's in a clean workspace,
% with every value its comments state checked (doctest_example.m): the
% examples are the help's own tests, written once.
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
  % The example's lines, without their comment lead; {} when there is none.
  lines = strsplit (text, "\n");
  code = {};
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
      code{end+1} = line(7:end);
    end
  end
end

failures = {};
% The checker finds a stated value that is wrong, a line that fails and a
% named value that differs, and lets prose and rounded decimals pass.
assert (isempty (doctest_example ({'x = [1 2] + 1   % [2 3]', 'y = x / 3   % 0.667 1: rounded', ...
                                   '[a, b] = deal (1, 2)   % 1, 2', 'z = 5;   % keeps the five', ...
                                   '% x = [2 3], z = 5'})), 'a right example is refused');
assert (numel (doctest_example ({'x = [1 2] + 1   % [2 4]'})) == 1, 'a wrong stated value passes');
assert (numel (doctest_example ({'[a, b] = deal (1, 2)   % 1, 3'})) == 1, 'a wrong second output passes');
assert (numel (doctest_example ({'x = 1;', '% x = 2'})) == 1, 'a wrong named value passes');
assert (numel (doctest_example ({'y = 0.6667   % 0.666'})) == 1, 'a value off in its last digit passes');
assert (numel (doctest_example ({'error (''boom'')'})) == 1, 'a failing line passes');
assert (numel (doctest_example ({'x = 1;', 'x   % 2'})) == 1, 'a wrong shown variable passes');
assert (numel (doctest_example ({'x = 1;', 'x + 1   % 3'})) == 1, 'a wrong ans passes');
assert (numel (doctest_example ({'x = -0   % 0'})) == 1, 'a zero of the other sign passes');
assert (isempty (doctest_example ({'x = [NaN 2]   % NaN 2'})), 'NaN in its place is refused');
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
  if isempty (code)
    failures{end+1} = sprintf ('%s: no "Example:" block', files(f).name);
    continue;
  end
  for problem = doctest_example (code)
    failures{end+1} = sprintf ('%s: the example: %s', files(f).name, problem{1});
  end
  ran = ran + 1;
  cd (root);
  path (saved);
end
cd (home);

printf ('help examples: %d ran\n', ran);
if ! isempty (failures)
  error ('test_help_examples:failed', '%s', strjoin (failures, "\n"));
end
