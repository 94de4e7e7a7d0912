% [SEGMENTS, INFO] = segment_recut (INFO, K, STARTED) cuts the image of an
% earlier linkseg_segment call again into K segments: its first-pass regions
% after the first R-K merges of INFO.merges, enlarged to full size when the
% call reduced the image. STARTED is the tic of the call.
% SPDX-License-Identifier: BSD-3-Clause
function [segments, info] = segment_recut (info, K, started)
  fields = {'method', 'regions', 'merges', 'regionCount', 'reduce', 'size'};
  ok = all (isfield (info, fields)) && isscalar (info) && strcmp (info.method, 'regions');
  if ok
    count = info.regionCount;
    ok = isequal (size (info.merges), [count - 1, 3]) && isnumeric (info.regions) ...
         && max (info.regions(:)) == count;
  end
  if ~ok
    error ('linkseg:linkseg_segment:badInfo', ...
           'linkseg_segment: info must be the second output of linkseg_segment with method ''regions''');
  end
  if K > count
    error ('linkseg:linkseg_segment:tooManySegments', ...
           'linkseg_segment: %d segments are too many for the %d regions of info', K, count);
  end
  % Every tree node's parent over the first R-K merges, then each region's top
  % node by pointer jumping (at most log2(R) rounds).
  applied = count - K;
  up = 1:(2 * count - 1);
  up(info.merges(1:applied, 1)) = count + (1:applied);
  up(info.merges(1:applied, 2)) = count + (1:applied);
  while true
    next = up(up);
    if isequal (next, up)
      break;
    end
    up = next;
  end
  segments = reshape (first_appearance (up(info.regions(:))'), size (info.regions));
  if info.reduce > 1
    segments = segment_enlarge (segments, info.reduce, info.size(1), info.size(2));
  end
  info.times = struct ('reduce', 0, 'blur', 0, 'regiontree', 0, 'enlarge', 0, 'total', toc (started));
end
