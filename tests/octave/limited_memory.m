% SPDX-License-Identifier: BSD-3-Clause
% Calls whose results and scratch do not fit, run in an Octave whose address space
% is limited (tests/CMakeLists.txt starts this file under ulimit -v 1000000, about
% 1 GB). Each call is refused with its module's outOfMemory identifier
% and documented message, before any work; resident memory comes back after
% repeated failed calls; and few clusters on a sparse graph of large order need
% scratch for their members only.
function limited_memory ()
  % Each call makes its own inputs, which fit; its result and the host's copy of
  % it, or its scratch, do not.
  cases = {
    'gridlinks',       @() gridlinks ([40000 40000], 0),             'Not enough space for the output matrix.'
    'gridlinks',       @() gridlinks ([255 256], [300 300]),         'Not enough space for the output matrix.'
    'gridlinks',       @() gridlinks ([200 200], [300 300], 0.5),    'Not enough space for my computation.'
    'edgecrossweight', @() pixel_graph (),                           'Not enough memory for the output matrix'
    'linewise_apply',  @() linewise_apply (zeros (7000), zeros (1, 7000), zeros (7000, 1), 1), ...
                       'Out of memory: cannot create the output matrix'
    'peaktotal',       @() peaktotal (zeros (6000), zeros (6000)),             'Out of memory: cannot create the output matrix'
    'peaktotalhalf',   @() peaktotalhalf (zeros (6000), zeros (6000)),         'Out of memory: cannot create the output matrix'
    'rukLowestRanked', @() rukLowestRanked (zeros (12000, 12000, 'int8'), 3, 1), ...
                       'Out of memory: cannot convert the first argument to double'
    'dropsmall',       @() dropsmall (ones (7000), -1),              'Could not allocate enough memory!'
    'sidescale',       @() sidescale (sparse (ones (5000)), [], []), 'Not enough space for the output matrix.'
    'zelSeedGrid',     @() zelSeedGrid (sparse (9000, 9000), num2cell (1:9000), true), ...
                       'Out of memory: cannot create the output matrix'
    'zelSeedGridNear', @() zelSeedGridNear (sparse (9000, 9000), num2cell (1:9000), 2), ...
                       'Out of memory: cannot create the output matrix'
  };
  for k = 1:rows (cases)
    [module, call, message] = cases{k, :};
    id = ['linkseg:' module ':outOfMemory'];
    try
      r = call ();
      error ('limited_memory:noError', '%s (case %d) returned instead of refusing', module, k);
    catch err
      if (! strcmp (err.identifier, id))
        error ('limited_memory:id', 'case %d: identifier "%s" (%s), expected %s', k, err.identifier, err.message, id);
      end
      % Octave puts the module's name before the message and drops a trailing
      % line feed.
      if (! strcmp (regexprep (err.message, '\n$', ''), [module ': ' message]))
        error ('limited_memory:message', 'case %d: message "%s"', k, err.message);
      end
    end
  end

  % Five failed calls in a row leave no memory behind.
  [pI, pS] = gridlinks ([700 700], 5);     % 59 M pairs: a weight matrix of 950 MB
  img = rand (700);
  rss0 = resident_mb ();
  for k = 1:5
    try
      W = edgecrossweight (img, double (img > 0.5), pI, pS, 1);
    catch
    end
    try
      T = dropsmall (ones (3000), -1);
      T = dropsmall (ones (7000), -1);
    catch
    end
  end
  clear T
  grown = resident_mb () - rss0;
  if (grown > 32)
    error ('limited_memory:kept', 'five failed calls kept %.0f MB', grown);
  end

  % Few clusters on a sparse graph of order 4e7 (its column starts alone are
  % 320 MB): the scratch is the members', where 20 bytes a vertex would not fit.
  clear pI pS img
  G = sparse ([1 2 3], [2 3 1], [0.5 -2 NaN], 4e7, 4e7);
  g = sparse ([1 2 3], [2 3 1], [0.5 -2 NaN], 3, 3);
  C = {1, [2 3], 3};
  [L1, O1] = zelSeedGrid (G, C, true);
  [L2, O2] = zelSeedGrid (g, C, true);
  expect_same (L1, L2, 'large order linkTab');
  expect_same (O1, O2, 'large order oneWayTab');
  [L1, O1] = zelSeedGridNear (G, C, 2);
  [L2, O2] = zelSeedGridNear (g, C, 2);
  expect_same (L1, L2, 'large order near linkTab');
  expect_same (O1, O2, 'large order near oneWayTab');
  expect_same (zelOneWayScoreAll (G, C, 2), zelOneWayScoreAll (g, C, 2), 'large order row');
end

function W = pixel_graph ()
  [pI, pS] = gridlinks ([700 700], 5);     % 59 M pairs: a weight matrix of 950 MB
  img = rand (700);
  W = edgecrossweight (img, double (img > 0.5), pI, pS, 1);
end

function mb = resident_mb ()
  s = fileread ('/proc/self/status');
  t = regexp (s, 'VmRSS:\s*(\d+)', 'tokens', 'once');
  mb = str2double (t{1}) / 1024;
end
