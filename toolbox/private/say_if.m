% say_if (ON, FORMAT, ...) prints FORMAT with its arguments when ON is true:
% the workflow functions' verbose lines.
% SPDX-License-Identifier: BSD-3-Clause
function say_if (on, varargin)
  if on
    fprintf (varargin{:});
  end
end
