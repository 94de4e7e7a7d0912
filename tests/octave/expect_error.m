function err = expect_error (f, msg, id)
  % EXPECT_ERROR  Call f(); it must raise an error whose message is msg.
  %   The host puts "<function>: " before a module's message; a trailing line
  %   feed in msg may be kept or dropped by the host. When id is given the
  %   error identifier must equal it. Returns the error caught.

  % SPDX-License-Identifier: BSD-3-Clause
  try
    f ();
  catch err
    got = err.message;
    want = regexprep (msg, '\n$', '');
    gotc = regexprep (got, '\n$', '');
    ok = strcmp (gotc, want) || (numel (gotc) > numel (want) + 1 ...
         && strcmp (gotc(end-numel(want)-1:end), [': ' want]));
    if (! ok)
      error ('expect_error:message', 'expected message "%s", got "%s"', want, got);
    end
    if (nargin > 2 && ! strcmp (err.identifier, id))
      error ('expect_error:id', 'expected identifier "%s", got "%s"', id, err.identifier);
    end
    return;
  end
  error ('expect_error:none', 'expected an error "%s", but the call returned', msg);
end
