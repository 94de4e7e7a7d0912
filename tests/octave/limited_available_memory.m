% SPDX-License-Identifier: BSD-3-Clause
% The toolbox's measure of the memory left (private/available_memory, behind
% the default memoryLimit and the demo's pixel limit) sees the address-space
% limit this Octave runs under (ulimit -v 1000000, about 1 GB, from
% tests/CMakeLists.txt), not only what the machine has available: an array
% of the size it reports can be made, and one of twice that size cannot.
function limited_available_memory ()
  addpath (fullfile (fileparts (which ('linkseg_overlay')), 'private'));
  limits = fileread ('/proc/self/limits');
  soft = regexp (limits, 'Max address space\s+(\d+)', 'tokens', 'once');
  assert (! isempty (soft), 'this test runs under an address-space limit:\n%s', limits);
  bytes = available_memory ();
  assert (bytes > 0 && bytes < str2double (soft{1}), 'available_memory: %g bytes under a limit of %s', bytes, soft{1});
  meminfo = regexp (fileread ('/proc/meminfo'), 'MemAvailable:\s*(\d+)', 'tokens', 'once');
  assert (bytes <= str2double (meminfo{1}) * 1024, 'available_memory: %g bytes, more than MemAvailable', bytes);
  % What it reports can be taken (less a margin for Octave's own temporaries),
  % and twice as much cannot.
  a = zeros (floor (0.8 * bytes / 8), 1);
  clear a
  try
    a = zeros (ceil (2 * bytes / 8), 1);
    error ('limited_available_memory:fits', 'an array of twice the %g bytes reported was made', bytes);
  catch err
    assert (strcmp (err.identifier, 'Octave:bad-alloc'), '%s: %s', err.identifier, err.message);
  end
end
