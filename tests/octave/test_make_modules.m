% make_modules as a user runs it in Octave: it builds every module with mex,
% the modules it builds are the ones the CMake build makes and answer alike,
% and it finds its sources, and the modules in their list (modules.txt).

% SPDX-License-Identifier: BSD-3-Clause

root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
cmakeDir = fileparts (which ('zelLinkScore'));
assert (exist ('zelLinkScore') == 3, 'the CMake-built modules must be on the path');
confirm_recursive_rmdir (false);

% 1. The whole toolkit into a fresh folder, whose name has a space and a quote.
outTop = tempname ();
out = fullfile (outTop, 'with space', 'it''s out');
setenv ('CXXFLAGS', '-O1 -g');
printed = evalc ('built = make_modules (out, root);');
assert (strcmp (getenv ('CXXFLAGS'), '-O1 -g'), 'make_modules leaves CXXFLAGS as it found it');
unsetenv ('CXXFLAGS');
mexes = dir (fullfile (cmakeDir, '*.mex'));
want = sort (regexprep ({mexes.name}, '\.mex$', ''));
assert (isequal (sort (built), want), 'make_modules built %s; CMake builds %s', ...
        strjoin (sort (built), ' '), strjoin (want, ' '));
for i = 1:numel (want)
  assert (isfile (fullfile (out, [want{i} '.mex'])), 'no %s.mex in %s', want{i}, out);
end
assert (! isempty (strfind (printed, sprintf ('built %d modules', numel (want)))), 'report: %s', printed);
assert (! isempty (strfind (printed, out)), 'the report names the output folder');
% Beside the modules, what the CMake build places there: help files,
% host-side functions and their private helpers, the signatures, and the
% generated contents page and version function (the same text as CMake's).
for f = [strcat(want, '.m'), {'rukFindKcCluster.m', 'linkseg_cluster.m', 'linkseg_demo.m', 'functionSignatures.json', ...
                              'private/linkseg_options.m', 'private/linkseg_progress.m'}]
  assert (isfile (fullfile (out, f{1})), 'no %s beside the modules', f{1});
end
for f = {'Contents.m', 'linkseg.m', 'linkseg_version.m'}
  assert (strcmp (fileread (fullfile (out, f{1})), fileread (fullfile (cmakeDir, f{1}))), ...
          '%s beside the modules differs from the CMake build''s', f{1});
end

% The modules from make_modules give the same answers as the CMake build, bit
% for bit, including an error path (and Octave stays up).
W = rand (30); W(3, 7) = 0;
C = {[1 2 3], 4:9, [10 30 11], 12:29};
x = rand (40, 1);
S = sprand (40, 40, 0.2); S = S + S';
calls = {@() zelLinkScore (W, [1 5 9], 2:4), ...
         @() zelSeedGridNear (W, C, 2), ...
         @() rukLowestRanked (W, 3, 2), ...
         @() mirrormatvec (x, tril (S)), ...
         @() peaktotal (W, W')};
[pi1, ps1] = gridlinks (size (W), 2);
calls{end+1} = @() edgecrossweight (W, round (4 * W), pi1, ps1, 0.3);
counts = [3 2 2 1 1 1];
function r = outputs (f, n)
  r = cell (1, n);
  [r{:}] = f ();
end
reference = cell (size (calls));
for c = 1:numel (calls)
  reference{c} = outputs (calls{c}, counts(c));
end
addpath (out);
clear (want{:});   % resolve the modules again, now from out
assert (strcmp (fileparts (which ('zelLinkScore')), out), 'the new modules come first on the path');
for c = 1:numel (calls)
  got = outputs (calls{c}, counts(c));
  for k = 1:counts(c)
    expect_same (got{k}, reference{c}{k}, sprintf ('%s output %d', func2str (calls{c}), k));
  end
end
expect_error (@() zelLinkScore (ones (2, 3), 1, 1), 'graphW is not a square matrix!', ...
              'linkseg:zelLinkScore:notSquare');
expect_same (zelLinkScore ([0 1; 1 0], 1, 2), 2, 'after the error');
rmpath (out);
clear (want{:});
% Every instruction-set variant is in the modules make_modules builds, as in the
% CMake build (x86 only: elsewhere there is only the plain code).
if ! isempty (regexp (computer (), '^(x86_64|i[3-6]86)', 'once'))
  probes = {'peaktotal', 'productAvx512'; 'peaktotalhalf', 'productUpperAvx2'; ...
            'dropsmall', 'countValuesAvx2'; 'rukLeastUpper', 'belowAvx2'};
  for p = 1:rows (probes)
    [status, syms] = system (sprintf ('nm -C "%s"', fullfile (out, [probes{p, 1} '.mex'])));
    assert (status == 0, 'nm failed on %s.mex: %s', probes{p, 1}, syms);
    assert (! isempty (strfind (syms, probes{p, 2})), '%s.mex from make_modules lacks %s', ...
            probes{p, 1}, probes{p, 2});
  end
end
rmdir (outTop, 's');

% 2. A small source tree: make_modules found by walking up from its own
% folder; the gateway is the one modules.txt lists (in gateways/tiny/), the
% .cpp files of tiny/ are kernels (one that only mentions mexFunction too), and a source with
% compile options of its own in CMakeLists.txt is left out (it would not
% compile here).
tree = [tempname() ' source tree'];
mkdir (fullfile (tree, 'host'));
mkdir (fullfile (tree, 'core'));
mkdir (fullfile (tree, 'toolbox'));
mkdir (fullfile (tree, 'tiny'));
mkdir (fullfile (tree, 'gateways', 'tiny'));
copyfile (fullfile (root, 'flags.txt'), tree);
copyfile (fullfile (root, 'host', '*.h'), fullfile (tree, 'host'));
copyfile (fullfile (root, 'host', 'gateway.cpp'), fullfile (tree, 'host'));
copyfile (fullfile (root, 'core', '*.h'), fullfile (tree, 'core'));
copyfile (fullfile (root, 'toolbox', 'make_modules.m'), fullfile (tree, 'toolbox'));
function write (file, text)
  fid = fopen (file, 'w');
  fputs (fid, text);
  fclose (fid);
end
write (fullfile (tree, 'tiny', 'twice.h'), "double twiceOf(double x);\n");
write (fullfile (tree, 'tiny', 'twice.cpp'), ...
       "// The kernel behind tinyTwice; mexFunction(...) lives in the gateway.\n#include \"tiny/twice.h\"\ndouble twiceOf(double x) { return 2 * x; }\n");
write (fullfile (tree, 'gateways', 'tiny', 'tinyTwice.cpp'), ...
       ["#include \"host/gateway.h\"\n#include \"tiny/twice.h\"\n", ...
        "void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {\n", ...
        "  linkseg::runGateway(\"tinyTwice\", nlhs, plhs, nrhs, prhs, [&](const linkseg::Gateway& g, linkseg::Outputs& out) {\n", ...
        "    g.requireInputs(nrhs, 1, \"one input\");\n", ...
        "    linkseg::Output y = g.newDouble(1, 1);\n", ...
        "    y.pr()[0] = twiceOf(g.firstDouble(prhs[0], \"x\"));\n", ...
        "    out.put(0, std::move(y));\n  });\n}\n"]);
write (fullfile (tree, 'modules.txt'), "# the tiny tree's one module\ntiny/tinyTwice   # and a comment\n\n");
tinyOut = fullfile (tree, 'modules');
addpath (fullfile (tree, 'toolbox'));
old = cd (tempdir ());
printed = evalc ('tinyBuilt = make_modules (tinyOut);');
assert (isempty (getenv ('CXXFLAGS')), 'an unset CXXFLAGS stays unset');
cd (old);
rmpath (fullfile (tree, 'toolbox'));
assert (isequal (tinyBuilt, {'tinyTwice'}), 'tiny tree built: %s', strjoin (tinyBuilt, ' '));
assert (! isempty (strfind (printed, tree)), 'the report names the source tree it found');
assert (! isempty (strfind (printed, 'built 1 module (mex)')), 'the report of one module: %s', printed);
addpath (tinyOut);
expect_same (tinyTwice (21), 42, 'tiny module');
expect_error (@() tinyTwice (), 'one input', 'linkseg:tinyTwice:wrongInputCount');
rmpath (tinyOut);

% 3. What make_modules refuses, each with its message.
empty = tempname ();
mkdir (empty);
expect_error (@() make_modules (out, empty), ['make_modules: ' empty ' holds no host/gateway.h'], ...
              'linkseg:make_modules:noSources');
mkdir (fullfile (empty, 'host'));
copyfile (fullfile (root, 'host', 'gateway.h'), fullfile (empty, 'host'));
expect_error (@() make_modules (out, empty), ['make_modules: ' empty ' holds no module list (modules.txt)'], ...
              'linkseg:make_modules:noModules');
write (fullfile (empty, 'modules.txt'), "# nothing listed\n\n");
expect_error (@() make_modules (out, empty), ['make_modules: ' empty ' holds no module list (modules.txt)'], ...
              'linkseg:make_modules:noModules');
write (fullfile (empty, 'modules.txt'), "tiny/tinyTwice\n");
expect_error (@() make_modules (out, empty), 'make_modules: modules.txt lists tiny/tinyTwice, but there is no gateways/tiny/tinyTwice.cpp', ...
              'linkseg:make_modules:badList');
expect_error (@() make_modules (out, root, 3), 'make_modules: HOST must be ''matlab'' or ''octave''', ...
              'linkseg:make_modules:badArgument');
expect_error (@() make_modules (3), 'make_modules: OUTDIR must be a text', 'linkseg:make_modules:badArgument');
expect_error (@() make_modules (out, {root}), 'make_modules: SRCDIR must be a text', ...
              'linkseg:make_modules:badArgument');
assert (! exist (out, 'dir'), 'a refused call creates nothing');
write (fullfile (tree, 'tiny', 'broken.cpp'), "int broken( {\n");
want = ['make_modules: building ' fullfile(tree, 'tiny', 'broken.cpp') ' failed: '];
try
  evalc ('make_modules (tinyOut, tree);');
  error ('test_make_modules:noError', 'a source that does not compile must end the build');
catch err
  assert (strncmp (err.message, want, numel (want)), 'message "%s", expected it to start "%s"', err.message, want);
  assert (strcmp (err.identifier, 'linkseg:make_modules:buildFailed'), 'identifier %s', err.identifier);
end
% A folder that takes no file is refused before anything is compiled: one
% made read-only (root writes there anyway) and /proc, which refuses root too.
locked = fullfile (tree, 'locked');
mkdir (locked);
system (sprintf ('chmod a-w "%s"', locked));
lockedFolders = {};
if system (sprintf ('test -w "%s"', locked)) != 0
  lockedFolders{end+1} = locked;
end
if isfolder ('/proc') && fopen ('/proc/linkseg_probe', 'w') < 0
  lockedFolders{end+1} = '/proc';
end
assert (! isempty (lockedFolders), 'no folder that refuses files to test with');
for f = lockedFolders
  printed = '';
  try
    printed = evalc ('make_modules (f{1}, root);');
    error ('test_make_modules:noError', 'make_modules into %s must be refused', f{1});
  catch err
    assert (strcmp (err.message, ['make_modules: cannot write into ' f{1}]) ...
            && strcmp (err.identifier, 'linkseg:make_modules:notWritable'), '%s: %s', err.identifier, err.message);
  end
  assert (isempty (strfind (printed, 'sources')), 'make_modules started building: %s', printed);
  expect_error (@() make_modules (fullfile (f{1}, 'sub'), root), ['make_modules: cannot create ' fullfile(f{1}, 'sub')], ...
                'linkseg:make_modules:noOutdir');
end
system (sprintf ('chmod u+w "%s"', locked));

% 4. Paths the shell would read: mex runs the compiler, and Octave's movefile
% and copyfile run mv and cp, through the shell with the paths in double
% quotes. A $(...), a backquote, a double quote, a backslash or a line feed in
% the output folder, the source folder, a source file, a toolbox file or the
% temporary folder is refused before anything is made, and nothing of it runs.
delete (fullfile (tree, 'tiny', 'broken.cpp'));
scratch = tempname ();
mkdir (scratch);
before = cd (scratch);             % where code from a path would run
marker = fullfile (scratch, 'ran');
codes = {'$(touch ran)', '`touch ran`', 'a"b', 'a\b', "two\nlines", '$HOME'};
shown = {'$', '`', '"', '\', 'a line feed', '$'};
function expect_bad_path (f, what, path, shown, marker)
  printed = '';
  try
    printed = evalc ('f ();');
    error ('test_make_modules:noError', 'the %s %s was not refused', what, path);
  catch err
    want = sprintf (['make_modules: the %s %s holds %s, which the shell that runs the compiler would read; ' ...
                     'use a path without $, `, ", \\ and line feeds'], what, path, shown);
    assert (strcmp (err.identifier, 'linkseg:make_modules:badPath') && strcmp (err.message, want), ...
            '%s %s: %s: %s', what, path, err.identifier, err.message);
  end
  assert (isempty (printed), 'make_modules started on the %s %s: %s', what, path, printed);
  assert (! exist (marker, 'file'), 'code in the %s %s ran', what, path);
end
for c = 1:numel (codes)
  hostileOut = fullfile (tempdir (), ['out ' codes{c}]);
  expect_bad_path (@() make_modules (hostileOut, tree), 'output folder', hostileOut, shown{c}, marker);
  assert (! exist (hostileOut, 'dir'), 'the output folder %s was made', hostileOut);
  % a source folder that exists under such a name, found or given
  hostileTree = [tree ' ' codes{c}];
  rename (tree, hostileTree);      % no shell: copyfile would run the code itself
  expect_bad_path (@() make_modules (tinyOut, hostileTree), 'source folder', hostileTree, shown{c}, marker);
  addpath (fullfile (hostileTree, 'toolbox'));
  expect_bad_path (@() make_modules (tinyOut), 'source folder', hostileTree, shown{c}, marker);
  rmpath (fullfile (hostileTree, 'toolbox'));
  rename (hostileTree, tree);
  % a kernel, a toolbox file, the temporary folder
  kernel = fullfile (tree, 'tiny', ['k ' codes{c} '.cpp']);
  write (kernel, "int unused = 0;\n");
  expect_bad_path (@() make_modules (tinyOut, tree), 'source file', kernel, shown{c}, marker);
  unlink (kernel);                 % no pattern: delete would miss a backslash
  helper = fullfile (tree, 'toolbox', ['h ' codes{c} '.m']);
  write (helper, "%% nothing\n");
  expect_bad_path (@() make_modules (tinyOut, tree), 'toolbox file', fullfile (tree, 'toolbox', ['h ' codes{c} '.m']), shown{c}, marker);
  unlink (helper);
  oldTmp = getenv ('TMPDIR');
  hostileTmp = fullfile (tempdir (), ['tmp ' codes{c}]);
  mkdir (hostileTmp);
  setenv ('TMPDIR', hostileTmp);
  expect_bad_path (@() make_modules (tinyOut, tree), 'temporary folder', tempdir (), shown{c}, marker);
  setenv ('TMPDIR', oldTmp);
  rmdir (hostileTmp);
end
cd (before);
rmdir (scratch);

% 5. A move or a copy that fails without a word from Octave still ends the
% build with a message: movefile and copyfile replaced by ones that fail so.
shadow = tempname ();
mkdir (shadow);
write (fullfile (shadow, 'movefile.m'), "function [ok, msg, id] = movefile (varargin)\n  ok = false; msg = ''; id = '';\nend\n");
warning ('off', 'Octave:shadowed-function');
addpath (shadow);
failedOut = tempname ();
try
  evalc ('make_modules (failedOut, tree);');
  error ('test_make_modules:noError', 'a module that cannot be moved into place must end the build');
catch err
  want = sprintf ('make_modules: building %s failed: cannot move tinyTwice.mex into %s', ...
                  fullfile (tree, 'gateways', 'tiny', 'tinyTwice.cpp'), failedOut);
  assert (strcmp (err.identifier, 'linkseg:make_modules:buildFailed') && strcmp (err.message, want), ...
          '%s: "%s", expected "%s"', err.identifier, err.message, want);
end
delete (fullfile (shadow, 'movefile.m'));
write (fullfile (shadow, 'copyfile.m'), "function [ok, msg, id] = copyfile (varargin)\n  ok = false; msg = ''; id = '';\nend\n");
rehash ();
try
  evalc ('make_modules (failedOut, tree);');
  error ('test_make_modules:noError', 'a toolbox file that cannot be copied must end the build');
catch err
  assert (strcmp (err.identifier, 'linkseg:make_modules:notWritable') ...
          && strcmp (err.message, ['make_modules: cannot write into ' failedOut]), '%s: "%s"', err.identifier, err.message);
end
rmpath (shadow);
rmdir (shadow, 's');
rmdir (failedOut, 's');
rmdir (tree, 's');
rmdir (empty, 's');
