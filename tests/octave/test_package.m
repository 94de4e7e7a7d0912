% The Octave package as a user gets it: scripts/make-package writes
% linkseg-<version>.tar.gz; pkg install (into a temporary prefix, so nothing
% global changes) builds every module; pkg load gives the modules, their help
% and the host-side functions, with the answers of the CMake build.

% SPDX-License-Identifier: BSD-3-Clause

root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
cmakeDir = fileparts (which ('zelLinkScore'));
mexes = dir (fullfile (cmakeDir, '*.mex'));
modules = sort (regexprep ({mexes.name}, '\.mex$', ''));
assert (numel (modules) > 0, 'the CMake-built modules must be on the path');
confirm_recursive_rmdir (false);
work = tempname ();
mkdir (work);

% The version comes from CMakeLists.txt.
version = regexp (fileread (fullfile (root, 'CMakeLists.txt')), ...
                  'project\s*\(\s*linkseg\s+VERSION\s+([0-9.]+)', 'tokens', 'once'){1};
[status, text] = system (sprintf ('bash "%s" "%s" 2>&1', fullfile (root, 'scripts', 'make-package'), work));
assert (status == 0, 'make-package failed: %s', text);
tarball = fullfile (work, ['linkseg-' version '.tar.gz']);
assert (isfile (tarball), 'no %s; make-package said: %s', tarball, text);

% Its parts: DESCRIPTION, INDEX with every module and host-side function,
% COPYING, inst/ with the help files, src/ with the Makefile.
unpacked = fullfile (work, 'unpacked');
mkdir (unpacked);
untar (tarball, unpacked);
top = fullfile (unpacked, 'linkseg');
description = fileread (fullfile (top, 'DESCRIPTION'));
assert (! isempty (regexp (description, ['^Version: ' regexptranslate('escape', version) '$'], 'once', 'lineanchors')), ...
        'DESCRIPTION: %s', description);
assert (! isempty (regexp (description, '^Name: linkseg$', 'once', 'lineanchors')));
assert (! isempty (regexp (description, '^License: BSD-3-Clause$', 'once', 'lineanchors')));
% The Date is the version's date in NEWS, not the day the package was made.
newsText = fileread (fullfile (root, 'package', 'NEWS'));
released = regexp (newsText, ['^linkseg ' regexptranslate('escape', version) ' \((\d{4}-\d\d-\d\d)\)$'], ...
                   'tokens', 'once', 'lineanchors');
assert (! isempty (released), 'package/NEWS has no entry for %s', version);
assert (! isempty (regexp (description, ['^Date: ' released{1} '$'], 'once', 'lineanchors')), ...
        'DESCRIPTION: %s', description);
assert (strcmp (fileread (fullfile (top, 'NEWS')), newsText));
assert (! isempty (strfind (fileread (fullfile (top, 'CITATION')), version)));
% COPYING is the tree's LICENSE, BSD 3-Clause.
copying = fileread (fullfile (top, 'COPYING'));
assert (strcmp (copying, fileread (fullfile (root, 'LICENSE'))), 'COPYING is not the LICENSE of the tree');
assert (! isempty (strfind (copying, 'BSD 3-Clause License')) && ! isempty (strfind (copying, 'Copyright (c) 2026, The linkseg authors')));
index = fileread (fullfile (top, 'INDEX'));
listed = regexp (index, '^\s+(.*)$', 'tokens', 'lineanchors');
listed = strsplit (strtrim (strjoin (cellfun (@(t) t{1}, listed, 'UniformOutput', false), ' ')));
for name = [modules, {'rukFindKcCluster', 'linkseg_demo', 'linkseg_version'}]
  assert (any (strcmp (listed, name{1})), 'INDEX does not list %s', name{1});
end
% The workflows come first, under a heading of their own.
indexLines = strsplit (index, "\n");
assert (strncmp (indexLines{2}, 'Workflows', 9) && strncmp (strtrim (indexLines{3}), 'linkseg_cluster linkseg_segment', 31), ...
        'INDEX does not begin with the workflows:\n%s', index);
assert (isfile (fullfile (top, 'src', 'Makefile')));
for name = [modules, {'rukFindKcCluster', 'linkseg_version', 'Contents', 'linkseg'}]
  assert (isfile (fullfile (top, 'inst', [name{1} '.m'])), 'inst/ holds no %s.m', name{1});
end
for name = {'linkseg_options', 'linkseg_progress'}
  assert (isfile (fullfile (top, 'inst', 'private', [name{1} '.m'])), 'inst/private/ holds no %s.m', name{1});
end
assert (! isfile (fullfile (top, 'inst', 'make_modules.m')), 'make_modules needs a source tree: not in the package');
% What pkg describe shows beside the description, and doc/: the page of the
% workflows with the README's pictures, each picture the page names shipped.
assert (! isempty (regexp (description, '^Categories: \S.*$', 'once', 'lineanchors')), 'DESCRIPTION: %s', description);
page = fileread (fullfile (top, 'doc', 'index.html'));
pictures = regexp (page, '<img src="([^"]+)"', 'tokens');
pictures = cellfun (@(t) t{1}, pictures, 'UniformOutput', false);
assert (isequal (sort (pictures), {'clustering.png', 'segmentation.png'}), 'doc/index.html shows %s', strjoin (pictures, ' '));
for p = pictures
  assert (isequal (fileread (fullfile (top, 'doc', p{1})), fileread (fullfile (root, 'doc', p{1}))), ...
          'doc/%s is not the README''s picture', p{1});
  assert (! isempty (strfind (fileread (fullfile (root, 'README.md')), ['(doc/' p{1} ')'])), 'the README does not show %s', p{1});
end
for f = {'linkseg_cluster', 'linkseg_segment', 'linkseg_overlay', 'help linkseg'}
  assert (! isempty (strfind (page, f{1})), 'doc/index.html does not mention %s', f{1});
end

% Install into a temporary prefix, with package lists of its own. pkg keeps
% these settings in this Octave process only, so nothing outside changes.
prefix = fullfile (work, 'prefix');
mkdir (prefix);
pkg ('prefix', fullfile (prefix, 'share'), fullfile (prefix, 'arch'));
pkg ('local_list', fullfile (prefix, 'local_packages'));
pkg ('global_list', fullfile (prefix, 'global_packages'));
evalc ('pkg (''install'', tarball);');
% Answers of the CMake build first, then the same calls from the package.
W = rand (25);
C = {1:4, 5:9, [10 25], 11:24};
[t0, a0, b0] = zelLinkScore (W, [1 2 3], 4:7);
[l0, o0] = zelSeedGridNear (W, C, 2);
pkg ('load', 'linkseg');
clear (modules{:});
for name = modules
  where = which (name{1});
  assert (strncmp (where, prefix, numel (prefix)) && exist (name{1}) == 3, ...
          '%s comes from %s, not from the package', name{1}, where);
  h = help (name{1});
  assert (! isempty (regexp (h, ['^\s*' upper(name{1}) '\s'], 'once')), 'no help for %s', name{1});
end
assert (strncmp (which ('rukFindKcCluster'), prefix, numel (prefix)), 'rukFindKcCluster is not the package''s');
% The toolbox page, the version and the package's NEWS and CITATION.
page = evalc ('help linkseg');
assert (! isempty (strfind (page, ['Version ' version])) && ! isempty (strfind (page, 'zelLinkScore ')), ...
        'help linkseg: %s', page);
assert (! isempty (regexp (page, '^\s*Workflows[^\n]*\n\s*linkseg_cluster +- [^\n]*\n\s*linkseg_segment +- ', 'once', 'lineanchors')) ...
        && strfind (page, 'Workflows') < strfind (page, 'zelLinkScore'), 'help linkseg does not begin with the workflows: %s', page);
assert (strcmp (linkseg_version (), version));
assert (! isempty (strfind (evalc ('ver linkseg'), version)));
assert (! isempty (strfind (evalc ('news linkseg'), ['linkseg ' version])));
assert (! isempty (strfind (evalc ('citation linkseg'), 'The linkseg authors')));
% pkg test: the tests of every help file, on the installed modules.
% (in the work folder, where it leaves its log)
here = pwd ();
cd (work);
report = evalc ('pkg (''test'', ''linkseg'');');
cd (here);
counts = regexp (report, 'PASS\s+(\d+)\s+FAIL\s+(\d+)', 'tokens', 'once');
assert (! isempty (counts) && str2double (counts{2}) == 0 && str2double (counts{1}) > 0, ...
        'pkg test linkseg: %s', report);
assert (! isempty (regexp (report, '\n\s*0 \(of \d+\) \.m files have no tests', 'once')), ...
        'pkg test linkseg: files without tests: %s', report);
[t1, a1, b1] = zelLinkScore (W, [1 2 3], 4:7);
expect_same (t1, t0, 'total'); expect_same (a1, a0, 'A->B'); expect_same (b1, b0, 'B->A');
[l1, o1] = zelSeedGridNear (W, C, 2);
expect_same (l1, l0, 'linkTab'); expect_same (o1, o0, 'oneWayTab');
expect_error (@() zelLinkScore (ones (2, 3), 1, 1), 'graphW is not a square matrix!', ...
              'linkseg:zelLinkScore:notSquare');
pkg ('unload', 'linkseg');
clear (modules{:});
assert (! strncmp (which ('zelLinkScore'), prefix, numel (prefix)), 'pkg unload leaves the package on the path');
rmdir (work, 's');
