% B = spectral_brightness (GRAY) is the sparse diagonal of 1e-4 times the
% grey values GRAY scaled to [0, 1], the brightness term of the spectral
% method's operator.
% SPDX-License-Identifier: BSD-3-Clause
function B = spectral_brightness (gray)
  lo = min (gray(:));
  span = max (gray(:)) - lo;
  if span == 0
    span = 1;
  end
  n = numel (gray);
  B = spdiags (1e-4 * (gray(:) - lo) / span, 0, n, n);
end
