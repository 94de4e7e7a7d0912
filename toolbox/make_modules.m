%MAKE_MODULES  Build every linkseg module with mex, from MATLAB or Octave.
%
%   make_modules builds every module into the folder that holds
%   make_modules.m, beside the help files, and reports what it built.
%
%   make_modules(OUTDIR) builds into OUTDIR (created when missing).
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
%   Output
%     BUILT   1-by-M cell array of char, the modules built, by folder.
%
%   Nothing is listed by hand: in every folder of SRCDIR beside host/, a .cpp
%   file that defines mexFunction is the gateway of the module it is named
%   after, and the folder's other .cpp files are its kernels (compiled once
%   and linked into each of the folder's modules). Sources that the folder's
%   CMakeLists.txt compiles with options of their own are instruction-set
%   variants, left out: the kernels then run their portable code, which gives
%   the same results. host/gateway.cpp goes into every module. The only
%   include path is SRCDIR.
%
%   Flags: C++17, -O2 and -ffp-contract=off (no fused multiply-add: the
%   order of every sum is part of the results). In MATLAB, -R2017b (the
%   separate-complex interface, with 64-bit indices) and, on Linux,
%   libstdc++ and libgcc linked statically, since MATLAB ships an older
%   libstdc++; with Microsoft's compiler /std:c++17. In Octave, mex
%   (mkoctfile --mex) with these flags in CXXFLAGS; mex brings Octave's own
%   mex.h.
%
%   Errors
%     noSources     "make_modules: cannot find the linkseg sources (a folder
%                   with host/gateway.h); pass that folder as the second
%                   argument"
%     noSources     "make_modules: <dir> holds no host/gateway.h"
%     noModules     "make_modules: <dir> holds no module gateways"
%     badArgument   "make_modules: OUTDIR must be a text" (likewise SRCDIR)
%     noOutdir      "make_modules: cannot create <dir>"
%     buildFailed   "make_modules: building <file> failed: <reason>"
%   Identifiers are linkseg:make_modules:<reason>, the reason shown first.
%
%   Example:
%     outdir = tempname ();
%     built = make_modules (outdir);        % every module, into outdir
%     addpath (outdir);
%     total = zelLinkScore ([0 1; 1 0], 1, 2)   % 2
%     rmpath (outdir);
%     delete (fullfile (outdir, '*')); rmdir (outdir);   % asks nothing
%
%   See also mex, mkoctfile.
function built = make_modules (outdir, srcdir)
  here = fileparts (mfilename ('fullpath'));
  if nargin < 1 || isempty (outdir)
    outdir = here;
  end
  require_text (outdir, 'OUTDIR');
  if nargin < 2 || isempty (srcdir)
    srcdir = find_sources ({here, pwd});
  else
    require_text (srcdir, 'SRCDIR');
    if ~exist (fullfile (srcdir, 'host', 'gateway.h'), 'file')
      error ('linkseg:make_modules:noSources', 'make_modules: %s holds no host/gateway.h', srcdir);
    end
  end
  srcdir = absolute (srcdir);
  subsystems = find_subsystems (srcdir);
  if isempty (subsystems)
    error ('linkseg:make_modules:noModules', 'make_modules: %s holds no module gateways', srcdir);
  end
  if ~exist (outdir, 'dir') && ~mkdir (outdir)
    error ('linkseg:make_modules:noOutdir', 'make_modules: cannot create %s', outdir);
  end
  outdir = absolute (outdir);

  octave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;
  objdir = tempname ();
  mkdir (objdir);
  cleanObjects = onCleanup (@() remove_folder (objdir));
  if octave
    % mkoctfile takes its compiler flags from the environment.
    oldFlags = getenv ('CXXFLAGS');
    setenv ('CXXFLAGS', '-O2 -std=c++17 -ffp-contract=off');
    restoreFlags = onCleanup (@() restore_flags (oldFlags));
    flags = {['-I' srcdir]};
  else
    flags = matlab_flags (srcdir);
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
      link_module (octave, flags, fullfile (srcdir, sub.name, sub.gateways{g}), ...
                   [kernels, {common}], outdir, name);
      built{end+1} = name; %#ok<AGROW>
    end
    fprintf ('  %-12s %s\n', [sub.name ':'], strjoin (cellfun (@strip_ext, sub.gateways, ...
                                                             'UniformOutput', false), ' '));
  end
  fprintf ('make_modules: built %d modules (%s)\n', numel (built), mexext ());
  if nargout == 0
    clear built;
  end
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

% Every folder beside host/ with at least one gateway: its gateways (sorted)
% and its kernels (the other .cpp files, less the instruction-set variants).
function subsystems = find_subsystems (srcdir)
  subsystems = struct ('name', {}, 'gateways', {}, 'kernels', {});
  entries = dir (srcdir);
  names = sort ({entries([entries.isdir]).name});
  for i = 1:numel (names)
    name = names{i};
    if name(1) == '.' || strcmp (name, 'host')
      continue;
    end
    files = dir (fullfile (srcdir, name, '*.cpp'));
    files = sort ({files.name});
    if isempty (files)
      continue;
    end
    variants = own_option_sources (fullfile (srcdir, name, 'CMakeLists.txt'));
    gateways = {};
    kernels = {};
    for f = 1:numel (files)
      text = fileread (fullfile (srcdir, name, files{f}));
      if ~isempty (regexp (text, '^\s*(extern\s+"C"\s+)?void\s+mexFunction\s*\(', 'once', 'lineanchors'))
        gateways{end+1} = files{f}; %#ok<AGROW>
      elseif ~any (strcmp (files{f}, variants))
        kernels{end+1} = files{f}; %#ok<AGROW>
      end
    end
    if ~isempty (gateways)
      subsystems(end+1) = struct ('name', name, 'gateways', {gateways}, 'kernels', {kernels}); %#ok<AGROW>
    end
  end
end

% Sources that a CMakeLists.txt gives compile options of their own
% (set_source_files_properties(<files> PROPERTIES COMPILE_OPTIONS ...)).
function files = own_option_sources (cmakelists)
  files = {};
  if ~exist (cmakelists, 'file')
    return;
  end
  text = fileread (cmakelists);
  calls = regexp (text, 'set_source_files_properties\s*\(([^)]*)\)', 'tokens');
  for c = 1:numel (calls)
    args = calls{c}{1};
    at = regexp (args, '\<PROPERTIES\>', 'once');
    if isempty (at) || isempty (regexp (args(at:end), '\<COMPILE_OPTIONS\>', 'once'))
      continue;
    end
    words = regexp (args(1:at-1), '[^\s"]+', 'match');
    for w = 1:numel (words)
      [~, base, ext] = fileparts (words{w});
      files{end+1} = [base ext]; %#ok<AGROW>
    end
  end
end

function flags = matlab_flags (srcdir)
  flags = {'-R2017b', ['-I' srcdir]};
  compiler = '';
  try
    cc = mex.getCompilerConfigurations ('C++', 'Selected');
    if ~isempty (cc)
      compiler = cc(1).ShortName;
    end
  catch
  end
  if ~isempty (strfind (upper (compiler), 'MSVC'))
    flags{end+1} = 'COMPFLAGS=$COMPFLAGS /std:c++17';
  else
    flags{end+1} = 'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off';
    flags{end+1} = 'CXXOPTIMFLAGS=-O2';
    if isunix () && ~ismac ()
      flags{end+1} = 'LDFLAGS=$LDFLAGS -static-libstdc++ -static-libgcc';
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
    error ('linkseg:make_modules:buildFailed', 'make_modules: building %s failed: %s', source, err.message);
  end
end

function link_module (octave, flags, gateway, objects, outdir, name)
  try
    if octave
      mex (flags{:}, gateway, objects{:}, '-o', fullfile (outdir, [name '.' mexext()]));
    else
      mex (flags{:}, '-silent', gateway, objects{:}, '-outdir', outdir, '-output', name);
    end
  catch err
    error ('linkseg:make_modules:buildFailed', 'make_modules: building %s failed: %s', gateway, err.message);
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
%! delete (fullfile (outdir, '*')); rmdir (outdir);   % asks nothing
%! assert (~ exist (outdir, 'dir'));
%!error <make_modules: OUTDIR must be a text> make_modules (5)
