% SPDX-License-Identifier: BSD-3-Clause
% The order of toolbox/ and the modules' folder on the path does not matter:
% with toolbox/ first, every module answers its valid call (the table of
% tests/support/valid_calls.cpp) through its help file exactly as it does
% directly, with the warning that the modules' folder was moved to the front;
% from then on the module answers directly. Without any compiled module on
% the path the help file says what to do.
root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
toolbox = fullfile (root, 'toolbox');
built = fileparts (which ('zelLinkScore'));
assert (exist ('zelLinkScore') == 3 && ! strcmp (built, toolbox), 'the built modules must be on the path');
function [msg, id] = refusal_of (name)
  % The message and identifier of a call without inputs ('' when it returns).
  msg = ''; id = '';
  try
    feval (name);
  catch err
    msg = err.message; id = err.identifier;
  end
end
calls = valid_calls ();
[modules, first] = unique (calls(:, 1), 'first');
% Each module has its help file and its compiled module, so a failure below is
% that module's own and never a missing file of another (a new module named
% in the table before its help file is written is named here).
for k = 1:numel (modules)
  name = modules{k};
  assert (exist (fullfile (toolbox, [name '.m']), 'file') == 2, '%s: no help file %s', ...
          name, fullfile (toolbox, [name '.m']));
  assert (exist (fullfile (built, [name '.' mexext()]), 'file') == 3, '%s: not built in %s', name, built);
end
saved = path ();
unwind_protect
  warning ('off', 'backtrace', 'local');
  for k = 1:numel (modules)
    name = modules{k};
    args = calls{first(k), 2};
    nout = calls{first(k), 3};
    want = cell (1, nout);
    [want{:}] = feval (name, args{:});
    [refusal, refusalId] = refusal_of (name);
    addpath (toolbox);                       % toolbox/ first, the modules behind it
    clear (name);
    assert (strcmp (which (name), fullfile (toolbox, [name '.m'])), '%s: the help file does not come first (%s answers)', ...
            name, which (name));
    lastwarn ('');
    got = cell (1, nout);
    [got{:}] = feval (name, args{:});
    [msg, id] = lastwarn ();
    assert (strcmp (id, ['linkseg:' name ':pathReordered']), '%s: warning %s "%s"', name, id, msg);
    assert (! isempty (strfind (msg, built)), '%s: the warning does not name %s: %s', name, built, msg);
    for o = 1:nout
      expect_same (got{o}, want{o}, sprintf ('%s output %d through its help file', name, o));
    end
    assert (strcmp (which (name), fullfile (built, [name '.mex'])), '%s: the module does not come first now (%s answers)', ...
            name, which (name));
    % A call that the module refuses, through the help file again.
    addpath (toolbox);
    clear (name);
    [msg, id] = refusal_of (name);
    assert (strcmp (msg, refusal) && strcmp (id, refusalId), '%s: refused with %s "%s", directly %s "%s"', ...
            name, id, msg, refusalId, refusal);
    path (saved);
  end
  % No module anywhere: the help file says what to do.
  rmpath (built);
  addpath (toolbox);
  clear zelLinkScore;
  expect_error (@() zelLinkScore ([0 1; 1 0], 1, 2), ...
                ['zelLinkScore: the compiled module is not on the path, only its help file ' ...
                 fullfile(toolbox, 'zelLinkScore.m') ': build the modules (make, or make_modules) and add their folder to the path'], ...
                'linkseg:zelLinkScore:notBuilt');
unwind_protect_cleanup
  path (saved);
  clear zelLinkScore;
end_unwind_protect
