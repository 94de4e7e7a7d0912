% A = segment_channel (IMG, C) is channel C of IMG as doubles, integer images
% scaled by the largest value of their class into [0, 1].
% SPDX-License-Identifier: BSD-3-Clause
function a = segment_channel (img, c)
  a = img(:, :, c);
  if isinteger (a)
    a = double (a) / double (intmax (class (a)));
  else
    a = double (a);
  end
end
