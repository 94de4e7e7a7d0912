% Octave calls of linewise_apply as users make them.

% SPDX-License-Identifier: BSD-3-Clause

X = [1 2; 3 4];
expect_same (linewise_apply (X, [10 20], [100; 200], 1), [111 122; 213 224], 'add example');
expect_same (linewise_apply (X, [10 20], [1; 2], 2), [10 40; 60 160], 'multiply example');

% Codes are truncated toward zero; anything but 1 and 2 gives zeros, silently.
for code = {1, 1.7, int8(1), true}
  expect_same (linewise_apply (X, [10 20], [1; 2], code{1}), [12 23; 15 26], sprintf ('code %g', double (code{1})));
end
for code = {2, 2.9, single(2.5), uint64(2)}
  expect_same (linewise_apply (X, [10 20], [1; 2], code{1}), [10 40; 60 160], sprintf ('code %g', double (code{1})));
end
for code = [0 0.99 -0.5 -1 3 NaN Inf -Inf 1e300 2^32+1]
  expect_same (linewise_apply (X, [10 20], [1; 2], code), zeros (2), sprintf ('code %g', code));
end

% Bit for bit what Octave's broadcasting gives, NaN, infinities and signed zeros included.
R = randn (300, 70) .* 10 .^ randi ([-300 300], 300, 70);
R(randi (numel (R), 1, 50)) = NaN; R(randi (numel (R), 1, 50)) = -Inf; R(randi (numel (R), 1, 50)) = -0;
r = randn (1, 70) .* 10 .^ randi ([-20 20], 1, 70); c = randn (300, 1); c(7) = -0; c(9) = Inf;
expect_same (linewise_apply (R, r, c, 1), (r + R) + c, 'random add');
expect_same (linewise_apply (R, r, c, 2), (r .* R) .* c, 'random multiply');
expect_same (linewise_apply (complex (R, 1), r, c, 1), (r + R) + c, 'real part of complex X');

% Empty shapes.
expect_same (linewise_apply (zeros (3, 0), zeros (1, 0), ones (3, 1), 1), zeros (3, 0), '3x0');
expect_same (linewise_apply (zeros (0, 4), ones (1, 4), zeros (0, 1), 2), zeros (0, 4), '0x4');
expect_same (linewise_apply ([], zeros (1, 0), zeros (0, 1), 1), zeros (0, 0), '0x0');

% Errors, in their documented order, each leaving Octave running.
msg_out = "The number of outputs should not be larger than 1\n";
msg_in = "The number of inputs should be 4: X, vrow, vcol, opcode\n";
msg_row = "The size of the row vector is illegal, it should be 1 x n.\n";
msg_col = "The size of the column vector is illegal, it should be m x 1.\n";
function two_outputs (varargin)
  [a, b] = linewise_apply (varargin{:});
end
expect_error (@() two_outputs (X, [1 2], [1; 2], 1), msg_out, 'linkseg:linewise_apply:tooManyOutputs');
expect_error (@() two_outputs (X, [1 2], [1; 2]), msg_out);
expect_error (@() linewise_apply (X, [1 2], [1; 2]), msg_in, 'linkseg:linewise_apply:wrongInputCount');
expect_error (@() linewise_apply (X, [1 2], [1; 2], 1, 1), msg_in);
expect_error (@() linewise_apply (X, [1; 2], [1; 2], 1), msg_row, 'linkseg:linewise_apply:badRowVector');
expect_error (@() linewise_apply (X, [1 2 3], [1; 2], 1), msg_row);
expect_error (@() linewise_apply (zeros (2, 0), [], [1; 2], 1), msg_row);
expect_error (@() linewise_apply (X, [1 2], [1 2], 1), msg_col, 'linkseg:linewise_apply:badColumnVector');
expect_error (@() linewise_apply (zeros (0, 2), [1 2], [], 1), msg_col);
expect_error (@() linewise_apply (single (X), [1 2], [1; 2], 1), 'X must be a full double array');
expect_error (@() linewise_apply (X, int32 ([1 2]), [1; 2], 1), 'vrow must be a full double array');
expect_error (@() linewise_apply (X, [1 2], sparse ([1; 2]), 1), 'vcol must be a full double array');
expect_error (@() linewise_apply (X, [1 2], [1; 2], {1}), 'opcode must be a number', 'linkseg:linewise_apply:notNumber');
% The code is read as the host's scalar read reads it: 'a' is 97 (zeros), a sparse
% 2 multiplies, a logical true adds.
expect_same (linewise_apply (X, [1 2], [1; 2], 'a'), zeros (2), 'char code');
expect_same (linewise_apply (X, [1 2], [1; 2], sparse (2)), linewise_apply (X, [1 2], [1; 2], 2), 'sparse code');
expect_same (linewise_apply (X, [1 2], [1; 2], true), linewise_apply (X, [1 2], [1; 2], 1), 'logical code');
expect_same (linewise_apply (X, [1 2], [1; 2], int8 (2)), linewise_apply (X, [1 2], [1; 2], 2), 'int8 code');
expect_error (@() linewise_apply (X, [1 2], [1; 2], []), 'opcode must not be empty');

% Still alive and still right.
expect_same (linewise_apply (X, [10 20], [100; 200], 1), [111 122; 213 224], 'after errors');
