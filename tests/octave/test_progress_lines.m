function test_progress_lines ()
  % The progress lines of the compiled stages in a real Octave, reported at
  % every poll (LINKSEG_TEST_PROGRESS_EVERY=0, the test seam): linkseg_knn and
  % regiontree print "  <module>: P% (S s[, about L s left])" lines only when
  % verbose, the percentages never fall and the last line is the 100% one; the
  % workflows' verbose passes through to them; results are the same bits with
  % and without verbose.

  % SPDX-License-Identifier: BSD-3-Clause
  setenv ('LINKSEG_TEST_PROGRESS_EVERY', '0');
  cleanup = onCleanup (@() unsetenv ('LINKSEG_TEST_PROGRESS_EVERY'));
  rand ('seed', 3); randn ('seed', 3);

  X = randn (4000, 3);
  [I1, D1] = linkseg_knn (X, 6);
  quiet = evalc ('[I0, D0] = linkseg_knn (X, 6, ''verbose'', false);');
  loud = evalc ('[I2, D2] = linkseg_knn (X, 6, ''verbose'', true);');
  assert (quiet, '');
  check_lines (loud, 'linkseg_knn');
  assert (isequal (I0, I1) && isequal (D0, D1) && isequal (I2, I1) && isequal (D2, D1));

  img = 0.2 + 0.05 * rand (60, 80); img(10:40, 20:50) += 0.5;
  [s1, r1, m1] = regiontree (img(:), size (img), 3, 0.02, 10, 0);
  loud = evalc ('[s2, r2, m2] = regiontree (img(:), size (img), 3, 0.02, 10, 0, true);');
  check_lines (loud, 'regiontree');
  assert (isequal (s1, s2) && isequal (r1, r2) && isequal (m1, m2));

  % The workflows: their own lines, and the compiled stage's among them.
  out = evalc ('c1 = linkseg_cluster (X, 3, ''verbose'', true);');
  assert (! isempty (regexp (out, '(^|\n)  linkseg_knn: 100% \(\d+\.\d s\)\n', 'once')), out);
  assert (isequal (c1, linkseg_cluster (X, 3)));
  out = evalc ('g1 = linkseg_segment (img, 3, ''verbose'', true);');
  assert (! isempty (regexp (out, '(^|\n)  regiontree: 100% \(\d+\.\d s\)\n', 'once')), out);
  assert (isequal (g1, linkseg_segment (img, 3)));
  printf ('progress lines: linkseg_knn, regiontree and their workflows\n');
end

function check_lines (text, module)
  lines = strsplit (regexprep (text, "\n$", ""), "\n");
  assert (numel (lines) >= 2, 'only %d lines: %s', numel (lines), text);
  before = 0;
  for k = 1:numel (lines)
    t = regexp (lines{k}, ['^  ' module ': (\d+)% \(\d+\.\d s(, about \d+ s left)?\)$'], 'tokens', 'once');
    assert (! isempty (t), 'not a progress line: "%s"', lines{k});
    p = str2double (t{1});
    assert (p >= before && p <= 100, 'the fraction fell or passed 100%%: %s', text);
    before = p;
  end
  assert (! isempty (regexp (lines{end}, ['^  ' module ': 100% \(\d+\.\d s\)$'], 'once')), lines{end});
end
