function test_output_counts ()
  % A request for more outputs than a module has ends with the tooManyOutputs
  % message its help lists ("Too many output arguments." unless it keeps its
  % own words) and the module's identifier, after the module's own checks; the
  % same call with as many outputs as the module has succeeds. The modules are
  % those of the valid-call table (valid_calls.m, one call each) whose help
  % lists tooManyOutputs; how many outputs each has is read from
  % functionSignatures.json.

  % SPDX-License-Identifier: BSD-3-Clause
  root = fileparts (fileparts (fileparts (mfilename ('fullpath'))));
  sig = jsondecode (fileread (fullfile (root, 'toolbox', 'functionSignatures.json')));
  table = valid_calls ();
  [names, first] = unique (table(:, 1), 'first');
  checked = 0;
  for c = 1:numel (names)
    name = names{c};
    args = table{first(c), 2};
    help = fileread (fullfile (root, 'toolbox', [name '.m']));
    listed = regexp (help, '\n%     tooManyOutputs\s+(?:%\s+)?"([^"]*)"', 'tokens', 'once');
    if (isempty (listed))
      continue;   % the host's own words answer: not the module's check
    end
    message = strrep (listed{1}, '\n', "\n");
    most = numel (sig.(name).outputs);
    out = cell (1, most);
    [out{:}] = feval (name, args{:});   % as many as there are: fine
    expect_error (@() many_outputs (name, most + 1, args), message, ['linkseg:' name ':tooManyOutputs']);
    checked = checked + 1;
  end
  assert (checked >= 9, 'only %d modules checked', checked);
  % The module's own checks come first.
  expect_error (@() many_outputs ('zelLinkScore', 4, {ones(2, 3), 1, 1}), 'graphW is not a square matrix!');
  expect_error (@() many_outputs ('peaktotal', 2, {ones(2, 3), 1}), "Input matrixes are not square matrix!\n");
  expect_error (@() many_outputs ('rukLeastUpper', 4, {ones(2, 3), 1}), 'affinityTab is not valid!');
  % rukLowestRanked keeps its own words, and tests the count before the size.
  expect_error (@() many_outputs ('rukLowestRanked', 3, {magic(3), 2, 1}), 'too many output!', ...
                'linkseg:rukLowestRanked:tooManyOutputs');
end

function many_outputs (name, count, args)
  out = cell (1, count);
  [out{:}] = feval (name, args{:});
end
