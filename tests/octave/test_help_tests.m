% The tests users run: every shipped help file (toolbox/*.m) carries %!test,
% %!assert or %!error blocks, and `test <name>` passes on each, as built (the
% copies beside the modules). The examples are not copied into %! blocks:
% test_help_examples runs each one and checks the values its comments state.

% SPDX-License-Identifier: BSD-3-Clause

root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
built = fileparts (which ('zelLinkScore'));
files = dir (fullfile (root, 'toolbox', '*.m'));
% (not the pages make_modules writes when it builds into toolbox/ itself)
files = files(! ismember ({files.name}, {'Contents.m', 'linkseg.m', 'linkseg_version.m'}));
assert (numel (files) > 0, 'no help files in toolbox/');

failures = {};
home = pwd ();
cd (root);
for f = 1:numel (files)
  name = files(f).name;
  text = fileread (fullfile (root, 'toolbox', name));
  if (isempty (regexp (text, '^%!(test|assert|error)', 'once', 'lineanchors')))
    failures{end+1} = sprintf ('%s: no %%!test, %%!assert or %%!error block', name);
    continue;
  end
  % The built copy passes its tests.
  [~, base] = fileparts (name);
  target = fullfile (built, name);
  if (! isfile (target))
    failures{end+1} = sprintf ('%s: not beside the built modules', name);
    continue;
  end
  n = 0; total = 0;
  out = evalc ('[n, total] = test (target, ''quiet'');');
  if (total == 0 || n != total)
    failures{end+1} = sprintf ('%s: %d of %d tests pass\n%s', name, n, total, out);
  end
  printf ('%-22s %d of %d tests pass\n', base, n, total);
end
% The generated contents page and version function on the addpath route.
version = regexp (fileread (fullfile (root, 'CMakeLists.txt')), ...
                  'project\s*\(\s*linkseg\s+VERSION\s+([0-9.]+)', 'tokens', 'once'){1};
if (! strcmp (linkseg_version (), version))
  failures{end+1} = sprintf ('linkseg_version gives %s, CMakeLists.txt %s', linkseg_version (), version);
end
page = evalc ('help linkseg');
for f = 1:numel (files)
  [~, base] = fileparts (files(f).name);
  if (isempty (regexp (page, ['\n\s+' base '\s+- '], 'once')))
    failures{end+1} = sprintf ('help linkseg does not list %s', base);
  end
end
if (isempty (strfind (page, ['Version ' version])))
  failures{end+1} = sprintf ('help linkseg shows no "Version %s"', version);
end
for name = {'Contents.m', 'linkseg_version.m'}
  [n, total] = test (fullfile (built, name{1}), 'quiet');
  if (total == 0 || n != total)
    failures{end+1} = sprintf ('%s: %d of %d tests pass', name{1}, n, total);
  end
end
cd (home);
if (! isempty (failures))
  error ('test_help_tests:failed', '%s', strjoin (failures, "\n"));
end
