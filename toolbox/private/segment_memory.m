% NEED = segment_memory (NR, NC, NCH, OPT) is the bytes a linkseg_segment
% call on an NR-by-NC image of NCH channels is estimated to need besides its
% input; a need above OPT.memoryLimit is refused (tooLarge), with the option
% that lowers it. Method 'regions' (peaks measured by make quality-segment,
% about 95 bytes per pixel, with a margin): 100 bytes per pixel of the working
% grid plus 15 per channel, and 16 bytes per full-size pixel for the segments
% and the enlarging. Method 'spectral': about 50 bytes per pixel pair and 300
% per pixel.
% SPDX-License-Identifier: BSD-3-Clause
function need = segment_memory (nr, nc, nch, opt)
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
  if strcmp (opt.method, 'regions')
    f = max (2, ceil (sqrt (regions_memory (nr, nc, nch, 1) / max (opt.memoryLimit, 1))));
    lower = sprintf ('''reduce'', %d needs about %.2f GB', f, gb (regions_memory (nr, nc, nch, f)));
  else
    lower = sprintf ('a smaller ''radius'' or ''sample'', or method ''regions'' with about %.2f GB', ...
                     gb (regions_memory (nr, nc, nch, 1)));
  end
  error ('linkseg:linkseg_segment:tooLarge', ...
         'linkseg_segment: this call needs about %.2f GB, more than the %.2f GB it may take (memoryLimit); %s', ...
         gb (need), gb (opt.memoryLimit), lower);
end

function need = regions_memory (nr, nc, nch, f)
  work = ceil (nr / f) * ceil (nc / f);
  need = work * (100 + 15 * nch) + (f > 1) * 16 * nr * nc;
end
