function test_complex_leak ()
  % Octave keeps a little memory for good when a complex argument is asked for its
  % shape before its data. 20,000 calls of every module that takes a complex
  % argument must grow the process by less than 1 MB.

  % SPDX-License-Identifier: BSD-3-Clause
  z = complex (magic (3), 1);
  W = complex (zeros (3), 1); W(1,3) = 1;
  C = {[1 2], 3};
  [pairIdx, pairStart] = gridlinks ([3 3], 1);
  calls = {
    @() zelLinkScore (W, [1 2], 3)
    @() zelOneWayScore (W, C, 1, 2)
    @() zelOneWayScoreAll (W, C, 1)
    @() zelSeedGrid (W, C, true)
    @() zelSeedGridNear (W, C, 1)
    @() rukLeastUpper (z, 3)
    @() rukLeastNear (z, 3, complex ([1 2 3], 1))
    @() rukLowestRanked (z, 2, 1)
    @() dropsmall (z, complex (1, 1))
    @() sidescale (sparse (z), complex ([1 2 3], 1), complex ([1 2 3], 1))
    @() mirrormatvec (complex ([1; 2; 3], 1), sparse (z))
    @() edgecrossweight (z, z, pairIdx, pairStart, complex (2, 1))
    @() linewise_apply (z, complex ([1 2 3], 1), complex ([1; 2; 3], 1), complex (1, 1))
    @() peaktotal (z, z)
    @() peaktotalhalf (z, z)
  };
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
      error ('test_complex_leak:grown', '%s: 20000 calls grew the process by %d kB', func2str (f), grown);
    end
  end
end

function kb = resident_kb ()
  t = fileread ('/proc/self/status');
  m = regexp (t, 'VmRSS:\s*(\d+)', 'tokens', 'once');
  kb = str2double (m{1});
end
