% failures = doctest_example (lines) runs the lines of a help file's example
% one after the other in one workspace of its own and checks each value a
% line states in its comment. A comment states values in the part before its
% first ':' (the rest is a remark), in one of two forms:
%   name = value, name = value   each named variable holds that value;
%   value[, value ...]           the line's outputs hold them in order: the
%                                names left of its '=', the variable it
%                                shows, or ans; one output
%                                takes the whole text, bracketed ("1 1 2").
% A comment whose values do not evaluate is prose ("keeps -3, 2 and -4") and
% states nothing. Values compare exactly (NaN places and the sign of zeros
% too), or, where the text writes a decimal fraction, to within half a unit
% of its last digit. A line continued
% with "..." runs with the next. Returns one message per failure ({} if none).

% SPDX-License-Identifier: BSD-3-Clause

function failures = doctest_example (doctest_lines__)
  failures = {};
  doctest_k__ = 1;
  while doctest_k__ <= numel (doctest_lines__)
    doctest_line__ = doctest_lines__{doctest_k__};
    while ! isempty (regexp (doctest_line__, '\.\.\.\s*$', 'once')) && doctest_k__ < numel (doctest_lines__)
      doctest_k__ = doctest_k__ + 1;
      doctest_line__ = [regexprep(doctest_line__, '\.\.\.\s*$', ' ') doctest_lines__{doctest_k__}];
    end
    doctest_k__ = doctest_k__ + 1;
    [doctest_code__, doctest_comment__] = split_comment (doctest_line__);
    if ! isempty (doctest_code__)
      try
        doctest_shown__ = evalc (doctest_code__);  %#ok (ans stays the example's)
      catch doctest_err__
        failures{end+1} = sprintf ('"%s" fails: %s', strtrim (doctest_line__), doctest_err__.message);
        return;
      end
    end
    doctest_checks__ = stated_checks (doctest_code__, doctest_comment__);
    for doctest_c__ = 1:rows (doctest_checks__)
      try
        % (as an assignment, so that ans stays the example's)
        eval (['doctest_want__ = ' doctest_checks__{doctest_c__, 2} ';']);
      catch
        doctest_checks__ = {};  % prose: the comment states nothing
        break;
      end
      doctest_checks__{doctest_c__, 3} = doctest_want__;
    end
    for doctest_c__ = 1:rows (doctest_checks__)
      doctest_name__ = doctest_checks__{doctest_c__, 1};
      try
        eval (['doctest_got__ = ' doctest_name__ ';']);
      catch
        failures{end+1} = sprintf ('"%s": %s is not defined', strtrim (doctest_line__), doctest_name__);
        continue;
      end
      if ! agrees (doctest_got__, doctest_checks__{doctest_c__, 3}, doctest_checks__{doctest_c__, 2})
        failures{end+1} = sprintf ('"%s": %s is %s, the comment states %s', strtrim (doctest_line__), ...
                                   doctest_name__, shown (doctest_got__), doctest_checks__{doctest_c__, 2});
      end
    end
  end
end

function [code, comment] = split_comment (line)
  % Code and the comment after it (from the first % outside a string).
  inString = false;
  code = strtrim (line);
  comment = '';
  for k = 1:numel (line)
    c = line(k);
    if (c == '''' && (inString || k == 1 || any (line(k-1) == ' (,;=[{')))
      inString = ! inString;
    elseif (c == '%' && ! inString)
      code = strtrim (line(1:k-1));
      comment = strtrim (line(k+1:end));
      return;
    end
  end
end

function parts = top_level_split (text)
  % text split at the commas outside brackets and parentheses.
  parts = {};
  depth = 0;
  from = 1;
  for k = 1:numel (text)
    if any (text(k) == '([{')
      depth = depth + 1;
    elseif any (text(k) == ')]}')
      depth = depth - 1;
    elseif text(k) == ',' && depth == 0
      parts{end+1} = strtrim (text(from:k-1));
      from = k + 1;
    end
  end
  parts{end+1} = strtrim (text(from:end));
end

function checks = stated_checks (code, comment)
  % {name, value text} of each value the comment states.
  checks = cell (0, 2);
  colon = find (comment == ':', 1);
  if ! isempty (colon)
    comment = comment(1:colon-1);
  end
  comment = strtrim (comment);
  if isempty (comment)
    return;
  end
  parts = top_level_split (comment);
  named = regexp (parts, '^([A-Za-z]\w*)\s*=(?!=)\s*(.+)$', 'tokens', 'once');
  if all (! cellfun (@isempty, named))
    for k = 1:numel (named)
      checks(end+1, :) = {named{k}{1}, ['[' named{k}{2} ']']};
    end
    return;
  end
  outs = regexp (code, '^\[([^\]=]*)\]\s*=(?!=)', 'tokens', 'once');
  if ! isempty (outs)
    names = regexp (outs{1}, '[A-Za-z]\w*', 'match');
  else
    one = regexp (code, '^([A-Za-z]\w*)\s*(=(?!=)|;?$)', 'tokens', 'once');
    if ! isempty (one)
      names = one(1);
    elseif ! isempty (code)
      names = {'ans'};
    else
      return;
    end
  end
  if numel (names) == 1
    checks(end+1, :) = {names{1}, ['[' comment ']']};
  elseif numel (parts) == numel (names)
    for k = 1:numel (names)
      checks(end+1, :) = {names{k}, ['[' parts{k} ']']};
    end
  end
end

function yes = agrees (got, want, text)
  % The same values, sizes and NaN places, and zeros of the same sign (the
  % class is not compared: the text cannot write one); where the text writes
  % a decimal fraction, values within half a unit of its last digit.
  yes = false;
  if ! (isnumeric (got) || islogical (got)) || ! (isnumeric (want) || islogical (want)) ...
     || ! isequal (size (got), size (want))
    return;
  end
  g = full (double (got(:)));
  w = full (double (want(:)));
  g = [real(g); imag(g)];
  w = [real(w); imag(w)];
  if ! isequal (isnan (g), isnan (w))
    return;
  end
  g = g(! isnan (g));
  w = w(! isnan (w));
  yes = isequal (g, w) && isequal (1 ./ g(g == 0), 1 ./ w(w == 0));
  decimals = regexp (text, '\d\.(\d+)', 'tokens');
  if ! yes && ! isempty (decimals)
    d = max (cellfun (@(t) numel (t{1}), decimals));
    yes = all (abs (g - w) <= 0.5 * 10^-d * (1 + 1e-9));
  end
end

function text = shown (v)
  if (isnumeric (v) || islogical (v)) && ndims (v) == 2
    text = mat2str (full (v), 6);
  else
    text = sprintf ('a %s of size %s', class (v), mat2str (size (v)));
  end
end
