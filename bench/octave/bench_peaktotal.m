% peaktotal and peaktotalhalf against the loop a user writes in Octave: one
% broadcast comparison and sum per k.
% Prints: BENCH <module> <case> <octave_seconds> <module_seconds>

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 2);

function C = octave_whole (A, B)
  C = zeros (rows (A));
  for k = 1:rows (A)
    C = C + max (A(:,k), B(k,:));   % NaN-free data: max is the documented term
  end
end
function C = octave_half (A, B)
  n = rows (A); C = zeros (n);
  for k = 1:n
    T = repmat (B(k,:), n, 1); a = repmat (A(:,k), 1, n);
    take = (a - T) >= 1e-8; T(take) = a(take);
    C = C + T;
  end
  C = triu (C, 1);
end

% The results agree (checked at the smaller size); the larger size is timed over
% fewer runs of the Octave loop to keep the script short.
for n = [256 512]
  A = round (rand (n) * 100) / 100; B = round (rand (n) * 100) / 100;   % ties are common
  if (n == 256 && (! isequal (peaktotal (A, B), octave_whole (A, B)) || ! isequal (peaktotalhalf (A, B), octave_half (A, B))))
    error ('bench_peaktotal: results differ at n = %d', n);
  end
  reps = 3 - 2 * (n > 256);
  printf ('BENCH peaktotal n%d %g %g\n', n, bench_time (@() octave_whole (A, B), reps), bench_time (@() peaktotal (A, B)));
  printf ('BENCH peaktotalhalf n%d %g %g\n', n, bench_time (@() octave_half (A, B), reps), bench_time (@() peaktotalhalf (A, B)));
end
