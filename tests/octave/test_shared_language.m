% Every shipped .m file (toolbox/*.m, whoever adds it) is written in the
% language MATLAB and Octave share. Two detectors:
%  - Octave's own: the parser with the warning Octave:language-extension made
%    an error (it finds !, !=, ++, +=, ...);
%  - a scan of the code outside comments and strings for what that parser
%    lets through: # comments, double-quoted strings, endif/endfunction and
%    the other long end keywords, unwind_protect, **, and calls of functions
%    MATLAB lacks (printf, puts, fputs, fdisp, rows, columns).
% The scan is checked first on a file with every construct, so that a scan
% that found nothing could not pass unnoticed.

% SPDX-License-Identifier: BSD-3-Clause

root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
% (and scripts/make_contents.m, which make_modules runs in MATLAB too)
files = [dir(fullfile (root, 'toolbox', '*.m')); dir(fullfile (root, 'toolbox', 'private', '*.m')); ...
         dir(fullfile (root, 'scripts', '*.m'))];
assert (numel (files) > 0, 'no .m files in toolbox/');

function found = octave_only (text)
  % The Octave-only constructs of text, one description per finding.
  banned = {'endif', 'endwhile', 'endfor', 'endfunction', 'endswitch', ...
            'end_try_catch', 'end_unwind_protect', 'unwind_protect', ...
            'unwind_protect_cleanup', 'endparfor', 'printf', 'puts', 'fputs', ...
            'fdisp', 'rows', 'columns'};
  found = {};
  lines = regexp (text, '\r?\n', 'split');
  for i = 1:numel (lines)
    line = lines{i};
    code = '';
    k = 1;
    while k <= numel (line)
      c = line(k);
      if (c == '%')
        break;
      elseif (c == '#')
        found{end+1} = sprintf ('line %d: # comment', i);
        break;
      elseif (c == '"')
        found{end+1} = sprintf ('line %d: double-quoted string', i);
        break;
      elseif (c == '.' && k + 2 <= numel (line) && strcmp (line(k:k+2), '...'))
        break;  % a continuation: the rest of the line is a comment
      elseif (c == '''')
        prev = strtrim (code);
        if (! isempty (code) && ! isspace (code(end)) ...
            && ! isempty (regexp (prev(end), '[A-Za-z0-9_)\]}.'']', 'once')))
          code(end+1) = c;  % transpose
          k = k + 1;
        else
          % A single-quoted string: '' inside it is a quote.
          k = k + 1;
          while k <= numel (line)
            if (line(k) == '''' && k < numel (line) && line(k+1) == '''')
              k = k + 2;
            elseif (line(k) == '''')
              break;
            else
              k = k + 1;
            end
          end
          code = [code, ' S '];
          k = k + 1;
        end
        continue;
      else
        code(end+1) = c;
        k = k + 1;
      end
    end
    if (! isempty (strfind (code, '**')))
      found{end+1} = sprintf ('line %d: ** operator', i);
    end
    words = regexp (code, '(?<![A-Za-z0-9_.])[A-Za-z_][A-Za-z0-9_]*', 'match');
    for w = words(ismember (words, banned))
      found{end+1} = sprintf ('line %d: %s', i, w{1});
    end
  end
end

function msg = parse_error (file)
  % '' when Octave parses file without a language-extension warning.
  msg = '';
  state = warning ('query', 'Octave:language-extension');
  warning ('error', 'Octave:language-extension');
  try
    __parse_file__ (file);
  catch err
    msg = err.message;
  end
  warning (state.state, 'Octave:language-extension');
end

% Both detectors find what they are for.
probe = [tempname() '.m'];
fid = fopen (probe, 'w');
fprintf (fid, 'function y = probe_fn (x)\n  y = x'';\n  if (x != 1) y = 2; end\nend\n');
fclose (fid);
assert (! isempty (parse_error (probe)), 'the parser let != through');
delete (probe);
sample = sprintf (['y = x'' + [1 2]''; %% printf in a comment, "quoted"\n', ...
                   's = ''it''''s "fine" # here''; disp (s)\n', ...
                   '# comment\n', 'z = "dq";\n', 'if x, y = 1; endif\n', ...
                   'printf (''%%d'', rows (x)); q = x ** 2; fdisp (1, columns (x))\n', ...
                   'a = b.rows; fprintf (''x'')\n']);
got = octave_only (sample);
want = {'line 3: # comment', 'line 4: double-quoted string', 'line 5: endif', ...
        'line 6: ** operator', 'line 6: printf', 'line 6: rows', 'line 6: fdisp', 'line 6: columns'};
assert (isequal (got, want), 'the scan found: %s', strjoin (got, '; '));

failures = {};
for f = 1:numel (files)
  file = fullfile (files(f).folder, files(f).name);
  msg = parse_error (file);
  if (! isempty (msg))
    failures{end+1} = sprintf ('%s: %s', files(f).name, msg);
  end
  for hit = octave_only (fileread (file))
    failures{end+1} = sprintf ('%s: %s', files(f).name, hit{1});
  end
end
fprintf ('shared language: %d files checked\n', numel (files));
if (! isempty (failures))
  error ('test_shared_language:failed', 'Octave-only constructs in shipped files:\n%s', ...
         strjoin (failures, "\n"));
end
