% [PAIRIDX, PAIRSTART] = spectral_pairs (NR, NC, OPT) lists the pixel pairs
% of the NR-by-NC grid within OPT.radius (gridlinks), a sample of OPT.sample
% of them when that is below 1.
% SPDX-License-Identifier: BSD-3-Clause
function [pairIdx, pairStart] = spectral_pairs (nr, nc, opt)
  if opt.sample < 1
    [pairIdx, pairStart] = gridlinks ([nr nc], opt.radius, opt.sample);
  else
    [pairIdx, pairStart] = gridlinks ([nr nc], opt.radius);
  end
end
