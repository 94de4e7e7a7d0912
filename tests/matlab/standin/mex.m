% MEX  Stand-in for MATLAB's mex command on Linux, for tests that run from Octave.
%   Takes the arguments the way MATLAB's documented mex does -- -R2017b or
%   -R2018a, -I<dir>, -D<name>, -c, -outdir <dir>, -output <name>, -silent,
%   NAME=value (with $NAME the value so far) and source or object files --
%   and builds against the stand-in MATLAB tree named by LINKSEG_MATLAB_STANDIN
%   (its extern/include, its version source and export map, its libmx and
%   libmex) with g++. Every call's arguments are kept in the global
%   LINKSEG_STANDIN_MEX_CALLS. The default flags are ours, not MATLAB's.

% SPDX-License-Identifier: BSD-3-Clause

function mex (varargin)
  global LINKSEG_STANDIN_MEX_CALLS
  if nargin == 0
    error ('mex:standin', 'stand-in mex: nothing to build');
  end
  LINKSEG_STANDIN_MEX_CALLS{end+1} = varargin;
  root = getenv ('LINKSEG_MATLAB_STANDIN');
  if isempty (root)
    error ('mex:standin', 'stand-in mex: LINKSEG_MATLAB_STANDIN is not set');
  end
  vars = struct ('CXX', 'g++', 'CXXFLAGS', '-fPIC -pthread', 'CXXOPTIMFLAGS', '-O2', ...
                 'LDFLAGS', ['-pthread -shared -Wl,--as-needed -Wl,--version-script,' ...
                             fullfile(root, 'extern', 'lib', 'glnxa64', 'c_exportsmexfileversion.map')]);
  release = 'R2017b';   % MATLAB's documented default
  defines = {'-DMATLAB_MEX_FILE'};
  includes = {['-I' fullfile(root, 'extern', 'include')]};
  compileOnly = false;
  outdir = pwd;
  output = '';
  sources = {};
  objects = {};
  k = 1;
  while k <= numel (varargin)
    a = varargin{k};
    if any (strcmp (a, {'-R2017b', '-R2018a'}))
      release = a(2:end);
    elseif strncmp (a, '-I', 2) || strncmp (a, '-D', 2)
      if a(2) == 'I', includes{end+1} = a; else, defines{end+1} = a; end
    elseif strcmp (a, '-c')
      compileOnly = true;
    elseif any (strcmp (a, {'-outdir', '-output'})) && k < numel (varargin)
      k = k + 1;
      if strcmp (a, '-outdir'), outdir = varargin{k}; else, output = varargin{k}; end
    elseif any (strcmp (a, {'-silent', '-v'}))
    elseif ~isempty (regexp (a, '^[A-Z]+=', 'once'))
      at = find (a == '=', 1);
      name = a(1:at-1);
      old = '';
      if isfield (vars, name), old = vars.(name); end
      vars.(name) = strrep (a(at+1:end), ['$' name], old);
    elseif a(1) == '-'
      error ('mex:standin', 'stand-in mex: unknown option %s', a);
    elseif ~isempty (regexp (a, '\.(c|cpp|cxx|cc)$', 'once'))
      sources{end+1} = a;
    else
      objects{end+1} = a;
    end
    k = k + 1;
  end
  defines{end+1} = ['-DMATLAB_DEFAULT_RELEASE=' release];
  cflags = strjoin ([{vars.CXXFLAGS, vars.CXXOPTIMFLAGS}, defines, includes], ' ');
  if ~compileOnly
    % The API version source, as MATLAB's mex adds it to every module.
    sources{end+1} = fullfile (root, 'extern', 'version', 'cpp_mexapi_version.cpp');
  end
  made = cell (1, numel (sources));
  for s = 1:numel (sources)
    [~, base] = fileparts (sources{s});
    if compileOnly
      made{s} = fullfile (outdir, [base '.o']);
    else
      made{s} = [tempname() '.o'];
    end
    run (sprintf ('%s -c %s "%s" -o "%s"', vars.CXX, cflags, sources{s}, made{s}));
  end
  if compileOnly
    return;
  end
  if isempty (output)
    [~, output] = fileparts (sources{1});
  end
  target = fullfile (outdir, [output '.mexa64']);
  files = sprintf (' "%s"', made{:}, objects{:});
  libs = fullfile (root, 'bin', 'glnxa64');
  run (sprintf ('%s %s%s -L"%s" -lmx -lmex -o "%s"', vars.CXX, vars.LDFLAGS, files, libs, target));
  for s = 1:numel (made)
    delete (made{s});
  end
end

function run (command)
  [status, text] = system ([command ' 2>&1']);
  if status ~= 0
    error ('mex:standin', 'stand-in mex: %s\n%s', command, text);
  end
end
