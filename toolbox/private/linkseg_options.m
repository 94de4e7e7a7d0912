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
%   [OPT, GIVEN] = linkseg_options(FNAME, TABLE, ARGS, ALIASES) takes the
%   options as a table instead: one row per option, {name, default, check,
%   text} (text '' for the one the check writes). Each option given in ARGS is checked
%   and converted; defaults are taken as written. CHECK is one of
%     {}                          the value is handed on untouched
%     {'flag'}                    true or false (a logical or 0 or 1): logical
%     {'whole', L}                a whole number >= L: double
%     {'whole', L, M}             a whole number within L ... M: double
%     {'atMost', M}               a number <= M (after another check)
%     {'number', L}               a finite number >= L: double
%     {'number', L, M}            a number >= L and below M: double
%     {'positive'}                a positive finite number: double
%     {'fraction'}                a number in (0, 1]: double
%     {'choice', 'a', 'b', ...}   one of the texts, any case: lower case char
%     {'text'}                    a char row or string scalar: char row
%     @(v) f(v)                   a function returning [ok, value]
%   or a cell of such checks, applied in turn. A failed check raises
%   linkseg:<FNAME>:badOption "<FNAME>: <name> must be <text>", where text
%   is the row's fourth column, or else says what the failed check wants
%   ("a whole number of at least 1", "true or false", ...).
%
%   This is a private function of the toolbox: the workflow functions
%   beside the private/ folder call it.

% SPDX-License-Identifier: BSD-3-Clause
function [opt, given] = linkseg_options (fname, defaults, args, aliases)
  if nargin < 4
    aliases = struct ();
  end
  table = {};
  if iscell (defaults)
    table = defaults;
    defaults = cell2struct (table(:, 2), table(:, 1), 1);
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
  for r = 1:size (table, 1)
    name = table{r, 1};
    if given.(name)
      text = '';
      if size (table, 2) >= 4
        text = table{r, 4};
      end
      opt.(name) = checked (fname, name, opt.(name), table{r, 3}, text);
    end
  end
end

% The value of option name after its check (or checks, applied in turn).
function value = checked (fname, name, value, check, text)
  if isempty (check)
    return;
  end
  if isa (check, 'function_handle') || ischar (check{1})
    check = {check};
  end
  for k = 1:numel (check)
    [ok, value, want] = apply_check (value, check{k});
    if ~ok
      if isempty (text)
        text = want;
      end
      error (sprintf ('linkseg:%s:badOption', fname), '%s: %s must be %s', fname, name, text);
    end
  end
end

% One check of a value: whether it passes, the value it hands on, and what
% the check wants (the message's text when the table gives none).
function [ok, value, want] = apply_check (value, check)
  if isa (check, 'function_handle')
    [ok, value] = check (value);
    want = 'valid';
  elseif any (strcmp (check{1}, {'choice', 'text'}))
    [ok, value, want] = text_check (value, check);
  else
    [ok, value, want] = number_check (value, check);
  end
end

% The checks of a real numeric or logical scalar: 'flag' hands on a logical,
% every other a double.
function [ok, value, want] = number_check (value, check)
  kind = check{1};
  real_scalar = (isnumeric (value) || islogical (value)) && isscalar (value) && isreal (value) ...
                && ~issparse (value);
  switch kind
    case 'flag'
      want = 'true or false';
      ok = real_scalar && (value == 0 || value == 1);
      if ok
        value = logical (value);
      end
      return;
    case 'whole'
      [least, most] = bounds (check);
      if isinf (most)
        want = sprintf ('a whole number of at least %d', least);
      else
        want = sprintf ('a whole number within %d ... %d', least, most);
      end
      ok = real_scalar && isnumeric (value) && value == fix (value) && value >= least && value <= most;
    case 'atMost'
      want = sprintf ('at most %d', check{2});
      ok = real_scalar && value <= check{2};
    case 'number'
      [least, most] = bounds (check);
      want = sprintf ('a number of at least %s', num2str (least));
      ok = real_scalar && isnumeric (value) && value >= least && value < most;
    case 'positive'
      want = 'a positive number';
      ok = real_scalar && isnumeric (value) && value > 0 && value < Inf;
    case 'fraction'
      want = 'a number in (0, 1]';
      ok = real_scalar && isnumeric (value) && value > 0 && value <= 1;
    otherwise
      error ('linkseg:linkseg_options:badCheck', 'linkseg_options: unknown check ''%s''', kind);
  end
  if ok
    value = double (value);
  end
end

% The bounds L and M of {'whole', L[, M]} and {'number', L[, M]}; M is Inf
% where the check leaves it out.
function [least, most] = bounds (check)
  least = check{2};
  most = Inf;
  if numel (check) >= 3
    most = check{3};
  end
end

% The checks of a text, a char row or a string scalar, handed on as a char
% row ('choice': one of the texts, any case, handed on in lower case).
function [ok, value, want] = text_check (value, check)
  [t, ok] = as_text (value);
  if strcmp (check{1}, 'text')
    want = 'a text';
  else
    names = check(2:end);
    quoted = strcat ('''', names, '''');
    if numel (names) == 2
      want = [quoted{1} ' or ' quoted{2}];
    else
      want = ['one of ' strjoin(quoted, ', ')];
    end
    ok = ok && any (strcmpi (t, names));
    t = lower (t);
  end
  if ok
    value = t;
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
