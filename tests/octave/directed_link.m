function d = directed_link (W, X, Y)
  % DIRECTED_LINK  the directed link score D(X -> Y) of weights W written out
  %   plainly, unnormalised: sums over the members in stored order, member x
  %   addressing vertex fix(x - 0.5) + 1. The reference of the link-score tests.

  % SPDX-License-Identifier: BSD-3-Clause
  d = 0;
  for y = Y(:)'
    c = fix (y - 0.5) + 1; cs = 0; rs = 0;
    for x = X(:)'
      r = fix (x - 0.5) + 1; cs = cs + W(r, c); rs = rs + W(c, r);
    end
    d = d + rs * cs;
  end
end
