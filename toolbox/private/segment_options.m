% OPT = segment_options (ARGS, K, GRID) reads the options of a
% linkseg_segment call into K segments from ARGS, its varargin, by the table
% below (name, default, check, message): each option given is checked
% (badOption) and converted, method to lower case, verbose to logical, the
% numbers to double. GRID is [NR NC], the size of the image, which bounds
% 'reduce' and 'eigenvectors'; memoryLimit is by default the memory the
% system has available. The options of method 'spectral' are refused with
% method 'regions'.
%
% OPT = segment_options (ARGS, K, []) reads the options of a re-cut from
% info, which takes 'verbose' only: any other option is refused (badOption).
% SPDX-License-Identifier: BSD-3-Clause
function opt = segment_options (args, K, grid)
  recut = isempty (grid);
  if recut
    grid = [Inf Inf];
  end
  npix = grid(1) * grid(2);
  most = max (1, floor (min (grid) / 2));
  % (sigma from 1e-150: 0.5/sigma^2 must stay finite, or edgecrossweight's
  % weights turn NaN)
  table = {
    'method',       'regions', {'choice', 'regions', 'spectral'},  ''
    'scale',        0.02,      {'number', 0},                      ''
    'minSize',      30,        {'whole', 1, 2^31 - 1},             'a whole number of at least 1'
    'areaWeight',   0,         {{'number', 0}, @at_most_a_million}, 'a number within 0 ... 1e6'
    'reduce',       1,         {'whole', 1, most},                 ''
    'memoryLimit',  [],        @positive_bytes,                    'a positive number of bytes'
    'verbose',      false,     {'flag'},                           ''
    'radius',       5,         @radius_pair,                       'a whole number of at least 1, or two'
    'sample',       1,         {'fraction'},                       ''
    'sigma',        [],        {'number', 1e-150},                 'a number within 1e-150 ... Inf'
    'threshold',    1e-2,      {'number', 0, 1},                   'a number in [0, 1)'
    'eigenvectors', K,         {'whole', 2, npix - 1},             ''
    'smoothing',    2,         {'whole', 0, 100},                  ''
  };
  if recut
    table(~strcmp (table(:, 1), 'verbose'), 3) = {{}};    % refused below, whatever their value
  end
  [opt, given] = linkseg_options ('linkseg_segment', table, args);
  if recut
    refuse (given, table(~strcmp (table(:, 1), 'verbose'), 1), 'does not apply to a re-cut from info');
    return;
  end
  if strcmp (opt.method, 'regions')
    refuse (given, {'radius', 'sample', 'sigma', 'threshold', 'eigenvectors', 'smoothing'}, ...
            'is an option of method ''spectral''');
  end
  if isempty (opt.memoryLimit)
    opt.memoryLimit = available_memory ();
  end
end

% The first of names that was given, refused: "<name> <why>".
function refuse (given, names, why)
  for i = 1:numel (names)
    if given.(names{i})
      error ('linkseg:linkseg_segment:badOption', 'linkseg_segment: %s %s', names{i}, why);
    end
  end
end

% areaWeight's bound: regiontree's, below which every merge cost is finite.
function [ok, v] = at_most_a_million (v)
  ok = v <= 1e6;
end

% A real number above 0 (Inf too: no limit).
function [ok, v] = positive_bytes (v)
  ok = isnumeric (v) && isscalar (v) && isreal (v) && ~issparse (v) && v > 0;
  if ok
    v = double (v);
  end
end

% One or two whole numbers of at least 1 (rows and columns).
function [ok, v] = radius_pair (v)
  ok = isnumeric (v) && isreal (v) && ~isempty (v) && ~issparse (v) && numel (v) <= 2 ...
       && all (v == fix (v)) && all (v >= 1) && all (v < 1e6);
  if ok
    v = double (v);
  end
end
