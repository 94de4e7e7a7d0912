% SPDX-License-Identifier: BSD-3-Clause
%MAKE_CONTENTS  Write the toolbox's contents page and version function.
%
%   [VERSION, RELEASED] = make_contents(OUTDIR, SRCDIR) writes into OUTDIR,
%   from the toolbox files SRCDIR/toolbox/*.m (their H1 lines), the module
%   list SRCDIR/modules.txt, the version of project() in
%   SRCDIR/CMakeLists.txt and that version's entry in SRCDIR/package/NEWS
%   ("linkseg <version> (YYYY-MM-DD)", which must exist):
%     Contents.m        line 1 the toolbox name, line 2 "Version <v> <date>"
%                       (what MATLAB's ver reads), then every file's H1 line
%                       under its category; MATLAB's help <folder> shows it;
%     linkseg.m         the same page under the toolbox's name, so that
%                       help linkseg shows it in Octave and MATLAB; after
%                       the list, the errors every module may give and how
%                       memory and Ctrl-C are handled (written only here);
%     linkseg_version.m returns the version.
%   make_contents(OUTDIR, SRCDIR, EXCLUDE) leaves out the files named in the
%   cell EXCLUDE (the package ships no make_modules).
%   make_contents(OUTDIR, SRCDIR, EXCLUDE, INDEXFILE) also writes the
%   Octave package's INDEX, with the same categories in the same order.
%
%   The categories, in order: the workflows (linkseg_cluster,
%   linkseg_segment, linkseg_knn, linkseg_overlay, those whose help file
%   exists), then the modules of modules.txt by folder in the list's order,
%   then the host-side functions, the demos and the build tools. It is the
%   one place the categories, the version and its date are read: the CMake
%   build, make_modules and scripts/make-package all call it.
function [version, released] = make_contents (outdir, srcdir, exclude, indexFile)
  if nargin < 3
    exclude = {};
  end
  [version, released] = version_of (srcdir);
  entries = toolbox_entries (srcdir, exclude);
  months = {'Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'};
  ymd = sscanf (released, '%d-%d-%d');
  matlabDate = sprintf ('%02d-%s-%d', ymd(3), months{ymd(2)}, ymd(1));

  page = {'% linkseg  Graph clustering and image segmentation modules.', ...
          ['% Version ' version ' ' matlabDate]};
  last = '';
  for k = 1:numel (entries)
    if ~strcmp (entries(k).category, last)
      page = [page, {'%', ['% ' entries(k).category]}]; %#ok<AGROW>
      last = entries(k).category;
    end
    page{end+1} = sprintf ('%%   %-18s - %s', entries(k).name, entries(k).summary); %#ok<AGROW>
  end
  names = sort ({entries.name});
  page = [page, shared_section(), {'%', ...
                 '% help <name> gives each function''s calling forms, errors and an example;', ...
                 '% in Octave, test <name> runs its tests.', '', ...
                 '% SPDX-License-Identifier: BSD-3-Clause', '', ...
                 '%!test', '%! % every function the page lists is on the path', ...
                 ['%! names = {' strjoin(strcat ('''', names, ''''), ', ') '};'], ...
                 '%! for k = 1:numel (names)', ...
                 '%!   assert (exist (names{k}) > 0, ''%s is not on the path'', names{k});', ...
                 '%! end'}];
  if ~exist (outdir, 'dir')
    mkdir (outdir);
  end
  write_lines (fullfile (outdir, 'Contents.m'), page);
  write_lines (fullfile (outdir, 'linkseg.m'), page);
  write_lines (fullfile (outdir, 'linkseg_version.m'), { ...
    '%LINKSEG_VERSION  Version of the linkseg toolbox, as a text.', ...
    '%', ...
    ['%   V = linkseg_version() returns the version of the toolbox, ''' version ''''], ...
    ['%   (released ' released '). It is written when the toolbox is built, from the one'], ...
    '%   place the version is kept, so it is the same on every route (the CMake', ...
    '%   build, make_modules and the installed package).', ...
    '%', ...
    '%   Example:', ...
    ['%     v = linkseg_version()   % ''' version ''''], ...
    '%', ...
    '%   See also linkseg.', ...
    '', ...
    '% SPDX-License-Identifier: BSD-3-Clause', ...
    'function v = linkseg_version ()', ...
    ['  v = ''' version ''';'], ...
    'end', ...
    '', ...
    ['%!assert (linkseg_version (), ''' version ''')'], ...
    '%!assert (~ isempty (regexp (linkseg_version (), ''^[0-9]+\.[0-9]+\.[0-9]+$'', ''once'')))'});
  if nargin > 3
    index = {'linkseg >> Graph clustering and image segmentation'};
    last = '';
    for k = 1:numel (entries)
      if ~strcmp (entries(k).category, last)
        index = [index, {entries(k).category, ''}]; %#ok<AGROW>
        last = entries(k).category;
      end
      index{end} = [index{end} ' ' entries(k).name];
    end
    write_lines (indexFile, index);
  end
end

% What holds for every module alike, written here once: the errors any call
% may end with, beside those its own help lists, and how memory and Ctrl-C
% are handled.
function lines = shared_section ()
  lines = {'%', ...
    '% Errors every module may give', ...
    '%   Besides the errors its own help lists, any module''s call may end with', ...
    '%   these (identifiers linkseg:<module>:<reason>, the reason shown first):', ...
    '%     outOfMemory    "Out of memory: cannot complete the call"', ...
    '%     tooLarge', ...
    '%       "Too large: the memory this call needs cannot be addressed on this host"', ...
    '%     interrupted', ...
    '%       "Interrupted: the call was stopped before it completed"', ...
    '%     internalError  "Internal error: the call could not be completed"', ...
    '%', ...
    '% Memory and interrupts', ...
    '%   Before it asks the host for memory a module''s call counts what its', ...
    '%   results and scratch need, and refuses at once with outOfMemory when the', ...
    '%   process cannot have that much now (in Octave the copy the host makes of', ...
    '%   each result on return counts too), or with tooLarge when the size cannot', ...
    '%   be addressed on this host. Ctrl-C is noticed between blocks of work,', ...
    '%   each well under 50 ms, and ends the call with interrupted. No poll covers', ...
    '%   the host''s own work: creating the results and, in Octave, copying them', ...
    '%   on return (about a second per 4 GB). A module''s help names what differs', ...
    '%   for it.', ...
    '%', ...
    '% Threads', ...
    '%   linkseg_knn (so linkseg_cluster''s neighbour search too), edgecrossweight', ...
    '%   and zelSeedGridNear on a full graph share their work among the cores the', ...
    '%   process may run on (affinity mask, cgroup quota); linkseg_threads(n) or', ...
    '%   the LINKSEG_THREADS', ...
    '%   environment variable sets how many, and linkseg_threads(1) keeps every', ...
    '%   call on the calling thread. The number of threads never changes a', ...
    '%   result: the same bits on one thread or sixteen. Only the calling thread', ...
    '%   talks to the host, so Ctrl-C stops a threaded call as it stops any other.'};
end

% The version of project() in CMakeLists.txt and the date of its entry in
% package/NEWS.
function [version, released] = version_of (srcdir)
  cmake = fileread (fullfile (srcdir, 'CMakeLists.txt'));
  v = regexp (cmake, 'project\(\s*linkseg\s+VERSION\s+([0-9][0-9.]*)', 'tokens', 'once');
  if isempty (v)
    error ('make_contents:noVersion', 'make_contents: no project(linkseg VERSION ...) in CMakeLists.txt');
  end
  version = v{1};
  news = fileread (fullfile (srcdir, 'package', 'NEWS'));
  d = regexp (news, ['^linkseg ' strrep(version, '.', '\.') ' \((\d{4}-\d\d-\d\d)\)\s*$'], ...
              'tokens', 'once', 'lineanchors');
  if isempty (d)
    error ('make_contents:noDate', 'make_contents: package/NEWS has no entry "linkseg %s (YYYY-MM-DD)"', version);
  end
  released = d{1};
end

% One entry per toolbox file (and linkseg_version), in the order of the page.
function entries = toolbox_entries (srcdir, exclude)
  workflows = {'linkseg_cluster', 'linkseg_segment', 'linkseg_knn', 'linkseg_overlay'};
  [folders, modules] = module_list (srcdir);
  files = dir (fullfile (srcdir, 'toolbox', '*.m'));
  entries = struct ('key', {}, 'category', {}, 'name', {}, 'summary', {});
  for k = 1:numel (files)
    [~, name] = fileparts (files(k).name);
    % The files written here (make_modules writes them into toolbox/ too).
    if any (strcmp ([exclude, {'Contents', 'linkseg', 'linkseg_version'}], name))
      continue;
    end
    text = fileread (fullfile (srcdir, 'toolbox', files(k).name));
    h1 = regexp (text, '^%[A-Za-z0-9_]+[ \t]+([^\r\n]*)', 'tokens', 'once');
    if isempty (h1)
      error ('make_contents:noH1', 'make_contents: toolbox/%s has no H1 line', files(k).name);
    end
    w = find (strcmp (workflows, name));
    m = find (strcmp (modules(:, 2), name), 1);
    if ~isempty (w)
      key = w;
      category = 'Workflows: cluster points or graphs, segment images';
    elseif ~isempty (m)
      f = find (strcmp (folders, modules{m, 1}));
      key = 10 + f;
      category = folder_title (modules{m, 1});
    elseif ~isempty (strfind (name, 'demo'))
      key = 1002;
      category = 'Demos';
    elseif strcmp (name, 'make_modules')
      key = 1003;
      category = 'Building the modules';
    else
      key = 1001;
      category = 'Host-side functions';
    end
    entries(end+1) = struct ('key', key, 'category', category, 'name', name, 'summary', h1{1}); %#ok<AGROW>
  end
  entries(end+1) = struct ('key', 1001, 'category', 'Host-side functions', 'name', 'linkseg_version', ...
                           'summary', 'Version of the linkseg toolbox, as a text.');
  % By category; the workflows in their own order, the others by name.
  names = {entries.name};
  [~, byName] = sort (names);
  rank = zeros (1, numel (entries));
  rank(byName) = 1:numel (entries);
  keys = [entries.key];
  within = rank;
  within(keys <= numel (workflows)) = 0;
  [~, order] = sortrows ([keys(:), within(:)]);
  entries = entries(order);
end

% The folder and module of every line of modules.txt, and the folders in
% the list's order.
function [folders, modules] = module_list (srcdir)
  text = regexprep (fileread (fullfile (srcdir, 'modules.txt')), '#[^\n]*', '');
  paths = regexp (text, '^\s*(\w+)/(\w+)', 'tokens', 'lineanchors');
  modules = cell (numel (paths), 2);
  for k = 1:numel (paths)
    modules(k, :) = paths{k};
  end
  folders = unique (modules(:, 1), 'stable')';
end

% The heading of a subsystem folder's modules.
function title = folder_title (folder)
  titles = struct ('linkage', 'Cluster linkage scores', 'search', 'Score table search and ranking', ...
                   'sparse', 'Sparse matrix utilities', 'imagegraph', 'Image grid graphs', ...
                   'elementwise', 'Dense element-wise operations');
  if isfield (titles, folder)
    title = titles.(folder);
  else
    title = folder;
  end
end

function write_lines (file, lines)
  fid = fopen (file, 'w');
  if fid < 0
    error ('make_contents:cannotWrite', 'make_contents: cannot write %s', file);
  end
  fprintf (fid, '%s\n', lines{:});
  fclose (fid);
end
