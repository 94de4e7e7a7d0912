% T = ifelse_text (C, A, B) is A when C is true, otherwise B: the one-word
% choices of the evaluation's tables.
% SPDX-License-Identifier: BSD-3-Clause
function t = ifelse_text (c, a, b)
  if (c)
    t = a;
  else
    t = b;
  end
end
