% SMALL = segment_reduce (IMG, F) is the image of block means over F-by-F
% blocks (smaller at the right and bottom borders), one channel at a time, in
% doubles scaled as segment_channel scales them.
% SPDX-License-Identifier: BSD-3-Clause
function small = segment_reduce (img, f)
  [nr, nc, nch] = size (img);
  mr = ceil (nr / f);
  mc = ceil (nc / f);
  inRow = accumarray (ceil ((1:nr)' / f), 1);     % pixels per block, down and across
  inCol = accumarray (ceil ((1:nc)' / f), 1);
  small = zeros (mr, mc, nch);
  for c = 1:nch
    a = segment_channel (img, c);
    a(mr * f, mc * f) = 0;                          % zero-padded to whole blocks
    s = reshape (sum (reshape (a, f, mr, mc * f), 1), mr, mc * f);   % sums over each block's rows
    clear a;
    s = reshape (sum (reshape (s, mr, f, mc), 2), mr, mc);           % and over its columns
    small(:, :, c) = s ./ (inRow * inCol');
  end
end
