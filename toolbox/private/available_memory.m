% BYTES = available_memory() is the memory, in bytes, that this process can
% still take: the smaller of what the system has available (MemAvailable of
% /proc/meminfo) and what the address-space limit leaves (the soft limit
% "Max address space" of /proc/self/limits, as ulimit -v sets it, less the
% address space the process already holds, VmSize of /proc/self/status).
% Where /proc cannot be read, MATLAB's memory() is asked
% (MemAvailableAllArrays, on Windows); Inf where nothing says.
% SPDX-License-Identifier: BSD-3-Clause
function bytes = available_memory ()
  bytes = Inf;
  text = read_text ('/proc/meminfo');
  kb = regexp (text, 'MemAvailable:\s*(\d+)\s*kB', 'tokens', 'once');
  if ~isempty (kb)
    bytes = str2double (kb{1}) * 1024;
  end
  limit = regexp (read_text ('/proc/self/limits'), 'Max address space\s+(\d+)', 'tokens', 'once');
  if ~isempty (limit)                         % a number: "unlimited" does not match
    held = regexp (read_text ('/proc/self/status'), 'VmSize:\s*(\d+)\s*kB', 'tokens', 'once');
    used = 0;
    if ~isempty (held)
      used = str2double (held{1}) * 1024;
    end
    bytes = min (bytes, max (0, str2double (limit{1}) - used));
  end
  if isinf (bytes) && isempty (text) && exist ('memory', 'builtin') + exist ('memory', 'file') > 0
    try
      user = memory ();
      bytes = double (user.MemAvailableAllArrays);
    catch
    end
  end
end

function text = read_text (file)
  text = '';
  fid = fopen (file, 'r');
  if fid >= 0
    text = fread (fid, Inf, 'char=>char')';
    fclose (fid);
  end
end
