function test_output_counts ()
  % A request for more outputs than a module has ends with "Too many output
  % arguments." and the module's identifier, after the module's own checks; the
  % same call with as many outputs as the module has succeeds.

  % SPDX-License-Identifier: BSD-3-Clause
  W = zeros (3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
  C = {[1 2], 3};
  calls = {
    'zelLinkScore',      3, {W, [1 2], 3}
    'zelOneWayScore',    1, {W, C, 1, 2}
    'zelOneWayScoreAll', 1, {W, C, 1}
    'zelSeedGrid',       2, {W, C, true}
    'zelSeedGridNear',   2, {W, C, 1}
    'rukLeastUpper',     3, {magic(3), 3}
    'rukLeastNear',      3, {magic(3), 3}
    'peaktotal',         1, {magic(3), magic(3)}
    'peaktotalhalf',     1, {magic(3), magic(3)}
  };
  for c = 1:rows (calls)
    [name, most, args] = calls{c, :};
    out = cell (1, most);
    [out{:}] = feval (name, args{:});   % as many as there are: fine
    out = cell (1, most + 1);
    expect_error (@() many_outputs (name, most + 1, args), 'Too many output arguments.', ...
                  ['linkseg:' name ':tooManyOutputs']);
  end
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
