%LINKSEG_PROGRESS  Progress line of a long stage: fraction done, time so far.
%
%   P = linkseg_progress('start', ON, LABEL, TOTAL) starts the clock of a
%   stage of TOTAL steps and returns its state. Nothing is ever printed
%   when ON is false.
%
%   P = linkseg_progress('step', P, DONE) notes that DONE of the TOTAL
%   steps are done. At most every 5 seconds it prints
%       <LABEL>: 42% (12.3 s, about 17 s left)
%   (the fraction done, the seconds since start and an estimate of the
%   seconds left, from the pace so far; without it while nothing is done);
%   where the output is
%   a terminal the line is rewritten in place, otherwise each report is a
%   line of its own. A step costs one look at the clock, so it can be
%   called on every iteration.
%
%   linkseg_progress('stop', P) prints the final line with the total
%   time, <LABEL>: 100% (T s), ending the line rewritten in place.
%
%   Fields of P that a caller may set after 'start': every (seconds between
%   reports, default 5) and tty (true: rewrite the line in place).
%
%   This is a private function of the toolbox: the workflow functions
%   beside the private/ folder call it.

% SPDX-License-Identifier: BSD-3-Clause
function p = linkseg_progress (what, p, varargin)
  switch what
    case 'start'
      on = p;
      label = varargin{1};
      total = varargin{2};
      p = struct ('on', logical (on), 'label', label, 'total', double (total), ...
                  'clock', tic (), 'last', 0, 'every', 5, 'tty', false, 'shown', false);
      if p.on
        p.tty = on_terminal ();
      end
    case 'step'
      if ~p.on
        return;
      end
      now = toc (p.clock);
      if now - p.last < p.every
        return;
      end
      p.last = now;
      p = show (p, fraction (varargin{1}, p.total), now, false);
    case 'stop'
      if p.on
        p = show (p, 1, toc (p.clock), true);
      end
    otherwise
      error ('linkseg:linkseg_progress:badArgument', ...
             'linkseg_progress: the first argument is ''start'', ''step'' or ''stop''');
  end
end

function f = fraction (done, total)
  if total > 0
    f = min (max (double (done) / total, 0), 1);
  else
    f = 0;
  end
end

function p = show (p, f, seconds, final)
  line = sprintf ('%s: %d%% (%.1f s)', p.label, floor (100 * f), seconds);
  if ~final && f > 0
    line = sprintf ('%s: %d%% (%.1f s, about %.0f s left)', p.label, floor (100 * f), seconds, ...
                    seconds * (1 - f) / f);
  end
  if p.tty
    % Rewrite the line in place; spaces clear what a longer line left.
    fprintf ('\r%s   ', line);
    if final
      fprintf ('\n');
    end
  else
    fprintf ('%s\n', line);
  end
  p.shown = true;
  flush_output ();
end

% Show the line now, not when the stage is over.
function flush_output ()
  if exist ('OCTAVE_VERSION', 'builtin') ~= 0
    fflush (stdout);
  else
    drawnow ();
  end
end

% Whether the session's output is a terminal that takes a carriage return:
% in Octave, asked of the shell it starts (once per stage); MATLAB's
% command window and its -batch output take no carriage return.
function yes = on_terminal ()
  yes = false;
  if exist ('OCTAVE_VERSION', 'builtin') ~= 0
    try
      yes = system ('test -t 1') == 0;
    catch
      yes = false;
    end
  end
end
