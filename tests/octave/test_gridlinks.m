% Octave calls of gridlinks as users make them.

% SPDX-License-Identifier: BSD-3-Clause

% A 3-by-3 image at radius 1.
[idx, start] = gridlinks (3, 1);
expect_same (start, uint32 ([0 4 10 14 20 29 35 39 45 49])', 'pairStart 3x3');
expect_same (idx(1:4), uint32 ([0 1 3 4])', 'run of pixel 0');
expect_same (idx(21:29), uint32 (0:8)', 'run of pixel 4');
expect_same (idx(46:49), uint32 ([4 5 7 8])', 'run of pixel 8');

% 2-by-3 at radius [0 1]; the same from [2.9 3.9] (sizes are truncated).
[idx, start] = gridlinks ([2 3], [0 1]);
expect_same (idx, uint32 ([0 2 1 3 0 2 4 1 3 5 2 4 3 5])', 'pairIdx 2x3');
expect_same (start, uint32 ([0 2 4 7 10 12 14])', 'pairStart 2x3');
[idx2, start2] = gridlinks ([2.9; 3.9], [0.5 1.7]);
expect_same (idx2, idx, 'truncated sizes'); expect_same (start2, start, 'truncated starts');

% Radius beyond the image, radius 0, a negative radius.
[~, start] = gridlinks ([3 2], 5);
expect_same (start, uint32 ([0 6 12 18 24 30 36])', 'radius beyond the image');
for r = {0, -2, [-1 -7]}
  [idx, start] = gridlinks ([4 6], r{1});
  expect_same (idx, uint32 (0:23)', 'radius 0'); expect_same (start, uint32 (0:24)', 'radius 0 starts');
end

% Any size and radius: each run is the clipped rectangle, checked against loops.
function [idx, start] = rectangles (nr, nc, a, b)
  idx = []; start = 0;
  for p = 0:nr*nc-1
    r = mod (p, nr); c = floor (p / nr);
    for k = max (c-b, 0):min (c+b, nc-1)
      for s = max (r-a, 0):min (r+a, nr-1)
        idx(end+1) = k*nr + s;
      end
    end
    start(end+1) = numel (idx);
  end
  idx = uint32 (idx(:)); start = uint32 (start(:));
end
for sz = {[1 1], [1 7], [7 1], [5 8], [9 4]}
  for rad = {[1 1], [0 3], [2 0], [3 2], [10 10]}
    [idx, start] = gridlinks (sz{1}, rad{1});
    [wi, ws] = rectangles (sz{1}(1), sz{1}(2), rad{1}(1), rad{1}(2));
    expect_same (idx, wi, sprintf ('pattern %s %s', mat2str (sz{1}), mat2str (rad{1})));
    expect_same (start, ws, 'starts');
  end
end

% No pixels: an empty pairIdx and a pairStart holding 0.
[idx, start] = gridlinks ([0 5], 2);
assert (isa (idx, 'uint32') && isempty (idx)); expect_same (start, uint32 (0), 'no pixels');

% A third input of 1 or more, NaN, or with no rows, or four inputs: no sampling.
[idx, start] = gridlinks ([9 8], 2);
for extra = {{1}, {5}, {NaN}, {zeros(0, 1)}, {0.5, 1}}
  [i2, s2] = gridlinks ([9 8], 2, extra{1}{:});
  expect_same (i2, idx, 'no sampling'); expect_same (s2, start, 'no sampling starts');
end

% Sampling at f = 0.5, radius 1: runs ascending, holding their own pixel, at most
% 5 long, the pattern symmetric.
[idx, start] = gridlinks ([60 50], 1, 0.5);
N = 3000;
assert (numel (start) == N + 1 && start(end) == numel (idx));
len = diff (double (start));
assert (all (len >= 1 & len <= 5));
col = repelem ((0:N-1)', len);
S = sparse (double (idx) + 1, col + 1, 1, N, N);
assert (nnz (S) == numel (idx));          % no pair listed twice
assert (isequal (S, S'));                  % symmetric
assert (all (diag (S)));                   % every pixel with itself
d = diff (double (idx)); newrun = false (size (d)); newrun(start(2:end-1)) = true;
assert (all (d(! newrun) > 0));            % ascending within runs
assert (numel (idx) < 0.7 * (3*60-2) * (3*50-2));

% Zero, one or two outputs; three are refused.
gridlinks (3, 1);
assert (numel (gridlinks (3, 1)) == 49);
function three_outputs ()
  [a, b, c] = gridlinks (3, 1);
end
expect_error (@() three_outputs (), 'Too many output arguments.', 'linkseg:gridlinks:tooManyOutputs');

% Refusals, each leaving Octave running.
expect_error (@() gridlinks (3), 'Two input arguments required', 'linkseg:gridlinks:wrongInputCount');
expect_error (@() gridlinks ([], 1), 'imageSize must not be empty');
expect_error (@() gridlinks (int32 (3), 1), 'imageSize must be a full double array');
expect_error (@() gridlinks (3, single (1)), 'radius must be a full double array');
expect_error (@() gridlinks ([3 -1], 1), 'imageSize must hold row and column counts of 0 or more');
expect_error (@() gridlinks (NaN, 1), 'imageSize must hold row and column counts of 0 or more');
expect_error (@() gridlinks (3, [1 NaN]), 'radius must not be NaN');
expect_error (@() gridlinks ([65536 32768], 1), 'imageSize is too large: an image must have fewer than 2^31 pixels');
expect_error (@() gridlinks ([46341 46340], 1), 'imageSize and radius give more pairs than a uint32 index can address');
expect_error (@() gridlinks (3, 1, {0.5}), 'sampleFraction must be a number');

% Still alive and still right.
[~, start] = gridlinks (3, 1);
expect_same (start(end), uint32 (49), 'after errors');
