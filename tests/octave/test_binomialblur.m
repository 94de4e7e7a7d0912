% binomialblur as users call it: the same bits as the Octave passes it replaced
% (the literal code below, padded copy and all) on assorted sizes and values,
% at 1, 2, 3 and 8 threads on a matrix large enough to be split; and the
% blur of flips and transposes.

% SPDX-License-Identifier: BSD-3-Clause

rand ('seed', 5);

function b = literal_blur (a)
  p = a([1 1 1:end end end], [1 1 1:end end end]);
  b = along_rows (down_columns (p));
  b = b + down_columns (along_rows (p));
  b = b * 0.5;
end

function y = down_columns (x)
  y = (x(1:end-4, :) + x(5:end, :)) * (1 / 16);
  y = y + (x(2:end-3, :) + x(4:end-1, :)) * (4 / 16);
  y = y + x(3:end-2, :) * (6 / 16);
end

function y = along_rows (x)
  y = (x(:, 1:end-4) + x(:, 5:end)) * (1 / 16);
  y = y + (x(:, 2:end-3) + x(:, 4:end-1)) * (4 / 16);
  y = y + x(:, 3:end-2) * (6 / 16);
end

function same_blur (a, what)
  b = binomialblur (a);
  want = literal_blur (a);
  if ! (isequal (size (b), size (want)) && isequal (typecast (b(:), 'uint64'), typecast (want(:), 'uint64')))
    error ('binomialblur differs from the literal passes: %s', what);
  end
end

for s = [1 1; 1 9; 8 1; 2 2; 3 4; 4 3; 5 5; 31 17; 17 64]'
  a = (rand (s') - 0.5) .* 2 .^ round (60 * rand (s') - 30);
  same_blur (a, sprintf ('%d-by-%d', s));
end
same_blur (double (rand (40, 50) > 0.5), 'binary');
same_blur (round (255 * rand (30, 30)) / 255, 'uint8 levels');

% Threads: each count splits this matrix among as many as it allows.
a = rand (1200, 1900) .* 2 .^ round (20 * rand (1200, 1900) - 10);
want = literal_blur (a);
old = linkseg_threads (1);
unwind_protect
  for t = [1 2 3 8]
    linkseg_threads (t);
    b = binomialblur (a);
    if ! isequal (typecast (b(:), 'uint64'), typecast (want(:), 'uint64'))
      error ('binomialblur at %d threads differs from the literal passes', t);
    end
  end
unwind_protect_cleanup
  linkseg_threads (old);
end_unwind_protect

% Flips and transposes give the flipped and transposed blur.
a = rand (23, 41);
b = binomialblur (a);
assert (isequal (binomialblur (a'), b') && isequal (binomialblur (rot90 (a, 2)), rot90 (b, 2)));
