% SEGMENTS = segment_enlarge (SMALL, F, NR, NC) gives every pixel of the
% NR-by-NC grid the segment of its F-by-F block on the reduced grid SMALL.
% SPDX-License-Identifier: BSD-3-Clause
function segments = segment_enlarge (small, f, nr, nc)
  segments = small(ceil ((1:nr)' / f), ceil ((1:nc) / f));
end
