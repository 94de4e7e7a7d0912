function expect_same (got, want, label)
  % EXPECT_SAME  got and want must have the same class, size and values, bit for
  %   bit: signed zeros must agree; NaN matches NaN whatever its payload.

  % SPDX-License-Identifier: BSD-3-Clause
  if (nargin < 3)
    label = 'value';
  end
  if (! strcmp (class (got), class (want)))
    error ('expect_same:class', '%s: class %s, expected %s', label, class (got), class (want));
  end
  if (! isequal (size (got), size (want)))
    error ('expect_same:size', '%s: size %s, expected %s', label, mat2str (size (got)), mat2str (size (want)));
  end
  if (issparse (got) != issparse (want))
    error ('expect_same:sparse', '%s: sparsity differs', label);
  end
  if (isfloat (got))
    g = full (got(:)); w = full (want(:));
    parts = {real(g), real(w); imag(g), imag(w)};
    for k = 1:2
      a = parts{k,1}; b = parts{k,2};
      nan_a = isnan (a); nan_b = isnan (b);
      if (any (nan_a != nan_b))
        error ('expect_same:nan', '%s: NaN at different places (first at %d)', label, find (nan_a != nan_b, 1));
      end
      a(nan_a) = 0; b(nan_b) = 0;
      if (isa (a, 'double'))
        bad = find (typecast (a, 'uint64') != typecast (b, 'uint64'), 1);
      else
        bad = find (typecast (single (a), 'uint32') != typecast (single (b), 'uint32'), 1);
      end
      if (! isempty (bad))
        error ('expect_same:value', '%s: element %d is %.17g, expected %.17g', label, bad, a(bad), b(bad));
      end
    end
  elseif (! isequal (got, want))
    error ('expect_same:value', '%s: values differ', label);
  end
end
