% linkseg_segment as users call it: piecewise-constant images recovered
% exactly (small images solved directly, larger ones over coarser grids), every
% image class, every error with its identifier, determinism, and the effect of
% every option.

% SPDX-License-Identifier: BSD-3-Clause

id = @(reason) ['linkseg:linkseg_segment:' reason];

function truth = by_first (labels)
  [~, firstAt, j] = unique (labels(:), 'first');
  [~, order] = sort (firstAt);
  rank(order) = 1:numel (order);
  truth = reshape (rank(j), size (labels));
end

% ---- Known answers.
% three regions: two halves and a square inside the left one
t3 = ones (24, 32); t3(:, 17:end) = 2; t3(5:12, 4:11) = 3;
img3 = [0 1 0.5](t3);
% a 90-by-120 image (more than 5000 pixels: solved over coarser grids) with
% three discs on a shaded background
[u, v] = meshgrid (((1:120) - 0.5) / 120, ((1:90) - 0.5) / 90);
t4 = ones (90, 120);
t4((u - 0.25) .^ 2 + (v - 0.3) .^ 2 < 0.17 ^ 2) = 2;
t4((u - 0.72) .^ 2 + (v - 0.35) .^ 2 < 0.19 ^ 2) = 3;
t4((u - 0.4) .^ 2 + (v - 0.76) .^ 2 < 0.15 ^ 2) = 4;
img4 = [0.5 0.95 0.05 0.9](t4) + 0.05 * v;
cases = {'three regions', img3, t3, 3, 1; 'four shapes', img4, t4, 4, 2};
for c = 1:rows (cases)
  [name, img, truth, K, levels] = cases{c, :};
  [s, info] = linkseg_segment (img, K);
  assert (isequal (size (s), size (truth)) && isa (s, 'double'), '%s: segments are %s', name, mat2str (size (s)));
  assert (isequal (s, by_first (truth)), '%s: %d pixels differ', name, nnz (s != by_first (truth)));
  assert (info.levels == levels, '%s: %d levels', name, info.levels);
  assert (numel (info.eigenvalues) == K && issorted (flipud (info.eigenvalues)) && info.operatorApplications > K);
  [again, info2] = linkseg_segment (img, K);
  assert (isequal (again, s) && isequal (rmfield (info2, 'times'), rmfield (info, 'times')), '%s: not deterministic', name);
end

% Every image class: integers are scaled by their largest value; an RGB image
% is segmented by its grey values.
[s3, i3] = linkseg_segment (img3, 3);
assert (isequal (linkseg_segment (uint8 (255 * img3), 3), s3));
assert (isequal (linkseg_segment (uint16 (65535 * img3), 3), s3));
assert (isequal (linkseg_segment (single (img3), 3), s3));
assert (isequal (linkseg_segment (repmat (img3, [1 1 3]), 3), s3));
rgb = zeros (24, 32, 3); rgb(:, 17:end, 1) = 1; rgb(:, 1:16, 3) = 1;    % red and blue differ in grey
assert (isequal (linkseg_segment (rgb, 2), by_first (t3 == 2) + 0));
half = false (20, 20); half(:, 11:end) = true;
assert (isequal (linkseg_segment (half, 2), by_first (half) + 0));
flat = linkseg_segment (zeros (8, 8), 2);                  % no edges: still K numbered segments
assert (isequal (size (flat), [8 8]) && isequal (unique (flat)', 1:2) && flat(1) == 1);
assert (isequal (size (linkseg_segment (rand (2, 9), 2)), [2 9]));

% ---- Options and their effects.
[pairIdx, pairStart] = gridlinks ([24 32], 2);
[~, ir] = linkseg_segment (img3, 3, 'radius', 2);
[~, ps5] = gridlinks ([24 32], 5);
assert (i3.pairs == double (ps5(end)) && ir.pairs == double (pairStart(end)));
[~, ps23] = gridlinks ([24 32], [2 3]);
[~, irc] = linkseg_segment (img3, 3, 'radius', [2 3]);
assert (irc.pairs == double (ps23(end)));
[~, isample] = linkseg_segment (img3, 3, 'sample', 0.3);
assert (isample.pairs < 0.5 * i3.pairs, 'sample: %d of %d pairs', isample.pairs, i3.pairs);
[~, isg] = linkseg_segment (img3, 3, 'sigma', 0.5);
assert (isg.sigma == 0.5 && i3.sigma < 0.5 && isg.kept > i3.kept);
[~, ith] = linkseg_segment (img3, 3, 'threshold', 0.5);
[~, ith0] = linkseg_segment (img3, 3, 'threshold', 0);
assert (ith.kept < i3.kept && i3.kept <= ith0.kept && ith0.kept <= i3.pairs);
[s6, i6] = linkseg_segment (img3, 3, 'eigenvectors', 6);
assert (numel (i6.eigenvalues) == 6 && isequal (unique (s6)', 1:3));
[~, ism0] = linkseg_segment (img4, 4, 'smoothing', 0);
[~, ism2] = linkseg_segment (img4, 4);
[~, ism5] = linkseg_segment (img4, 4, 'smoothing', 5);
assert (ism2.operatorApplications - ism0.operatorApplications == 2 * 4 ...
        && ism5.operatorApplications - ism0.operatorApplications == 5 * 4, 'smoothing products %d %d %d', ...
        ism0.operatorApplications, ism2.operatorApplications, ism5.operatorApplications);
out = evalc ('linkseg_segment (img3, 3, ''verbose'', true);');
for st = {'gridlinks', 'edges', 'edgecrossweight', 'dropsmall', 'sidescale', 'eigs', 'k-means'}
  assert (! isempty (regexp (out, ['\n  ' st{1} ' .*\[[0-9.]+ s\]'], 'once')), 'stage %s not printed:\n%s', st{1}, out);
end
assert (! isempty (regexp (out, 'sigma = [0-9.]+ \(derived\)', 'once')));
assert (! isempty (strfind (evalc ('linkseg_segment (img3, 3, ''sigma'', 0.25, ''verbose'', 1);'), 'sigma = 0.25000 (given)')));
assert (isempty (evalc ('linkseg_segment (img3, 3);')), 'prints without verbose');
for f = {'gridlinks', 'edges', 'edgecrossweight', 'dropsmall', 'sidescale', 'eigs', 'kmeans', 'total'}
  assert (isscalar (i3.times.(f{1})) && i3.times.(f{1}) >= 0, f{1});
end

% ---- Errors: every message with its identifier; Octave stays up.
badImage = 'linkseg_segment: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, uint16, single, double or logical';
nanImg = img3; nanImg(7, 5) = NaN; nanImg(3, 9) = Inf;
infImg = repmat (img3, [1 1 3]); infImg(2, 2, 3) = -Inf;
errs = {
  @() linkseg_segment (img3),                      'linkseg_segment: two inputs are needed: img and K', 'wrongInputCount'
  @() linkseg_segment (int8 (img3), 2),            badImage, 'badImage'
  @() linkseg_segment ({img3}, 2),                 badImage, 'badImage'
  @() linkseg_segment (ones (8, 8, 2), 2),         badImage, 'badImage'
  @() linkseg_segment (ones (8, 8, 3, 2), 2),      badImage, 'badImage'
  @() linkseg_segment (complex (img3), 2),         badImage, 'badImage'
  @() linkseg_segment (sparse (img3), 2),          badImage, 'badImage'
  @() linkseg_segment (ones (1, 40), 2),           'linkseg_segment: img must have at least 2 rows and 2 columns', 'tooSmall'
  @() linkseg_segment (ones (40, 1, 3), 2),        'linkseg_segment: img must have at least 2 rows and 2 columns', 'tooSmall'
  @() linkseg_segment (nanImg, 2),                 'linkseg_segment: img holds NaN at row 7, column 5', 'notFinite'
  @() linkseg_segment (infImg, 2),                 'linkseg_segment: img holds Inf at row 2, column 2', 'notFinite'
  @() linkseg_segment (img3, 1),                   'linkseg_segment: K must be a whole number of at least 2', 'badK'
  @() linkseg_segment (img3, 2.5),                 'linkseg_segment: K must be a whole number of at least 2', 'badK'
  @() linkseg_segment (img3, [2 3]),               'linkseg_segment: K must be a whole number of at least 2', 'badK'
  @() linkseg_segment (ones (4, 5), 6),            'linkseg_segment: 6 segments are too many for 20 pixels (at most 5)', 'tooManySegments'
  @() linkseg_segment (img3, 2, 'radius'),         'linkseg_segment: options come as name, value pairs', 'badOption'
  @() linkseg_segment (img3, 2, 'bogus', 1),       'linkseg_segment: unknown option bogus', 'unknownOption'
  @() linkseg_segment (img3, 2, {1}, 1),           'linkseg_segment: unknown option of class cell', 'unknownOption'
  @() linkseg_segment (img3, 2, 'radius', 0),      'linkseg_segment: radius must be a whole number of at least 1, or two', 'badOption'
  @() linkseg_segment (img3, 2, 'radius', [1 2 3]), 'linkseg_segment: radius must be a whole number of at least 1, or two', 'badOption'
  @() linkseg_segment (img3, 2, 'sample', 0),      'linkseg_segment: sample must be a number in (0, 1]', 'badOption'
  @() linkseg_segment (img3, 2, 'sample', 1.5),    'linkseg_segment: sample must be a number in (0, 1]', 'badOption'
  @() linkseg_segment (img3, 2, 'sigma', -1),      'linkseg_segment: sigma must be a positive number', 'badOption'
  @() linkseg_segment (img3, 2, 'sigma', []),      'linkseg_segment: sigma must be a positive number', 'badOption'
  @() linkseg_segment (img3, 2, 'threshold', 1),   'linkseg_segment: threshold must be a number in [0, 1)', 'badOption'
  @() linkseg_segment (img3, 2, 'threshold', NaN), 'linkseg_segment: threshold must be a number in [0, 1)', 'badOption'
  @() linkseg_segment (img3, 2, 'eigenvectors', 1), 'linkseg_segment: eigenvectors must be a whole number within 2 ... 767', 'badOption'
  @() linkseg_segment (img3, 2, 'eigenvectors', 768), 'linkseg_segment: eigenvectors must be a whole number within 2 ... 767', 'badOption'
  @() linkseg_segment (img3, 2, 'smoothing', -1),  'linkseg_segment: smoothing must be a whole number within 0 ... 100', 'badOption'
  @() linkseg_segment (img3, 2, 'verbose', 'yes'), 'linkseg_segment: verbose must be true or false', 'badOption'
};
for e = 1:rows (errs)
  expect_error (errs{e, 1}, errs{e, 2}, id (errs{e, 3}));
end
