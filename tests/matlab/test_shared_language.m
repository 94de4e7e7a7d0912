% The shipped .m files (toolbox/) keep to the language MATLAB and Octave share,
% so that they run in MATLAB, which no test here can start: outside comments
% and single-quoted strings no Octave-only syntax or function -- !, !=,
% double-quoted strings, # comments, endfunction and its kin, ++ and +=,
% printf or puts, rows or columns.
root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
files = dir (fullfile (root, 'toolbox', '*.m'));
assert (numel (files) > 0, 'no toolbox files');
forbidden = {'!', '"', '#', '\<end(function|if|while|for|switch|_try_catch|_unwind_protect)\>', ...
             '\<unwind_protect\>', '(\+\+|--|\+=|-=|\*=|/=)', '\<(printf|puts|fputs|fdisp)\s*\(', ...
             '\<(rows|columns)\s*\('};
found = {};
for f = 1:numel (files)
  lines = strsplit (fileread (fullfile (root, 'toolbox', files(f).name)), "\n");
  for n = 1:numel (lines)
    code = regexprep (lines{n}, '(^|[\s(\[{,;=])''([^'']|'''')*''', '$1S');
    code = regexprep (code, '%.*$', '');
    for p = 1:numel (forbidden)
      if ! isempty (regexp (code, forbidden{p}, 'once'))
        found{end+1} = sprintf ('%s:%d: %s', files(f).name, n, strtrim (lines{n}));
        break;
      end
    end
  end
end
assert (isempty (found), 'Octave-only code in shipped files:\n%s', strjoin (found, "\n"));
