%LINKSEG_THREADS  How many threads the compiled modules may use.
%
%   N = linkseg_threads() returns the number of threads a module call may
%   use now. OLD = linkseg_threads(N) sets it to the whole number N >= 1 and
%   returns the number before. OLD = linkseg_threads('default') returns to
%   the default. linkseg_threads(1) runs every module on the calling thread
%   alone, as every module ran before threads came.
%
%   The number is kept in the environment variable LINKSEG_THREADS, which
%   the modules read at every call: setting it in the shell before Octave or
%   MATLAB starts works as well (export LINKSEG_THREADS=4), and so does
%   setenv. Without it (or when it holds anything but a whole number >= 1)
%   the modules use the processors this process may run on: its affinity
%   mask (taskset, cpusets) bounded by its cgroup's CPU quota (cpu.max, as
%   containers set it), rounded up. At most 256 threads are started.
%
%   The threads only ever change the time, never a result: every module
%   gives the same bits for every number of threads (each output element is
%   computed in the order its help documents, by one thread). Calls too
%   small to gain from threads stay on the calling thread. Only the calling
%   thread talks to Octave or MATLAB, so Ctrl-C stops a call as before.
%   The modules that use threads: linkseg_knn (and so linkseg_cluster's
%   neighbour search), edgecrossweight, and zelSeedGridNear on a full graph.
%
%   MATLAB's maxNumCompThreads does not reach the modules by itself: to
%   hold them to it, call linkseg_threads(maxNumCompThreads).
%
%   Errors
%     badCount  "linkseg_threads: N must be a whole number of at least 1, or 'default'"
%   Identifiers are linkseg:linkseg_threads:<reason>.
%
%   Example:
%     old = linkseg_threads(2);   % two threads from now on
%     linkseg_threads(old);       % as before
%
%   See also linkseg_knn, linkseg_cluster.

% SPDX-License-Identifier: BSD-3-Clause
function old = linkseg_threads (n)
  old = current_count ();
  if nargin < 1
    return;
  end
  if ischar (n) && strcmpi (n, 'default')
    setenv ('LINKSEG_THREADS', '');
    return;
  end
  if ~(isnumeric (n) || islogical (n)) || ~isscalar (n) || ~isreal (n) || ~(n >= 1) || n ~= fix (n) || isinf (n)
    error ('linkseg:linkseg_threads:badCount', ...
           'linkseg_threads: N must be a whole number of at least 1, or ''default''');
  end
  setenv ('LINKSEG_THREADS', sprintf ('%d', min (double (n), 256)));
end

% What the modules take: LINKSEG_THREADS when it is a whole number >= 1,
% else the processors this process may run on.
function n = current_count ()
  v = getenv ('LINKSEG_THREADS');
  if ~isempty (v) && all (v >= '0' & v <= '9')
    n = str2double (v);
    if n >= 1
      n = min (n, 256);
      return;
    end
  end
  n = available ();
end

function n = available ()
  if exist ('OCTAVE_VERSION', 'builtin')
    n = nproc ();                % the affinity mask
  else
    n = feature ('numcores');   %#ok<*FNCOLND>
  end
  % The cgroup's quota: "<quota> <period>" or "max <period>".
  f = fopen ('/sys/fs/cgroup/cpu.max', 'r');
  if f >= 0
    q = fscanf (f, '%s', 1);
    p = fscanf (f, '%f', 1);
    fclose (f);
    quota = str2double (q);
    if ~isempty (p) && p > 0 && quota > 0
      n = min (n, max (1, ceil (quota / p - 1e-6)));
    end
  end
  n = max (1, min (n, 256));
end

%!test
%! old = linkseg_threads(2);   % two threads from now on
%! assert (linkseg_threads (), 2);
%! linkseg_threads(old);       % as before
%! assert (linkseg_threads (), old);
%!test
%! old = linkseg_threads (3);
%! assert (linkseg_threads (), 3);
%! assert (getenv ('LINKSEG_THREADS'), '3');
%! assert (linkseg_threads ('default'), 3);
%! d = linkseg_threads ();
%! assert (d >= 1 && d <= nproc ());
%! assert (linkseg_threads (old), d);
%!test
%! % an environment variable the modules do not take counts as the default
%! old = linkseg_threads ('default');
%! d = linkseg_threads ();
%! setenv ('LINKSEG_THREADS', 'many');
%! assert (linkseg_threads (), d);
%! linkseg_threads (old);
%!error id=linkseg:linkseg_threads:badCount linkseg_threads (0)
%!error id=linkseg:linkseg_threads:badCount linkseg_threads (1.5)
%!error id=linkseg:linkseg_threads:badCount linkseg_threads ([1 2])
%!error id=linkseg:linkseg_threads:badCount linkseg_threads (2i)
%!error id=linkseg:linkseg_threads:badCount linkseg_threads ('many')
