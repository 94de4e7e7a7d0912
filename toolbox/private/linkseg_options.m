%LINKSEG_OPTIONS  Options of a linkseg function from its name, value arguments.
%
%   [OPT, GIVEN] = linkseg_options(FNAME, DEFAULTS, ARGS) reads the options
%   of the function FNAME from ARGS, the caller's varargin: name, value
%   pairs and structs of options (field names are option names), in any
%   mix. DEFAULTS is a struct whose field names are the option names as the
%   help writes them (for example maxInitial) and whose values are the
%   defaults. A name is a char row vector or a string scalar, compared
%   without regard to case; a unique prefix of a name is accepted (an exact
%   name wins over the longer names it is a prefix of). An option given
%   twice takes its last value.
%
%   [OPT, GIVEN] = linkseg_options(FNAME, DEFAULTS, ARGS, ALIASES) also
%   accepts the names of the struct ALIASES, each meaning the option named
%   by its value, for example struct('neighbors', 'neighbours').
%
%   OPT has the fields of DEFAULTS, with the values given in ARGS in place
%   of the defaults; the values are handed on untouched, so the caller
%   checks each with its own message. GIVEN has the same fields, true for
%   the options that ARGS sets.
%
%   Errors (identifiers linkseg:<FNAME>:<reason>)
%     badOption      "<FNAME>: options come as name, value pairs"
%     unknownOption  "<FNAME>: unknown option '<name>'; the options are: <a, b>"
%     unknownOption  "<FNAME>: option '<name>' is ambiguous: <a, b>"
%
%   This is a private function of the toolbox: the workflow functions
%   beside the private/ folder call it.

% SPDX-License-Identifier: BSD-3-Clause
function [opt, given] = linkseg_options (fname, defaults, args, aliases)
  if nargin < 4
    aliases = struct ();
  end
  opt = defaults;
  canonical = fieldnames (defaults)';
  given = cell2struct (num2cell (false (size (canonical))), canonical, 2);
  % Every accepted name, lower case, with the option it stands for.
  names = lower (canonical);
  means = canonical;
  extra = fieldnames (aliases)';
  for k = 1:numel (extra)
    names{end+1} = lower (extra{k}); %#ok<AGROW>
    means{end+1} = aliases.(extra{k}); %#ok<AGROW>
  end

  i = 1;
  while i <= numel (args)
    a = args{i};
    if isstruct (a)
      if numel (a) ~= 1
        bad_pairs (fname);
      end
      fields = fieldnames (a)';
      for k = 1:numel (fields)
        name = resolve (fname, fields{k}, names, means, canonical);
        opt.(name) = a.(fields{k});
        given.(name) = true;
      end
      i = i + 1;
      continue;
    end
    [text, ok] = as_text (a);
    if ~ok || i == numel (args)
      bad_pairs (fname);
    end
    name = resolve (fname, text, names, means, canonical);
    opt.(name) = args{i + 1};
    given.(name) = true;
    i = i + 2;
  end
end

% The text of a name given as a char row vector or a string scalar; ok is
% false for anything else (a char array of other shape, a number, a cell).
function [t, ok] = as_text (a)
  t = '';
  ok = true;
  if ischar (a) && (isempty (a) || size (a, 1) == 1)
    t = reshape (a, 1, []);
  elseif isa (a, 'string') && numel (a) == 1
    t = char (a);
  else
    ok = false;
  end
end

% The option that name stands for: an exact name (or alias), else the one
% option whose names it begins.
function option = resolve (fname, name, names, means, canonical)
  key = lower (name);
  exact = find (strcmp (names, key), 1);
  if ~isempty (exact)
    option = means{exact};
    return;
  end
  hits = {};
  if ~isempty (key)
    hits = unique (means(strncmp (names, key, numel (key))));
  end
  if numel (hits) == 1
    option = hits{1};
    return;
  end
  id = sprintf ('linkseg:%s:unknownOption', fname);
  if isempty (hits)
    error (id, '%s: unknown option ''%s''; the options are: %s', fname, name, strjoin (canonical, ', '));
  end
  % Listed in the order the caller documents them.
  error (id, '%s: option ''%s'' is ambiguous: %s', fname, name, ...
         strjoin (canonical(ismember (canonical, hits)), ', '));
end

function bad_pairs (fname)
  error (sprintf ('linkseg:%s:badOption', fname), '%s: options come as name, value pairs', fname);
end
