function test_complex_leak ()
  % Octave keeps a little memory for good when a complex argument is asked for its
  % shape before its data. 20,000 calls of every module that takes a complex
  % argument must grow the process by less than 1 MB. The calls come from the
  % valid-call table (valid_calls.m): for each module, the first of its valid
  % calls that it answers quietly with every double argument (and every double
  % member of a cell argument) made complex, or else with the first argument
  % alone made complex; a module that answers none takes no complex argument.

  % SPDX-License-Identifier: BSD-3-Clause
  table = valid_calls ();
  names = unique (table(:, 1));
  calls = {};
  taken = {};
  for c = 1:numel (names)
    f = quiet_complex_call (names{c}, table(strcmp (table(:, 1), names{c}), 2));
    if (! isempty (f))
      calls{end+1} = f;
      taken{end+1} = names{c};
    end
  end
  assert (numel (calls) >= 16, 'only %d modules take a complex argument', numel (calls));
  printf ('complex arguments: %s\n', strjoin (taken, ' '));
  for c = 1:numel (calls)
    f = calls{c};
    for k = 1:500
      r = f ();   % warm up: the host's own caches settle
    end
    before = resident_kb ();
    for k = 1:20000
      r = f ();
    end
    grown = resident_kb () - before;
    if (grown >= 1024)
      error ('test_complex_leak:grown', '%s: 20000 calls grew the process by %d kB', taken{c}, grown);
    end
  end
end

function f = quiet_complex_call (name, arglists)
  % A call of name with complex arguments that it answers without a word; [] if none.
  f = [];
  for k = 1:numel (arglists)
    args = arglists{k};
    all = cellfun (@complex_of, args, 'UniformOutput', false);
    firstOnly = [{complex_of(args{1})}, args(2:end)];
    for tried = {all, firstOnly}
      g = @() feval (name, tried{1}{:});
      try
        printed = evalc ('r = g ();');
      catch
        continue;
      end
      if (isempty (printed))
        f = g;
        return;
      end
    end
  end
end

function a = complex_of (a)
  if (iscell (a))
    a = cellfun (@complex_of, a, 'UniformOutput', false);
  elseif (isa (a, 'double') && issparse (a))
    a = a + 1i * spones (a);
  elseif (isa (a, 'double'))
    a = complex (a, ones (size (a)));
  end
end

function kb = resident_kb ()
  t = fileread ('/proc/self/status');
  m = regexp (t, 'VmRSS:\s*(\d+)', 'tokens', 'once');
  kb = str2double (m{1});
end
