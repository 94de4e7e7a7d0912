%LINKSEG_MODULE_CALL  Call a compiled module that its help file shadows.
%
%   [OUT1, ...] = linkseg_module_call(NAME, NOUT, ARGS...) is what the help
%   file toolbox/NAME.m runs when it comes before the compiled module NAME
%   on the path (the modules' folder beside it always answers first). It
%   finds the module in a folder of the path, moves that folder to the
%   front (warning linkseg:NAME:pathReordered, once for that folder, since
%   from then on the module answers directly) and returns the module's NOUT
%   outputs for ARGS.
%
%   Errors
%     notBuilt  "NAME: the compiled module is not on the path, only its help
%               file <file>: build the modules (make, or make_modules) and
%               add their folder to the path"
%     notBuilt  "NAME: the help file <file> still comes first (the current
%               folder comes before the path): cd to another folder, or add
%               <folder> to the path"

% SPDX-License-Identifier: BSD-3-Clause
function varargout = linkseg_module_call (name, nout, varargin)
  helpFile = fullfile (fileparts (fileparts (mfilename ('fullpath'))), [name '.m']);
  module = [name '.' mexext()];
  dirs = regexp (path (), ['[^' pathsep ']+'], 'match');
  found = '';
  for k = 1:numel (dirs)
    if exist (fullfile (dirs{k}, module), 'file')
      found = dirs{k};
      break;
    end
  end
  id = sprintf ('linkseg:%s:notBuilt', name);
  if isempty (found)
    error (id, ['%s: the compiled module is not on the path, only its help file %s: ' ...
                'build the modules (make, or make_modules) and add their folder to the path'], name, helpFile);
  end
  addpath (found);
  if ~strcmp (which (name), fullfile (found, module))
    error (id, ['%s: the help file %s still comes first (the current folder comes before ' ...
                'the path): cd to another folder, or add %s to the path'], name, helpFile, found);
  end
  warning (sprintf ('linkseg:%s:pathReordered', name), ...
           '%s: its help file %s came before the compiled module on the path; %s is now first', ...
           name, helpFile, found);
  [varargout{1:nout}] = feval (name, varargin{:});
end
