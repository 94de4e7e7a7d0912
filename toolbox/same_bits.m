%SAME_BITS  Check that two arrays hold the same values, to the bit.
%
%   same_bits(GOT, WANT) returns quietly when GOT and WANT have the same
%   class, size and sparsity, NaN in the same places, and every other value
%   the same bits (real and imaginary parts; so 0 and -0 differ), and ends
%   with an error that names the first difference otherwise. isequal and
%   assert alone do not tell 0 from -0, nor one NaN from another place's:
%   the modules' results are the same bits on every host and for every
%   thread count, and their tests check that with this function.
%
%   Inputs
%     GOT, WANT  numeric or logical arrays, full or sparse; the values are
%                compared as doubles.
%
%   Errors
%     differs  "same_bits: the classes differ: <got> against <want>"
%     differs  "same_bits: the sizes differ: <got> against <want>"
%     differs  "same_bits: one is sparse, the other full"
%     differs  "same_bits: NaN stands in other places"
%     differs
%       "same_bits: value k differs in its bits: <got> against <want>"
%       (values counted down the real parts, then the imaginary parts;
%       the bits in hexadecimal)
%   Identifiers are linkseg:same_bits:<reason>, the reason shown first.
%
%   Example:
%     same_bits ([1 NaN 0], [1 NaN 0])   % the same bits: returns quietly
%
%   See also isequal, num2hex.

% SPDX-License-Identifier: BSD-3-Clause
function same_bits (got, want)
  if ~strcmp (class (got), class (want))
    error ('linkseg:same_bits:differs', 'same_bits: the classes differ: %s against %s', class (got), class (want));
  end
  if ~isequal (size (got), size (want))
    error ('linkseg:same_bits:differs', 'same_bits: the sizes differ: %s against %s', ...
           mat2str (size (got)), mat2str (size (want)));
  end
  if issparse (got) ~= issparse (want)
    error ('linkseg:same_bits:differs', 'same_bits: one is sparse, the other full');
  end
  g = full (double (got(:)));
  w = full (double (want(:)));
  g = [real(g); imag(g)];
  w = [real(w); imag(w)];
  if ~isequal (isnan (g), isnan (w))
    error ('linkseg:same_bits:differs', 'same_bits: NaN stands in other places');
  end
  g(isnan (g)) = 0;
  w(isnan (w)) = 0;
  k = find (typecast (g, 'uint64') ~= typecast (w, 'uint64'), 1);
  if ~isempty (k)
    error ('linkseg:same_bits:differs', 'same_bits: value %d differs in its bits: %s against %s', ...
           k, num2hex (g(k)), num2hex (w(k)));
  end
end

%!test
%! same_bits ([1 NaN -0], [1 NaN -0]);
%! same_bits (sparse ([0 2; NaN 0]), sparse ([0 2; NaN 0]));
%! same_bits (complex (1, -0), complex (1, -0));
%! same_bits (zeros (0, 3), zeros (0, 3));
%!error <the classes differ: single against double> same_bits (single (1), 1)
%!error <the sizes differ: \[1 2\] against \[2 1\]> same_bits ([1 2], [1; 2])
%!error <one is sparse, the other full> same_bits (sparse (1), 1)
%!error <NaN stands in other places> same_bits ([1 NaN], [NaN 1])
%!error <value 1 differs in its bits: 0000000000000000 against 8000000000000000> same_bits (0, -0)
%!error <value 3 differs in its bits> same_bits (complex ([1 2], [0 3]), complex ([1 2], [-0 3]))
%!error id=linkseg:same_bits:differs same_bits (1, 2)
