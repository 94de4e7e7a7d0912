%MAKE_MODULES  Build every linkseg module with mex, from MATLAB or Octave.
%
%   make_modules builds every module into the folder that holds
%   make_modules.m, beside the help files, and reports what it built.
%
%   make_modules(OUTDIR) builds into OUTDIR (created when missing), and
%   places beside the modules what the CMake build places there: the help
%   files and host-side functions of toolbox/ (with their private/
%   helpers), functionSignatures.json, and the contents page Contents.m
%   (also as linkseg.m) and linkseg_version.m, written from the help files'
%   H1 lines and the version (scripts/make_contents.m), so that help
%   linkseg, ver, linkseg_version and help <module> work there. Into the
%   toolbox folder itself only those three generated files are written.
%   make_modules(OUTDIR, SRCDIR) takes the sources from SRCDIR, the linkseg
%   folder that holds host/gateway.h. Without SRCDIR the sources are looked
%   for in the folders above make_modules.m (so it works from toolbox/ and
%   from the build's octave/ folder), then above the current folder.
%   BUILT = make_modules(...) also returns the names of the modules built.
%
%   Inputs
%     OUTDIR  char row vector, the folder for the modules; '' or none: the
%             folder of make_modules.m.
%     SRCDIR  char row vector, the source tree; '' or none: looked for.
%     HOST    'matlab' or 'octave': whose mex syntax to use; '' or none:
%             the running host's.
%   Output
%     BUILT   1-by-M cell array of char, the modules built, by folder.
%
%   make_modules(OUTDIR, SRCDIR, HOST) drives mex as HOST's takes its
%   arguments, 'matlab' or 'octave' (default: the running host); tests use
%   it to see the MATLAB branch from Octave, with a mex of their own first
%   on the path.
%
%   The modules are the lines <folder>/<module> of SRCDIR/modules.txt (the
%   list CMake and the package read too): gateways/<folder>/<module>.cpp is
%   the module's gateway, and the .cpp files of <folder>/ are its kernels
%   (compiled once and linked into each of the folder's modules; no source
%   needs options of its own, so the build carries every instruction-set
%   variant as CMake's does). host/gateway.cpp goes into every module. The
%   only include path is SRCDIR.
%
%   Flags: the line of SRCDIR/flags.txt, which CMake and the package read
%   too (C++17, -O2 and -ffp-contract=off: no fused multiply-add, the
%   order of every sum is part of the results). In MATLAB, -R2017b (the
%   separate-complex interface, with 64-bit indices) and, on Linux,
%   libstdc++ linked statically, since MATLAB ships an older one (libgcc
%   stays shared: errors unwind through the module with the host's
%   unwinder); with Microsoft's compiler /std: of the same standard. In Octave, mex
%   (mkoctfile --mex) with these flags in CXXFLAGS; mex brings Octave's own
%   mex.h.
%
%   Errors
%     noSources     "make_modules: cannot find the linkseg sources (a folder
%                   with host/gateway.h); pass that folder as the second
%                   argument"
%     noSources     "make_modules: <dir> holds no host/gateway.h"
%     noModules     "make_modules: <dir> holds no module list (modules.txt)"
%     badList       "make_modules: modules.txt lists <folder>/<module>, but
%                   there is no gateways/<folder>/<module>.cpp"
%     badArgument   "make_modules: OUTDIR must be a text" (likewise SRCDIR)
%     badArgument   "make_modules: HOST must be 'matlab' or 'octave'"
%     noOutdir      "make_modules: cannot create <dir>"
%     badPath       "make_modules: the <what> <path> holds <c>, which the
%                   shell that runs the compiler would read; use a path
%                   without $, `, ", \ and line feeds" (what: output
%                   folder, source folder, source file, toolbox file or
%                   temporary folder; checked before anything is made)
%     notWritable   "make_modules: cannot write into <dir>" (checked before
%                   anything is compiled)
%     buildFailed   "make_modules: building <file> failed: <reason>"
%                   (a module that does not reach OUTDIR: "cannot move
%                   <module>.mex into <dir>")
%   Identifiers are linkseg:make_modules:<reason>, the reason shown first.
%
%   Example:
%     outdir = tempname ();
%     built = make_modules (outdir);        % every module, into outdir
%     addpath (outdir);
%     total = zelLinkScore ([0 1; 1 0], 1, 2)   % 2
%     rmpath (outdir);
%     rmdir (outdir, 's');
%
%   See also mex, mkoctfile.

% SPDX-License-Identifier: BSD-3-Clause

function built = make_modules (outdir, srcdir, host)
  here = fileparts (mfilename ('fullpath'));
  if nargin < 1 || isempty (outdir)
    outdir = here;
  end
  require_text (outdir, 'OUTDIR');
  if nargin >= 2 && ~isempty (srcdir)
    require_text (srcdir, 'SRCDIR');
  end
  % mex runs the compiler, and Octave's movefile and copyfile run mv and cp,
  % through the shell, with the paths in double quotes: a path the shell would
  % read there is refused before anything is made.
  require_plain (outdir, 'output folder');
  if nargin < 2 || isempty (srcdir)
    srcdir = find_sources ({here, pwd});
    require_plain (srcdir, 'source folder');
  else
    require_plain (srcdir, 'source folder');
    if ~exist (fullfile (srcdir, 'host', 'gateway.h'), 'file')
      error ('linkseg:make_modules:noSources', 'make_modules: %s holds no host/gateway.h', srcdir);
    end
  end
  if nargin < 3 || isempty (host)
    octave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;
  elseif ischar (host) && any (strcmp (host, {'matlab', 'octave'}))
    octave = strcmp (host, 'octave');
  else
    error ('linkseg:make_modules:badArgument', 'make_modules: HOST must be ''matlab'' or ''octave''');
  end
  srcdir = absolute (srcdir);
  subsystems = listed_modules (srcdir);
  for s = 1:numel (subsystems)
    for f = [subsystems(s).gateways, subsystems(s).kernels]
      require_plain (fullfile (srcdir, subsystems(s).name, f{1}), 'source file');
    end
  end
  for sub = {'', 'private'}
    for f = files_ending (fullfile (srcdir, 'toolbox', sub{1}), '.m')
      require_plain (fullfile (srcdir, 'toolbox', sub{1}, f{1}), 'toolbox file');
    end
  end
  require_plain (tempdir (), 'temporary folder');
  if ~exist (outdir, 'dir') && ~mkdir (outdir)
    error ('linkseg:make_modules:noOutdir', 'make_modules: cannot create %s', outdir);
  end
  outdir = absolute (outdir);
  require_writable (outdir);

  objdir = tempname ();
  mkdir (objdir);
  cleanObjects = onCleanup (@() remove_folder (objdir));
  if octave
    % mkoctfile takes its compiler flags from the environment.
    oldFlags = getenv ('CXXFLAGS');
    setenv ('CXXFLAGS', strjoin (shared_flags (srcdir), ' '));
    restoreFlags = onCleanup (@() restore_flags (oldFlags));
    flags = {['-I' srcdir]};
  else
    flags = matlab_flags (srcdir, shared_flags (srcdir));
  end
  compile = @(source, sub) compile_object (octave, flags, source, fullfile (objdir, sub));

  fprintf ('make_modules: sources %s, modules into %s\n', srcdir, outdir);
  common = compile (fullfile (srcdir, 'host', 'gateway.cpp'), 'host');
  built = {};
  for s = 1:numel (subsystems)
    sub = subsystems(s);
    kernels = cell (1, numel (sub.kernels));
    for k = 1:numel (sub.kernels)
      kernels{k} = compile (fullfile (srcdir, sub.name, sub.kernels{k}), sub.name);
    end
    for g = 1:numel (sub.gateways)
      [~, name] = fileparts (sub.gateways{g});
      link_module (octave, flags, fullfile (srcdir, 'gateways', sub.name, sub.gateways{g}), ...
                   [kernels, {common}], outdir, name);
      built{end+1} = name; %#ok<AGROW>
    end
    fprintf ('  %-12s %s\n', [sub.name ':'], strjoin (cellfun (@strip_ext, sub.gateways, ...
                                                             'UniformOutput', false), ' '));
  end
  place_toolbox (srcdir, outdir);
  fprintf ('make_modules: built %d module%s (%s)\n', numel (built), repmat ('s', 1, numel (built) ~= 1), ...
           module_extension (octave));
  if nargout == 0
    clear built;
  end
end

% Everything a user needs beside the modules, as the CMake build places it:
% the help files, the host-side functions, their private helpers (option
% parser, progress line), functionSignatures.json, and the generated
% Contents.m, linkseg.m (so that help linkseg and ver work) and
% linkseg_version.m. In the toolbox folder itself only the generated files
% are written.
function place_toolbox (srcdir, outdir)
  toolbox = fullfile (srcdir, 'toolbox');
  if ~exist (toolbox, 'dir')
    return;
  end
  if ~strcmp (absolute (toolbox), outdir)
    generated = {'Contents.m', 'linkseg.m', 'linkseg_version.m'};
    files = dir (fullfile (toolbox, '*.m'));
    files = [{files.name}, {'functionSignatures.json'}];
    for k = 1:numel (files)
      if ~any (strcmp (generated, files{k})) && exist (fullfile (toolbox, files{k}), 'file')
        copy_into (fullfile (toolbox, files{k}), outdir);
      end
    end
    helpers = dir (fullfile (toolbox, 'private', '*.m'));
    if ~isempty (helpers) && ~exist (fullfile (outdir, 'private'), 'dir')
      mkdir (fullfile (outdir, 'private'));
    end
    for k = 1:numel (helpers)
      copy_into (fullfile (toolbox, 'private', helpers(k).name), fullfile (outdir, 'private'));
    end
  end
  scripts = fullfile (srcdir, 'scripts');
  if exist (fullfile (scripts, 'make_contents.m'), 'file')
    addpath (scripts);
    cleanup = onCleanup (@() rmpath (scripts));
    make_contents (outdir, srcdir);
  end
end

function copy_into (file, folder)
  [done, message] = copyfile (file, folder, 'f');
  if ~done
    error ('linkseg:make_modules:notWritable', 'make_modules: cannot write into %s%s', folder, reason (message));
  end
end

% The names of the files in folder that end in ext, as the folder lists them
% (dir's pattern would drop a name with a backslash without a word).
function names = files_ending (folder, ext)
  names = {};
  if exist (folder, 'dir')
    names = readdir_names (folder);
    names = names(~cellfun ('isempty', regexp (names, ['\' ext '$'], 'once')));
    names = names(cellfun (@(n) ~exist (fullfile (folder, n), 'dir'), names));
  end
  names = reshape (names, 1, []);
end

function names = readdir_names (folder)
  if exist ('readdir', 'builtin')
    names = readdir (folder)';
  else
    d = dir (folder);
    names = {d.name};
  end
end

% ": <message>" for a message a failed call gave, nothing for none.
function s = reason (message)
  s = '';
  if ~isempty (message)
    s = [': ' message];
  end
end

% Characters a shell reads inside double quotes ($ ` " \), and line feeds,
% which end the command; on Windows \ is the separator and stays.
function require_plain (path, what)
  bad = ['$`"' sprintf('\n\r')];
  if filesep () ~= '\'
    bad = [bad '\'];
  end
  hit = path(ismember (path, bad));
  if ~isempty (hit)
    shown = hit(1);
    if any (shown == sprintf ('\n\r'))
      shown = 'a line feed';
    end
    error ('linkseg:make_modules:badPath', ...
           ['make_modules: the %s %s holds %s, which the shell that runs the compiler would read; ' ...
            'use a path without $, `, ", \\ and line feeds'], what, path, shown);
  end
end

% Refused before anything is compiled: a folder that takes no file.
function require_writable (outdir)
  probe = [tempname(outdir) '.tmp'];
  fid = fopen (probe, 'w');
  if fid < 0
    error ('linkseg:make_modules:notWritable', 'make_modules: cannot write into %s', outdir);
  end
  fclose (fid);
  delete (probe);
end

function require_text (x, what)
  if ~(ischar (x) && (isempty (x) || size (x, 1) == 1))
    error ('linkseg:make_modules:badArgument', 'make_modules: %s must be a text', what);
  end
end

% The first folder at or above one of the starting points that holds
% host/gateway.h.
function srcdir = find_sources (starts)
  for i = 1:numel (starts)
    d = absolute (starts{i});
    while true
      if exist (fullfile (d, 'host', 'gateway.h'), 'file')
        srcdir = d;
        return;
      end
      up = fileparts (d);
      if isempty (up) || strcmp (up, d)
        break;
      end
      d = up;
    end
  end
  error ('linkseg:make_modules:noSources', ...
         'make_modules: cannot find the linkseg sources (a folder with host/gateway.h); pass that folder as the second argument');
end

function d = absolute (d)
  if ~is_absolute (d)
    d = fullfile (pwd, d);
  end
  % Drop "." and ".." parts and trailing separators.
  old = pwd;
  if exist (d, 'dir')
    cd (d);
    d = pwd;
    cd (old);
  end
end

function yes = is_absolute (d)
  yes = ~isempty (d) && (d(1) == '/' || d(1) == '\' || (numel (d) > 1 && d(2) == ':'));
end

% The modules of SRCDIR/modules.txt by folder, in the order of the list: each
% folder's gateways (in gateways/<folder>/) and its kernels (the .cpp files of
% <folder>/).
function subsystems = listed_modules (srcdir)
  subsystems = struct ('name', {}, 'gateways', {}, 'kernels', {});
  list = fullfile (srcdir, 'modules.txt');
  lines = {};
  if exist (list, 'file')
    lines = regexp (regexprep (fileread (list), '#[^\n]*', ''), '[^\r\n]+', 'match');
  end
  folders = {};
  gateways = {};
  for i = 1:numel (lines)
    words = regexp (lines{i}, '\S+', 'match');
    if isempty (words)
      continue;
    end
    parts = regexp (words{1}, '^(\w+)/(\w+)$', 'tokens', 'once');
    if isempty (parts) || ~exist (fullfile (srcdir, 'gateways', parts{1}, [parts{2} '.cpp']), 'file')
      error ('linkseg:make_modules:badList', ...
             'make_modules: modules.txt lists %s, but there is no gateways/%s.cpp', words{1}, words{1});
    end
    at = find (strcmp (folders, parts{1}));
    if isempty (at)
      folders{end+1} = parts{1}; %#ok<AGROW>
      gateways{end+1} = {}; %#ok<AGROW>
      at = numel (folders);
    end
    gateways{at}{end+1} = [parts{2} '.cpp'];
  end
  if isempty (folders)
    error ('linkseg:make_modules:noModules', 'make_modules: %s holds no module list (modules.txt)', srcdir);
  end
  for f = 1:numel (folders)
    files = sort (files_ending (fullfile (srcdir, folders{f}), '.cpp'));
    subsystems(end+1) = struct ('name', folders{f}, 'gateways', {gateways{f}}, ...
                                'kernels', {files}); %#ok<AGROW>
  end
end

% The compile flags of SRCDIR/flags.txt, its one line that is no comment.
function flags = shared_flags (srcdir)
  text = regexprep (fileread (fullfile (srcdir, 'flags.txt')), '#[^\n]*', '');
  flags = regexp (text, '\S+', 'match');
end

% MATLAB's mex takes the optimisation apart (CXXOPTIMFLAGS) from the other
% flags; Microsoft's compiler takes only the standard, in its own spelling.
function flags = matlab_flags (srcdir, shared)
  flags = {'-R2017b', ['-I' srcdir]};
  optimise = strncmp (shared, '-O', 2);
  standard = regexp (strjoin (shared, ' '), '-std=(\S+)', 'tokens', 'once');
  compiler = '';
  try
    cc = mex.getCompilerConfigurations ('C++', 'Selected');
    if ~isempty (cc)
      compiler = cc(1).ShortName;
    end
  catch
  end
  if ~isempty (strfind (upper (compiler), 'MSVC'))
    flags{end+1} = ['COMPFLAGS=$COMPFLAGS /std:' standard{1}];
  else
    flags{end+1} = strjoin ([{'CXXFLAGS=$CXXFLAGS'}, shared(~optimise)], ' ');
    flags{end+1} = strjoin ([{'CXXOPTIMFLAGS='}, shared(optimise)], '');
    if isunix () && ~ismac ()
      flags{end+1} = 'LDFLAGS=$LDFLAGS -static-libstdc++';
    end
  end
end

% One object file in objdir (made when missing); returns its path.
function obj = compile_object (octave, flags, source, objdir)
  if ~exist (objdir, 'dir')
    mkdir (objdir);
  end
  [~, base] = fileparts (source);
  try
    if octave
      obj = fullfile (objdir, [base '.o']);
      mex (flags{:}, '-c', source, '-o', obj);
    else
      mex (flags{:}, '-silent', '-c', source, '-outdir', objdir);
      found = dir (fullfile (objdir, [base '.o*']));
      obj = fullfile (objdir, found(1).name);
    end
  catch err
    error ('linkseg:make_modules:buildFailed', 'make_modules: building %s failed%s', source, reason (err.message));
  end
end

function link_module (octave, flags, gateway, objects, outdir, name)
  try
    if octave
      % mkoctfile hands the output name to the linker unquoted, so a folder
      % with a space in its name would split it: link under a plain name in
      % the objects' folder, then move the module into place.
      objdir = fileparts (objects{end});
      here = pwd ();
      back = onCleanup (@() cd (here));
      cd (objdir);
      mex (flags{:}, gateway, objects{:}, '-o', [name '.mex']);
      clear back;
      [moved, message] = movefile (fullfile (objdir, [name '.mex']), fullfile (outdir, [name '.mex']), 'f');
      if ~moved
        error ('linkseg:make_modules:buildFailed', 'cannot move %s.mex into %s%s', name, outdir, reason (message));
      end
    else
      mex (flags{:}, '-silent', gateway, objects{:}, '-outdir', outdir, '-output', name);
    end
  catch err
    error ('linkseg:make_modules:buildFailed', 'make_modules: building %s failed%s', gateway, reason (err.message));
  end
end

% An empty CXXFLAGS would give mkoctfile no flags at all: unset it instead,
% so that mkoctfile's own defaults apply again.
function restore_flags (old)
  if isempty (old)
    unsetenv ('CXXFLAGS');
  else
    setenv ('CXXFLAGS', old);
  end
end

% The extension of the files mex writes: MATLAB's mex asks mexext, Octave's
% writes .mex files.
function ext = module_extension (octave)
  if octave
    ext = 'mex';
  else
    ext = mexext ();
  end
end

function s = strip_ext (file)
  [~, s] = fileparts (file);
end

function remove_folder (d)
  if exist (d, 'dir')
    confirm = confirm_recursive_rmdir_off ();
    rmdir (d, 's');
    confirm_recursive_rmdir_restore (confirm);
  end
end

% Octave asks before a recursive rmdir when confirm_recursive_rmdir is on.
function old = confirm_recursive_rmdir_off ()
  old = [];
  if exist ('confirm_recursive_rmdir', 'builtin') || exist ('confirm_recursive_rmdir')
    old = confirm_recursive_rmdir (false);
  end
end

function confirm_recursive_rmdir_restore (old)
  if ~isempty (old)
    confirm_recursive_rmdir (old);
  end
end

%!test
%! outdir = tempname ();
%! built = make_modules (outdir);        % every module, into outdir
%! assert (iscellstr (built) && any (strcmp (built, 'zelLinkScore')));   % every module, into outdir
%! addpath (outdir);
%! total = zelLinkScore ([0 1; 1 0], 1, 2);   % 2
%! assert (total, 2);   % 2
%! assert (strcmp (fileparts (which ('zelLinkScore')), outdir));
%! rmpath (outdir);
%! confirm_recursive_rmdir (false, 'local');
%! rmdir (outdir, 's');
%! assert (~ exist (outdir, 'dir'));
%!error <make_modules: OUTDIR must be a text> make_modules (5)
