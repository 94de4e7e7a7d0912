% Every module called with a table of hostile arguments in one Octave process:
% wrong input and output counts, wrong classes, empty and 3-d arrays, NaN and
% Inf where sizes, ranks, indices, codes and scales go, out-of-range indices,
% malformed index pairs. Each call must return or raise an error with a message;
% afterwards every module still gives the answer it gave before.
% The valid calls (module, arguments, outputs, whether two runs agree) come from
% the one table the fault sweep and the fuzz seeds are made from: valid_calls.m,
% written at build time from tests/support/valid_calls.cpp.

% SPDX-License-Identifier: BSD-3-Clause

calls = valid_calls ();
W = zeros (3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;

hostile = {[], zeros(0, 3), zeros(3, 0), NaN, Inf, -Inf, -1, 0, -0, 0.4, 2.5, 1e10, 2^31, 2^32, ...
           -2^31 - 1, 1e300, 'abc', '', {}, {1, 2}, {[1 NaN]}, {'x'}, {[0 4]}, true, false, ...
           logical([1 0; 0 1]), single(2), int8(3), uint32(7), uint32([0; 1]), uint32([0; 5; 2]), ...
           uint32(2^32 - 1), int32([1 2]), sparse([1 0; 0 2]), sparse(3, 3), complex(1, 2), ...
           complex([1 2; 3 4], [1 1; 1 1]), zeros(2, 2, 2), ones(3), rand(4, 5), [NaN NaN], 1:5, ...
           (1:5)', -magic(3), struct('a', 1), @sin, uint32([0; 0; 1; 1]), uint32([4; 2; 0])};

function ok = survives (name, args, nout)
  % One call: returns, or ends with a non-empty message.
  ok = true;
  try
    out = cell (1, nout);
    [out{1:nout}] = feval (name, args{:});
  catch err
    if (isempty (err.message))
      ok = false;
    end
  end
end

rand ('seed', 7);
tried = 0;
reference = cell (rows (calls), 1);
for c = 1:rows (calls)
  [name, args, nout] = calls{c, 1:3};
  reference{c} = cell (1, nout);
  [reference{c}{1:nout}] = feval (name, args{:});
end

for c = 1:rows (calls)
  [name, args, nout] = calls{c, 1:3};
  failed = {};
  % Wrong input and output counts.
  for nin = 0:numel (args) + 2
    a = repmat (args, 1, 3)(1:nin);  % up to two more than the valid call holds, even with one
    for no = [0 1 nout nout + 1 5]
      tried++;
      if (! survives (name, a, no)), failed{end+1} = sprintf ('%d inputs, %d outputs', nin, no); end
    end
  end
  % One argument replaced by each hostile value.
  for p = 1:numel (args)
    for h = 1:numel (hostile)
      a = args; a{p} = hostile{h};
      tried++;
      if (! survives (name, a, nout)), failed{end+1} = sprintf ('argument %d = hostile %d', p, h); end
    end
  end
  % Two arguments replaced at random.
  for r = 1:60
    a = args;
    p = randperm (numel (args), min (2, numel (args)));
    for q = p
      a{q} = hostile{randi (numel (hostile))};
    end
    tried++;
    if (! survives (name, a, nout)), failed{end+1} = sprintf ('random pair %d', r); end
  end
  if (! isempty (failed))
    error ('hostile:%s: calls ended without a message: %s', name, strjoin (failed, '; '));
  end
end

% Still alive, and every module still gives its answer (a random sample: an answer).
for c = 1:rows (calls)
  [name, args, nout, repeatable] = calls{c, :};
  again = cell (1, nout);
  [again{1:nout}] = feval (name, args{:});
  for k = 1:nout * repeatable
    expect_same (again{k}, reference{c}{k}, sprintf ('%s output %d after the hostile calls', name, k));
  end
end
expect_same (zelLinkScore (W, [1 2], 3), 65/4, 'zelLinkScore');
expect_same (peaktotal ([1 5; 2 0], [3 1; 4 6]), [8 7; 7 8], 'peaktotal');
printf ('\n%d hostile calls survived\n', tried);  % after the scales edgecrossweight prints
