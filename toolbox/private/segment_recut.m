% [SEGMENTS, INFO] = segment_recut (INFO, K, ARGS, STARTED) cuts the image of
% an earlier linkseg_segment call again into K segments: its first-pass
% regions after the first R-K merges of INFO.merges (cut_tree), enlarged to
% full size when the call reduced the image. INFO is checked first (badInfo: the fields,
% their sizes, the node numbers of the merges, each node joined once and only
% after it was made), so an edited INFO is refused rather than cut wrongly.
% ARGS are the options, of which a re-cut takes 'verbose' only; STARTED is the
% tic of the call.
% SPDX-License-Identifier: BSD-3-Clause
function [segments, info] = segment_recut (info, K, args, started)
  fault = info_fault (info);
  if ~isempty (fault)
    if ~strcmp (fault, 'fields')
      fault = sprintf (' (%s)', fault);
    else
      fault = '';
    end
    error ('linkseg:linkseg_segment:badInfo', ...
           'linkseg_segment: info must be the second output of linkseg_segment with method ''regions''%s', fault);
  end
  count = double (info.regionCount);
  if K > count
    regions = 'regions';
    if count == 1
      regions = 'region';
    end
    error ('linkseg:linkseg_segment:tooManySegments', ...
           'linkseg_segment: %d segments are too many for the %d %s of info', K, count, regions);
  end
  opt = segment_options (args, K, []);
  % (the merges were checked to form a tree, so cutting it ends)
  ofRegion = cut_tree (double (info.merges(:, 1:2)), K);
  segments = reshape (first_appearance (ofRegion(double (info.regions(:)))), size (info.regions));
  if info.reduce > 1
    grid = double (info.size);
    segments = segment_enlarge (segments, double (info.reduce), grid(1), grid(2));
  end
  info.times = struct ('reduce', 0, 'blur', 0, 'regiontree', 0, 'enlarge', 0, 'total', toc (started));
  say_if (opt.verbose, 'linkseg_segment: the %d regions of info cut again into %d segments%s\n', count, K, ...
          stage_time (info.times.total));
end

% What is wrong with info: '' for nothing, 'fields' for a struct without the
% fields of method 'regions', else the fault in a few words.
function fault = info_fault (info)
  fault = 'fields';
  fields = {'method', 'regions', 'merges', 'regionCount', 'reduce', 'size'};
  if ~(isstruct (info) && isscalar (info) && all (isfield (info, fields)) && ischar (info.method) ...
       && strcmp (info.method, 'regions'))
    return;
  end
  whole = @(v, least) isnumeric (v) && isreal (v) && ~issparse (v) && all (v(:) == fix (v(:))) ...
                      && all (v(:) >= least) && all (v(:) < 2^53);
  count = info.regionCount;
  grid = info.size;
  fault = '';
  if ~(isscalar (count) && whole (count, 1))
    fault = 'regionCount is not a whole number of at least 1';
  elseif ~(isscalar (info.reduce) && whole (info.reduce, 1))
    fault = 'reduce is not a whole number of at least 1';
  elseif ~(isequal (size (grid), [1 2]) && whole (grid, 2))
    fault = 'size is not [NR NC] of an image';
  elseif ~(ismatrix (info.regions) && isequal (size (info.regions), ceil (double (grid) / double (info.reduce))))
    fault = 'regions is not of the size that size and reduce give';
  elseif ~(whole (info.regions, 1) && count <= numel (info.regions) && all (info.regions(:) <= count) ...
           && nnz (accumarray (double (info.regions(:)), 1, [double(count) 1])) == count)
    fault = 'regions does not hold every region 1 ... regionCount, and only these';
  else
    fault = merges_fault (info.merges, double (count));
  end
end

% What is wrong with the merges of count regions: '' when row m joins two
% nodes made before node count+m, and every node but the root once.
function fault = merges_fault (merges, count)
  fault = '';
  if ~(isnumeric (merges) && isreal (merges) && ~issparse (merges) && isequal (size (merges), [count - 1, 3]))
    fault = 'merges is not (regionCount-1)-by-3';
    return;
  end
  pairs = double (merges(:, 1:2));
  made = repmat (count + (1:count - 1)', 1, 2);
  bad = find (~(pairs == fix (pairs) & pairs >= 1 & pairs < made), 1);
  if ~isempty (bad)
    [m, ~] = ind2sub (size (pairs), bad);
    fault = sprintf ('merges row %d joins node %g, which is not made before node %d', m, pairs(bad), count + m);
    return;
  end
  uses = accumarray (pairs(:), 1, [2 * count - 2, 1]);
  twice = find (uses > 1, 1);
  if ~isempty (twice)
    fault = sprintf ('merges joins node %d more than once', twice);
  end
end
