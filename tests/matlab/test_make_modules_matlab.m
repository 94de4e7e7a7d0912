% make_modules' MATLAB branch, run from Octave: with a stand-in for MATLAB's mex
% first on the path (tests/matlab/standin, which builds against the stand-in
% MATLAB tree), make_modules (OUTDIR, SRCDIR, 'matlab') must pass mex the
% MATLAB flags and file names, and the modules it gets must pass the same checks
% as the CMake MATLAB tree's: exports and runtime dependencies (check-mexa64) and
% the help examples through the standalone host's loader (test_matlab_modules).
% LINKSEG_MATLAB_STANDIN, LINKSEG_MATLAB_CHECK (check-mexa64) and
% LINKSEG_MATLAB_LOADER (the test_matlab_modules program) come from ctest.

% SPDX-License-Identifier: BSD-3-Clause

root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
here = fileparts (mfilename ('fullpath'));
standin = getenv ('LINKSEG_MATLAB_STANDIN');
assert (exist (fullfile (standin, 'extern', 'include', 'mex.h'), 'file') == 2, 'no stand-in MATLAB tree at "%s"', standin);
confirm_recursive_rmdir (false);
warning ('off', 'Octave:shadowed-function');
addpath (fullfile (here, 'standin'));
assert (strcmp (mexext (), 'mexa64'), 'the stand-in mexext must come first on the path');

% The listed modules, by folder in the order of the list.
lines = regexp (regexprep (fileread (fullfile (root, 'modules.txt')), '#[^\n]*', ''), '[^\n]+', 'match');
listed = {};
for i = 1:numel (lines)
  words = regexp (lines{i}, '\S+', 'match');
  if ! isempty (words)
    listed{end+1} = words{1};
  end
end
names = regexprep (listed, '^.*/', '');

global LINKSEG_STANDIN_MEX_CALLS
LINKSEG_STANDIN_MEX_CALLS = {};
out = tempname ();
printed = evalc ('built = make_modules (out, root, ''matlab'');');
calls = LINKSEG_STANDIN_MEX_CALLS;
assert (isequal (sort (built), sort (names)), 'built %s', strjoin (built, ' '));
assert (! isempty (strfind (printed, sprintf ('built %d modules (mexa64)', numel (names)))), 'report: %s', printed);
for i = 1:numel (names)
  assert (isfile (fullfile (out, [names{i} '.mexa64'])), 'no %s.mexa64', names{i});
end

% What mex was given: the MATLAB flags on every call, one compile per kernel
% source and host/gateway.cpp, one link per module with its gateway and objects.
common = {'-R2017b', ['-I' root], 'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off', 'CXXOPTIMFLAGS=-O2', ...
          'LDFLAGS=$LDFLAGS -static-libstdc++'};
links = {};
compiled = {};
for c = 1:numel (calls)
  a = calls{c};
  assert (isequal (a(1:numel (common)), common), 'mex call %d starts %s', c, strjoin (a, ' '));
  rest = a(numel (common)+1:end);
  assert (strcmp (rest{1}, '-silent'), 'mex call %d: %s', c, strjoin (a, ' '));
  if strcmp (rest{2}, '-c')
    assert (numel (rest) == 5 && strcmp (rest{4}, '-outdir'), 'compile call: %s', strjoin (a, ' '));
    compiled{end+1} = strrep (rest{3}, [root filesep], '');
  else
    assert (strcmp (rest{end-3}, '-outdir') && strcmp (rest{end-2}, out) && strcmp (rest{end-1}, '-output'), ...
            'link call: %s', strjoin (a, ' '));
    links{end+1} = rest{end};
    gateway = find (strcmp (names, rest{end}));
    assert (! isempty (gateway), 'linked %s, which the list does not name', rest{end});
    assert (strcmp (rest{2}, fullfile (root, 'gateways', [listed{gateway} '.cpp'])), 'link of %s: %s', rest{end}, rest{2});
    objects = rest(3:end-4);
    assert (any (! cellfun ('isempty', regexp (objects, '/host/gateway\.o$'))), ...
            '%s links no host/gateway.o: %s', rest{end}, strjoin (objects, ' '));
  end
end
assert (isequal (sort (links), sort (names)), 'linked %s', strjoin (links, ' '));
assert (any (strcmp (compiled, fullfile ('host', 'gateway.cpp'))), 'host/gateway.cpp compiled: %s', strjoin (compiled, ' '));
assert (! any (ismember (compiled, strcat ('gateways/', listed, '.cpp'))), 'a gateway was compiled as a kernel');
assert (numel (unique (compiled)) == numel (compiled), 'a source was compiled twice');

% The modules make_modules built, through the checks of the CMake MATLAB tree.
[status, text] = system (sprintf ('bash "%s" "%s" "%s" "%s" 2>&1', getenv ('LINKSEG_MATLAB_CHECK'), out, standin, ...
                                  fullfile (root, 'modules.txt')));
assert (status == 0, 'check-mexa64 on the make_modules build:\n%s', text);
[status, text] = system (sprintf ('LINKSEG_MATLAB_MODULE_DIR="%s" "%s" 2>&1', out, getenv ('LINKSEG_MATLAB_LOADER')));
assert (status == 0, 'the make_modules build through the standalone host''s loader:\n%s', text);

% HOST is checked.
expect_error (@() make_modules (out, root, 'julia'), 'make_modules: HOST must be ''matlab'' or ''octave''', ...
              'linkseg:make_modules:badArgument');
rmdir (out, 's');
