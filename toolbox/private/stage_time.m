% S = stage_time (SECONDS) is the time a verbose stage line ends with,
% "  [1.23 s]".
% SPDX-License-Identifier: BSD-3-Clause
function s = stage_time (seconds)
  s = sprintf ('  [%.2f s]', seconds);
end
