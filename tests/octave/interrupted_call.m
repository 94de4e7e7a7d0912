% SPDX-License-Identifier: BSD-3-Clause
% Run by tests/octave/interrupted_call.sh, which sends this Octave a SIGINT (as
% Ctrl-C does) once the file named by LINKSEG_MARKER exists: the long call below
% is then running. It must end with its interrupted error, and the session must
% go on (the next call completes).
function interrupted_call ()
  A = rand (6000);                       % about 10 s of peaktotal on one core
  fclose (fopen (getenv ('LINKSEG_MARKER'), 'w'));
  try
    C = peaktotal (A, A);
    error ('interrupted_call:completed', 'peaktotal completed: the interrupt was not noticed');
  catch err
    if (! strcmp (err.identifier, 'linkseg:peaktotal:interrupted'))
      error ('interrupted_call:id', 'ended with "%s": %s', err.identifier, err.message);
    end
    if (! strcmp (err.message, 'peaktotal: Interrupted: the call was stopped before it completed'))
      error ('interrupted_call:message', 'message "%s"', err.message);
    end
  end
  expect_same (peaktotal ([1 2; 3 4], [5 6; 7 8]), [12 14; 12 14], 'the next call');
  printf ('interrupted as expected; the session went on\n');
end
