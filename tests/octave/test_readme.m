% Every command of README.md and CONTRIBUTING.md is run by a test:
%  - the Octave blocks (```octave) are run here as written, each in a clean
%    workspace from the top of the source tree, with 'build/octave' standing
%    for the folder of the built modules (plotting is stood in for where
%    Octave has no graphics toolkit); a block of pkg commands is run by
%    test_package (in a prefix of its own, so that nothing global changes);
%  - code to copy into a file (```cpp, ```text) is not a command;
%  - every shell and MATLAB command (```sh, ```matlab) must be one that the
%    table below names a test for, and that test must hold what shows it
%    runs the command; a command no test covers fails here;
%  - the pictures the README shows exist, and are what the demo draws now.
% SPDX-License-Identifier: BSD-3-Clause
root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
built = fileparts (which ('zelLinkScore'));
assert (exist ('zelLinkScore') == 3, 'the built modules must be on the path');

% command (regular expression over the whole command), the file that runs it,
% and a text that file holds where it runs it.
covered = {
  '^make$', 'tests/setup/test_paths.sh', 'make -s -C "$src" build'      % the default target builds as build does
  '^make test$', '.ci/run', 'make test'
  '^make demo( IMAGE=\S+)?$', 'tests/setup/test_paths.sh', 'demo-only BUILD_DIR="$bdir" IMAGE="$picture"'
  '^make package$', 'tests/setup/test_paths.sh', 'make -s -C "$src" package'
  '^cmake -S \. -B build/matlab-cmake -DMatlab_ROOT_DIR=\S+ -DLINKSEG_OCTAVE=OFF -DLINKSEG_STANDALONE=OFF -DLINKSEG_TESTS=OFF$', ...
      'cmake/MatlabStandIn.cmake', '-DMatlab_ROOT_DIR=${_root} -DLINKSEG_OCTAVE=OFF -DLINKSEG_STANDALONE=OFF -DLINKSEG_TESTS=OFF'
  '^cmake --build build/matlab-cmake$', 'cmake/MatlabStandIn.cmake', 'ExternalProject_Add(linkseg_matlab_tree'
  '^cd linkseg/toolbox$', 'tests/octave/test_make_modules.m', 'old = cd (tempdir ());'
  '^make_modules$', 'tests/octave/test_make_modules.m', 'make_modules (tinyOut);'
  '^addpath\(pwd\)$', 'tests/octave/test_make_modules.m', 'addpath (tinyOut);'
  '^pkg install linkseg-[0-9.]+\.tar\.gz$', 'tests/octave/test_package.m', 'pkg (''''install'''', tarball);'
  '^pkg load linkseg$', 'tests/octave/test_package.m', 'pkg (''load'', ''linkseg'');'
};

function blocks = fenced_blocks (text)
  % {language, lines} of every fenced block, its lines without the indent of
  % its opening fence.
  blocks = cell (0, 2);
  lines = strsplit (strrep (text, "\r", ''), "\n");
  k = 1;
  while k <= numel (lines)
    open = regexp (lines{k}, '^(\s*)```(\w*)\s*$', 'tokens', 'once');
    if isempty (open)
      k++;
      continue;
    end
    if numel (open) == 1
      open = {'', open{1}};
    end
    indent = numel (open{1});
    body = {};
    k++;
    while k <= numel (lines) && isempty (regexp (lines{k}, '^\s*```\s*$', 'once'))
      body{end+1} = lines{k}(min (indent, numel (lines{k})) + 1:end);
      k++;
    end
    blocks(end+1, :) = {open{2}, body};
    k++;
  end
end

function commands = commands_of (body, comment)
  % The commands of a shell or MATLAB block: comments dropped, continued lines joined.
  commands = {};
  pending = '';
  for i = 1:numel (body)
    line = regexprep (body{i}, ['\s*' comment '.*$'], '');
    if ! isempty (regexp (line, '\\\s*$', 'once'))
      pending = [pending, regexprep(line, '\\\s*$', ' ')];
      continue;
    end
    line = strtrim (regexprep ([pending, line], '\s+', ' '));
    pending = '';
    if ! isempty (line)
      commands{end+1} = line;
    end
  end
end

function out = run_block (code__)
  % evalc in a workspace of its own.
  out = evalc (code__);
end

function c = comment_of (lang)
  c = '#';
  if strcmp (lang, 'matlab')
    c = '%';
  end
end

failures = {};
ran = 0;
saved = path ();
here = pwd ();
headless = isempty (available_graphics_toolkits ());
warning ('off', 'Octave:shadowed-function', 'local');
for doc = {'README.md', 'CONTRIBUTING.md'}
  text = fileread (fullfile (root, doc{1}));
  blocks = fenced_blocks (text);
  assert (rows (blocks) > 0, '%s has no commands', doc{1});
  for b = 1:rows (blocks)
    [lang, body] = blocks{b, :};
    switch lang
      case 'octave'
        if any (strncmp (strtrim (body), 'pkg ', 4))
          commands = commands_of (body, '%');
        else
          code = strjoin (body, "\n");
          code = strrep (code, 'build/octave', built);
          cd (root);
          if headless
            addpath (fullfile (root, 'tests', 'octave', 'headless'));
          end
          try
            run_block (code);
            ran++;
          catch err
            failures{end+1} = sprintf ('%s, block %d: %s', doc{1}, b, err.message);
          end
          path (saved);
          cd (here);
          continue;
        end
      case {'sh', 'matlab'}
        commands = commands_of (body, comment_of (lang));
      case {'cpp', 'text'}
        continue;                       % code to copy, not a command
      otherwise
        failures{end+1} = sprintf ('%s, block %d: a block of language "%s"', doc{1}, b, lang);
        continue;
    end
    for c = 1:numel (commands)
      hit = find (! cellfun (@isempty, regexp (commands{c}, covered(:, 1), 'once')), 1);
      if isempty (hit)
        failures{end+1} = sprintf ('%s: no test runs "%s"', doc{1}, commands{c});
        continue;
      end
      file = fullfile (root, covered{hit, 2});
      if ! isfile (file) || isempty (strfind (fileread (file), covered{hit, 3}))
        failures{end+1} = sprintf ('%s: "%s" is said to be run by %s, which does not hold "%s"', ...
                                   doc{1}, commands{c}, covered{hit, 2}, covered{hit, 3});
      end
    end
  end
end
printf ('readme: %d Octave blocks ran\n', ran);
assert (ran >= 4, 'only %d Octave blocks ran', ran);

% The pictures: linked from the README, and what the default demo draws
% (the same pixels, but for a few where a different machine's arithmetic
% could move a boundary by a pixel).
readme = fileread (fullfile (root, 'README.md'));
pictures = regexp (readme, '!\[[^\]]*\]\(([^)]+)\)', 'tokens');
assert (numel (pictures) == 2, 'the README shows %d pictures', numel (pictures));
out = tempname ();
r = linkseg_demo ('outdir', out, 'quiet', true);
fresh = {r.files.overlay, r.files.scatter};
for p = 1:2
  file = fullfile (root, pictures{p}{1});
  if ! isfile (file)
    failures{end+1} = sprintf ('README.md shows %s, which is not there', pictures{p}{1});
    continue;
  end
  committed = imread (file);
  now = imread (fresh{p});
  if ! isequal (size (committed), size (now)) || ! isa (committed, 'uint8')
    failures{end+1} = sprintf ('%s: %s %s, the demo draws %s %s', pictures{p}{1}, class (committed), ...
                               mat2str (size (committed)), class (now), mat2str (size (now)));
  elseif mean (any (committed != now, 3)(:)) > 0.01
    failures{end+1} = sprintf ('%s is not what make demo draws now: copy %s there', pictures{p}{1}, fresh{p});
  end
end
confirm_recursive_rmdir (false);
rmdir (out, 's');
if ! isempty (failures)
  error ('test_readme:failed', '%s', strjoin (failures, "\n"));
end
