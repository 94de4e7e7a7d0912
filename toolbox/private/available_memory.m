% BYTES = available_memory () is MemAvailable of /proc/meminfo in bytes; Inf
% where it cannot be read. The default memoryLimit of the workflow functions.
% SPDX-License-Identifier: BSD-3-Clause
function bytes = available_memory ()
  bytes = Inf;
  fid = fopen ('/proc/meminfo', 'r');
  if fid < 0
    return;
  end
  text = fread (fid, Inf, 'char=>char')';
  fclose (fid);
  tok = regexp (text, 'MemAvailable:\s*(\d+)\s*kB', 'tokens', 'once');
  if ~isempty (tok)
    bytes = str2double (tok{1}) * 1024;
  end
end
