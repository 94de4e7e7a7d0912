% OPT = segment_options (ARGS, K, NR, NC) reads the options of a
% linkseg_segment call on an NR-by-NC image into K segments from ARGS, its
% varargin, each checked (badOption) and converted: method lower case,
% verbose logical, the numbers double; memoryLimit by default the memory the
% system has available.
% SPDX-License-Identifier: BSD-3-Clause
function opt = segment_options (args, K, nr, nc)
  defaults = struct ('method', 'regions', 'scale', 0.02, 'minSize', 30, 'areaWeight', 0, 'reduce', 1, 'memoryLimit', [], ...
                     'verbose', false, 'radius', 5, 'sample', 1, 'sigma', [], 'threshold', 1e-2, ...
                     'eigenvectors', K, 'smoothing', 2);
  spectralOnly = {'radius', 'sample', 'sigma', 'threshold', 'eigenvectors', 'smoothing'};
  [opt, given] = linkseg_options ('linkseg_segment', defaults, args);
  names = fieldnames (defaults)';
  for i = 1:numel (names)
    name = names{i};
    if ~given.(name)
      continue;
    end
    value = opt.(name);
    [ok, text] = check_option (name, value, nr, nc);
    if ~ok
      error ('linkseg:linkseg_segment:badOption', 'linkseg_segment: %s must be %s', name, text);
    end
    if strcmp (name, 'verbose')
      opt.(name) = logical (value);
    elseif strcmp (name, 'method')
      opt.(name) = lower (char (value));
    else
      opt.(name) = double (value);
    end
  end
  if strcmp (opt.method, 'regions')
    for i = 1:numel (spectralOnly)
      if given.(spectralOnly{i})
        error ('linkseg:linkseg_segment:badOption', 'linkseg_segment: %s is an option of method ''spectral''', ...
               spectralOnly{i});
      end
    end
  end
  if isempty (opt.memoryLimit)
    opt.memoryLimit = available_memory ();
  end
end

% Whether VALUE is valid for the option NAME, and the text of its message if not.
function [ok, text] = check_option (name, value, nr, nc)
  npix = nr * nc;
  number = isnumeric (value) && isreal (value) && ~isempty (value) && ~issparse (value);
  whole = number && isscalar (value) && value == fix (value);
  switch name
    case 'method'
      ok = (ischar (value) || isa (value, 'string')) && any (strcmpi (char (value), {'regions', 'spectral'}));
      text = '''regions'' or ''spectral''';
    case {'scale', 'areaWeight'}
      ok = number && isscalar (value) && value >= 0 && value < Inf;
      text = 'a number of at least 0';
    case 'minSize'
      ok = whole && value >= 1 && value < 2^31;
      text = 'a whole number of at least 1';
    case 'reduce'
      most = max (1, floor (min (nr, nc) / 2));
      ok = whole && value >= 1 && value <= most;
      text = sprintf ('a whole number within 1 ... %d', most);
    case 'memoryLimit'
      ok = number && isscalar (value) && value > 0;
      text = 'a positive number of bytes';
    case 'radius'
      ok = number && numel (value) <= 2 && all (value == fix (value)) && all (value >= 1) ...
           && all (value < 1e6);
      text = 'a whole number of at least 1, or two';
    case 'sample'
      ok = number && isscalar (value) && value > 0 && value <= 1;
      text = 'a number in (0, 1]';
    case 'sigma'
      % 0.5/sigma^2 must stay finite, or edgecrossweight's weights turn NaN.
      ok = number && isscalar (value) && value >= 1e-150 && value < Inf;
      text = 'a number within 1e-150 ... Inf';
    case 'smoothing'
      ok = whole && value >= 0 && value <= 100;
      text = 'a whole number within 0 ... 100';
    case 'threshold'
      ok = number && isscalar (value) && value >= 0 && value < 1;
      text = 'a number in [0, 1)';
    case 'eigenvectors'
      ok = whole && value >= 2 && value <= npix - 1;
      text = sprintf ('a whole number within 2 ... %d', npix - 1);
    otherwise
      ok = isscalar (value) && (islogical (value) || isnumeric (value)) && isreal (value) ...
           && (value == 0 || value == 1);
      text = 'true or false';
  end
end
