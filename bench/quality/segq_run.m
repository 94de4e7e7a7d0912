% SPDX-License-Identifier: BSD-3-Clause
% SEGQ_RUN  One linkseg_segment call in a process of its own (the child side
% of the segmentation evaluation).
%
%   segq_run(IN, OUT) loads img, K and opts (a cell of name, value pairs)
%   from the file IN, resets the process's peak resident size, runs
%   linkseg_segment(img, K, opts{:}) and saves to the file OUT: labels,
%   seconds (the least of up to 5 calls when a call is quick), peak_mb
%   (growth of the peak resident size over the resident size before the
%   call, in MiB; NaN when the peak cannot be reset), info (its small fields
%   only) and err (the error message, empty when the call succeeded).
function segq_run (in, out)
  s = load (in);
  labels = []; info = struct (); err = ''; seconds = NaN;
  try
    linkseg_segment ([zeros(8, 4) ones(8, 4)], 2); % load the modules first
  catch
  end
  can_reset = reset_peak ();
  base = status_kb ('VmRSS');
  try
    t = tic;
    [labels, info] = linkseg_segment (s.img, s.K, s.opts{:});
    seconds = toc (t);
    % a quick call is timed again (up to 5 calls within about 2 s) and the
    % least time kept, so that short times are not the noise of one call
    spent = seconds; calls = 1;
    while calls < 5 && spent + seconds < 2
      t = tic;
      linkseg_segment (s.img, s.K, s.opts{:});
      again = toc (t);
      spent += again; calls += 1;
      seconds = min (seconds, again);
    end
  catch e
    err = e.message;
    if ~isempty (e.identifier)
      err = [e.identifier ': ' err];
    end
  end
  peak_mb = NaN;
  if can_reset
    peak_mb = (status_kb ('VmHWM') - base) / 1024;
  end
  info = small_fields (info);
  save ('-binary', out, 'labels', 'seconds', 'peak_mb', 'info', 'err');
end

% The scalars and short vectors of info (times, sigma, counts), not what
% scales with the image (an embedding, say).
function out = small_fields (info)
  out = struct ();
  if ~isstruct (info) || ~isscalar (info)
    return;
  end
  for f = fieldnames (info)'
    v = info.(f{1});
    if isstruct (v) && isscalar (v)
      out.(f{1}) = small_fields (v);
    elseif (isnumeric (v) || islogical (v) || ischar (v)) && numel (v) <= 1000
      out.(f{1}) = v;
    end
  end
end

function ok = reset_peak ()
  fid = fopen ('/proc/self/clear_refs', 'w');
  ok = fid >= 0;
  if ok
    ok = fprintf (fid, '5') == 1;
    ok = fclose (fid) == 0 && ok;
  end
end

function kb = status_kb (field)
  txt = fileread ('/proc/self/status');
  tok = regexp (txt, [field ':\s*(\d+)'], 'tokens', 'once');
  kb = str2double (tok{1});
end
