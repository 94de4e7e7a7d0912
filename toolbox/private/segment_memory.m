% NEED = segment_memory (NR, NC, NCH, K, OPT) is the bytes a linkseg_segment
% call on an NR-by-NC image of NCH channels into K segments is estimated to
% need besides its input; a need above OPT.memoryLimit is refused (tooLarge),
% with a value of 'reduce' the call can be given that fits, or the word that
% none does. Method 'regions' (peaks measured by make quality-segment,
% about 95 bytes per pixel, with a margin): 100 bytes per pixel of the working
% grid plus 15 per channel, and 16 bytes per full-size pixel for the segments
% and the enlarging. Method 'spectral': about 50 bytes per pixel pair and 300
% per pixel.
% SPDX-License-Identifier: BSD-3-Clause
function need = segment_memory (nr, nc, nch, K, opt)
  need = regions_memory (nr, nc, nch, opt.reduce);
  if strcmp (opt.method, 'spectral')
    [~, ps] = gridlinks ([min(nr, 2 * opt.radius(1) + 1), nc], opt.radius);   % pairs of a strip, scaled up
    pairs = double (ps(end)) * nr / min (nr, 2 * opt.radius(1) + 1) * opt.sample;
    need = 50 * pairs + 300 * nr * nc;
  end
  if need <= opt.memoryLimit
    return;
  end
  gb = @(b) b / 2^30;
  [f, least] = fitting_reduce (nr, nc, nch, K, opt.memoryLimit);
  z = gb (regions_memory (nr, nc, nch, f));
  if strcmp (opt.method, 'regions')
    if ~least
      lower = sprintf ('''reduce'', %d needs about %.2f GB', f, z);
    elseif f > 1
      lower = sprintf ('nothing fits: the least, ''reduce'', %d, needs about %.2f GB', f, z);
    else
      lower = sprintf ('nothing fits: ''reduce'' above 1 leaves fewer than the %d blocks of %d segments', 4 * K, K);
    end
  else
    lower = 'a smaller ''radius'' or ''sample''';
    if ~least && f == 1
      lower = sprintf ('%s, or method ''regions'' with about %.2f GB', lower, z);
    elseif ~least
      lower = sprintf ('%s, or method ''regions'' with ''reduce'', %d (about %.2f GB)', lower, f, z);
    end
  end
  error ('linkseg:linkseg_segment:tooLarge', ...
         'linkseg_segment: this call needs about %.2f GB, more than the %.2f GB it may take (memoryLimit); %s', ...
         gb (need), gb (opt.memoryLimit), lower);
end

% The least 'reduce' F that method 'regions' can be given (F at most half the
% shorter side, leaving at least 4K blocks) whose need is within limit; when
% none is, least is true and F the one of them that needs least.
function [f, least] = fitting_reduce (nr, nc, nch, K, limit)
  most = max (1, floor (min (nr, nc) / 2));
  allowed = 1:most;
  allowed = allowed(ceil (nr ./ allowed) .* ceil (nc ./ allowed) >= 4 * K);
  needs = arrayfun (@(g) regions_memory (nr, nc, nch, g), allowed);
  fits = find (needs <= limit, 1);
  least = isempty (fits);
  if least
    [~, at] = min (needs);
    f = allowed(at);
  else
    f = allowed(fits);
  end
end

function need = regions_memory (nr, nc, nch, f)
  work = ceil (nr / f) * ceil (nc / f);
  need = work * (100 + 15 * nch) + (f > 1) * 16 * nr * nc;
end
