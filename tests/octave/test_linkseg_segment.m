% linkseg_segment as users call it. Method 'regions': drawn objects on a shaded,
% noisy background each come out as their own segment at K = objects + 1, colour
% edges, every image class, always K segments (flat images, K beyond the
% first-pass regions), re-cutting from info, 'reduce', the memory refusal.
% Method 'spectral': piecewise-constant images recovered exactly, the effect of
% its options, and its refusals. Every error with its identifier.

% SPDX-License-Identifier: BSD-3-Clause

id = @(reason) ['linkseg:linkseg_segment:' reason];

function truth = by_first (labels)
  [~, firstAt, j] = unique (labels(:), 'first');
  [~, order] = sort (firstAt);
  rank(order) = 1:numel (order);
  truth = reshape (rank(j), size (labels));
end

% Objects on a shaded background: discs and squares 10 ... 40 pixels across,
% some touching, contrasts 0.08 ... 0.38 of either sign, noise of a quarter of
% the weakest contrast.
function [img, truth] = objects (nr, nc, count, seed)
  rand ('seed', seed); randn ('seed', seed);
  [u, v] = meshgrid (1:nc, 1:nr);
  truth = ones (nr, nc);
  img = 0.45 + 0.2 * u / nc - 0.1 * v / nr;
  placed = 0;
  while placed < count
    r = 5 + rand * 15; cx = r + rand * (nc - 2 * r); cy = r + rand * (nr - 2 * r);
    if rand < 0.5
      inside = (u - cx) .^ 2 + (v - cy) .^ 2 < r ^ 2;
    else
      inside = abs (u - cx) < 0.8 * r & abs (v - cy) < 0.8 * r;
    end
    if any (truth(inside) > 1)
      continue;
    end
    placed = placed + 1;
    truth(inside) = placed + 1;
    img(inside) = img(inside) + (0.08 + rand * 0.3) * sign (rand - 0.5);
  end
  img = img + 0.02 * randn (nr, nc);
end

% Objects whose best-overlapping segment overlaps them by IoU >= 0.7.
function found = recovered (s, truth)
  found = 0;
  for o = unique (truth(:))'
    inside = truth == o;
    l = mode (s(inside));
    found = found + (nnz (inside & s == l) / nnz (inside | s == l) >= 0.7);
  end
end

% ---- Method 'regions' ----------------------------------------------------------
[img, truth] = objects (160, 200, 14, 3);
[s, info] = linkseg_segment (img, 15);
assert (isequal (size (s), [160 200]) && isa (s, 'double') && isequal (unique (s)', 1:15) && s(1) == 1);
assert (recovered (s, truth) == 15, 'objects: %d of 15 recovered', recovered (s, truth));
assert (nnz (s ~= by_first (truth)) < 0.01 * numel (s), 'objects: %d pixels differ', nnz (s ~= by_first (truth)));
[again, info2] = linkseg_segment (img, 15);
assert (isequal (again, s) && isequal (rmfield (info2, 'times'), rmfield (info, 'times')), 'not deterministic');
assert (strcmp (info.method, 'regions') && info.scale == 0.02 && info.minSize == 30 && info.reduce == 1);
assert (info.regionCount > 15 && isequal (size (info.merges), [info.regionCount - 1, 3]));
assert (isequal (size (info.regions), [160 200]) && max (info.regions(:)) == info.regionCount);
assert (isequal (info.size, [160 200]) && info.memory > 0);
for f = {'reduce', 'blur', 'regiontree', 'enlarge', 'total'}
  assert (isscalar (info.times.(f{1})) && info.times.(f{1}) >= 0, f{1});
end

% Re-cutting from info: the same segments at the same K, K segments at every
% other K, each a union of the segments one K higher.
assert (isequal (linkseg_segment (info, 15), s));
finer = linkseg_segment (info, 20);
for K = [19 10 2]
  coarser = linkseg_segment (info, K);
  assert (isequal (unique (coarser)', 1:K), 'recut at %d', K);
  pairs = unique ([finer(:) coarser(:)], 'rows');
  assert (numel (unique (pairs(:, 1))) == rows (pairs), 'recut at %d splits a finer segment', K);
  finer = coarser;
end
assert (isequal (linkseg_segment (info, info.regionCount), by_first (info.regions)));

% Every image class; a grey image given as RGB segments as the grey image.
bands = zeros (24, 32); bands(:, 11:20) = 0.3; bands(:, 21:end) = 1;
sb = linkseg_segment (bands, 3);
assert (isequal (sb, repmat ([ones(1, 10), 2 * ones(1, 10), 3 * ones(1, 12)], 24, 1)));
for other = {uint8(255 * bands), uint16(65535 * bands), single(bands), repmat(bands, [1 1 3]), repmat(uint8(255 * bands), [1 1 3])}
  assert (isequal (linkseg_segment (other{1}, 3), sb), class (other{1}));
end
half = false (20, 20); half(:, 11:end) = true;
assert (isequal (linkseg_segment (half, 2), by_first (half) + 0));
% Colour: red and green of equal brightness, and blue beside them.
rgb = zeros (30, 45, 3); rgb(:, 1:15, 1) = 0.6; rgb(:, 16:30, 2) = 0.6 * 0.299 / 0.587; rgb(:, 31:end, 3) = 0.6 * 0.299 / 0.114 / 3;
assert (isequal (linkseg_segment (rgb, 3), repmat ([ones(1, 15), 2 * ones(1, 15), 3 * ones(1, 15)], 30, 1)));

% Always K segments: a flat image (the first pass leaves one region), K up to
% a quarter of the pixels, and K beyond the regions of minSize.
for K = [2 5 16]
  flat = linkseg_segment (zeros (8, 8), K);
  assert (isequal (size (flat), [8 8]) && isequal (unique (flat)', 1:K) && flat(1) == 1, 'flat, K = %d', K);
end
rand ('seed', 1);
noise = rand (40, 40);
for K = [2 60 400]
  assert (isequal (unique (linkseg_segment (noise, K))', 1:K), 'noise, K = %d', K);
end
assert (isequal (size (linkseg_segment (rand (2, 9), 2)), [2 9]));

% Options: a larger scale or minSize gives fewer first-pass regions; 'reduce'
% segments block means and gives full-size segments that miss only pixels near
% the outlines; its info re-cuts at full size.
[~, big] = linkseg_segment (img, 15, struct ('scale', 0.2));
[~, bigToo] = linkseg_segment (img, 15, 'SCA', 0.2);
assert (isequal (big.regions, bigToo.regions) && big.scale == 0.2);
[~, large] = linkseg_segment (img, 15, 'minSize', 100);
assert (big.regionCount < info.regionCount && large.regionCount < info.regionCount);
% 'areaWeight' reaches regiontree (same regions, merges costlier past the
% smallest) and is kept in info; 0 is the default, bit for bit.
[~, sized] = linkseg_segment (img, 15, 'area', 0.5);
[~, unsized] = linkseg_segment (img, 15, 'areaWeight', 0);
assert (isequal (sized.regions, info.regions) && sized.areaWeight == 0.5 && info.areaWeight == 0);
assert (isequal (unsized.merges, info.merges) && all (sized.merges(:, 3) >= min (info.merges(:, 3))));
assert (~isequal (sized.merges(:, 3), info.merges(:, 3)));
[u, v] = meshgrid (((1:120) - 0.5) / 120, ((1:90) - 0.5) / 90);
t4 = ones (90, 120);
t4((u - 0.25) .^ 2 + (v - 0.3) .^ 2 < 0.17 ^ 2) = 2;
t4((u - 0.72) .^ 2 + (v - 0.35) .^ 2 < 0.19 ^ 2) = 3;
t4((u - 0.4) .^ 2 + (v - 0.76) .^ 2 < 0.15 ^ 2) = 4;
img4 = [0.5 0.95 0.05 0.9](t4) + 0.05 * v;
[sr, ir] = linkseg_segment (img4, 4, 'reduce', 2);
assert (isequal (size (sr), [90 120]) && isequal (size (ir.regions), [45 60]) && ir.reduce == 2);
assert (nnz (sr ~= by_first (t4)) < 0.02 * numel (sr), 'reduce 2: %d pixels differ', nnz (sr ~= by_first (t4)));
assert (isequal (linkseg_segment (ir, 4), sr) && isequal (size (linkseg_segment (ir, 2)), [90 120]));
[s3r, odd] = linkseg_segment (img4(1:89, 1:118), 4, 'reduce', 3);
assert (isequal (odd.size, [89 118]) && isequal (size (odd.regions), [30 40]) && isequal (size (s3r), [89 118]));
assert (nnz (s3r ~= by_first (t4(1:89, 1:118))) < 0.04 * numel (s3r), 'reduce 3: %d pixels differ', nnz (s3r ~= by_first (t4(1:89, 1:118))));

% verbose: every stage with its time; nothing printed without it.
out = evalc ('linkseg_segment (img4, 4, ''reduce'', 2, ''verbose'', true);');
for st = {'reduce', 'blur', 'regiontree', 'enlarge', 'total'}
  assert (! isempty (regexp (out, ['\n  ' st{1} ' .*\[[0-9.]+ s\]'], 'once')), 'stage %s not printed:\n%s', st{1}, out);
end
assert (isempty (evalc ('linkseg_segment (bands, 3);')), 'prints without verbose');

% The memory refusal, before any large allocation.
try
  linkseg_segment (img, 15, 'memoryLimit', 1e6);
  error ('no refusal');
catch err
  assert (strcmp (err.identifier, id ('tooLarge')), err.identifier);
  assert (! isempty (regexp (err.message, ['^linkseg_segment: this call needs about [0-9.]+ GB, more than the ' ...
                                           '0\.00 GB it may take \(memoryLimit\); ''reduce'', [0-9]+ needs about [0-9.]+ GB$'], 'once')), err.message);
end
ok = linkseg_segment (img, 15, 'memoryLimit', info.memory);
assert (isequal (ok, s));

% ---- Method 'spectral' -----------------------------------------------------------
% three regions: two halves and a square inside the left one
t3 = ones (24, 32); t3(:, 17:end) = 2; t3(5:12, 4:11) = 3;
img3 = [0 1 0.5](t3);
% img4 (above: 90 by 120, more than 5000 pixels) is solved over coarser grids
sp = {'method', 'spectral'};
cases = {'three regions', img3, t3, 3, 1; 'four shapes', img4, t4, 4, 2};
for c = 1:rows (cases)
  [name, im, tr, K, levels] = cases{c, :};
  [s, info] = linkseg_segment (im, K, sp{:});
  assert (isequal (s, by_first (tr)), '%s: %d pixels differ', name, nnz (s != by_first (tr)));
  assert (strcmp (info.method, 'spectral') && info.levels == levels, '%s: %d levels', name, info.levels);
  assert (numel (info.eigenvalues) == K && issorted (flipud (info.eigenvalues)) && info.operatorApplications > K);
  [again, info2] = linkseg_segment (im, K, sp{:});
  assert (isequal (again, s) && isequal (rmfield (info2, 'times'), rmfield (info, 'times')), '%s: not deterministic', name);
  % the regions method finds them too
  assert (nnz (linkseg_segment (im, K) != by_first (tr)) <= 4, '%s: method regions', name);
end
[s3, i3] = linkseg_segment (img3, 3, sp{:});
assert (isequal (linkseg_segment (uint8 (255 * img3), 3, sp{:}), s3));
assert (isequal (linkseg_segment (repmat (img3, [1 1 3]), 3, sp{:}), s3));

% Options and their effects.
[~, pairStart] = gridlinks ([24 32], 2);
[~, ir] = linkseg_segment (img3, 3, sp{:}, 'radius', 2);
[~, ps5] = gridlinks ([24 32], 5);
assert (i3.pairs == double (ps5(end)) && ir.pairs == double (pairStart(end)));
[~, ps23] = gridlinks ([24 32], [2 3]);
[~, irc] = linkseg_segment (img3, 3, sp{:}, 'radius', [2 3]);
assert (irc.pairs == double (ps23(end)));
[~, isample] = linkseg_segment (img3, 3, sp{:}, 'sample', 0.3);
assert (isample.pairs < 0.5 * i3.pairs, 'sample: %d of %d pairs', isample.pairs, i3.pairs);
[~, isg] = linkseg_segment (img3, 3, sp{:}, 'sigma', 0.5);
assert (isg.sigma == 0.5 && i3.sigma < 0.5 && isg.kept > i3.kept);
[~, ith] = linkseg_segment (img3, 3, sp{:}, 'threshold', 0.5);
[~, ith0] = linkseg_segment (img3, 3, sp{:}, 'threshold', 0);
assert (ith.kept < i3.kept && i3.kept <= ith0.kept && ith0.kept <= i3.pairs);
[s6, i6] = linkseg_segment (img3, 3, sp{:}, 'eigenvectors', 6);
assert (numel (i6.eigenvalues) == 6 && isequal (unique (s6)', 1:3));
[~, ism0] = linkseg_segment (img4, 4, sp{:}, 'smoothing', 0);
[~, ism2] = linkseg_segment (img4, 4, sp{:});
[~, ism5] = linkseg_segment (img4, 4, sp{:}, 'smoothing', 5);
assert (ism2.operatorApplications - ism0.operatorApplications == 2 * 4 ...
        && ism5.operatorApplications - ism0.operatorApplications == 5 * 4, 'smoothing products %d %d %d', ...
        ism0.operatorApplications, ism2.operatorApplications, ism5.operatorApplications);
out = evalc ('linkseg_segment (img3, 3, ''method'', ''spectral'', ''verbose'', true);');
for st = {'gridlinks', 'edges', 'edgecrossweight', 'dropsmall', 'sidescale', 'eigs', 'k-means'}
  assert (! isempty (regexp (out, ['\n  ' st{1} ' .*\[[0-9.]+ s\]'], 'once')), 'stage %s not printed:\n%s', st{1}, out);
end
assert (! isempty (regexp (out, 'sigma = [0-9.]+ \(derived\)', 'once')));
% Never fewer than K segments: with every weight but the diagonal dropped the
% embedding cannot separate K segments, and the call says so.
rand ('seed', 1);
try
  got = linkseg_segment (rand (70), 5, sp{:}, 'threshold', 0.999);
  assert (isequal (unique (got)', 1:5), 'threshold 0.999 gave %d segments', max (got(:)));
catch err
  assert (strcmp (err.identifier, id ('notSeparable')), '%s: %s', err.identifier, err.message);
  assert (! isempty (regexp (err.message, ['^linkseg_segment: the spectral embedding gives (1 distinct segment|[02-4] distinct segments), ' ...
                                           'not 5 \(.+\); method ''regions'' always gives K$'], 'once')), err.message);
end
% The spectral memory refusal names what lowers it.
try
  linkseg_segment (img3, 3, sp{:}, 'memoryLimit', 1e5);
  error ('no refusal');
catch err
  assert (strcmp (err.identifier, id ('tooLarge')) && ! isempty (strfind (err.message, 'a smaller ''radius'' or ''sample''')), err.message);
end

% ---- Errors: every message with its identifier; Octave stays up.
badImage = 'linkseg_segment: img must be an NR-by-NC or NR-by-NC-by-3 image of class uint8, uint16, single, double or logical';
nanImg = img3; nanImg(7, 5) = NaN; nanImg(3, 9) = Inf;
infImg = repmat (img3, [1 1 3]); infImg(2, 2, 3) = -Inf;
allOptions = 'method, scale, minSize, areaWeight, reduce, memoryLimit, verbose, radius, sample, sigma, threshold, eigenvectors, smoothing';
badInfo = 'linkseg_segment: info must be the second output of linkseg_segment with method ''regions''';
[~, spInfo] = linkseg_segment (img3, 3, sp{:});
[~, rInfo] = linkseg_segment (img3, 3);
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
  @() linkseg_segment (rInfo, rInfo.regionCount + 1), sprintf('linkseg_segment: %d segments are too many for the %d regions of info', rInfo.regionCount + 1, rInfo.regionCount), 'tooManySegments'
  @() linkseg_segment (spInfo, 2),                 badInfo, 'badInfo'
  @() linkseg_segment (img3, 13, 'reduce', 4),     'linkseg_segment: 13 segments are too many for the 48 blocks of ''reduce'', 4 (at most 12)', 'tooManySegments'
  @() linkseg_segment (struct ('method', 'regions'), 2), badInfo, 'badInfo'
  @() linkseg_segment (img3, 2, 'scale'),          'linkseg_segment: options come as name, value pairs', 'badOption'
  @() linkseg_segment (img3, 2, 'bogus', 1),       ['linkseg_segment: unknown option ''bogus''; the options are: ' allOptions], 'unknownOption'
  @() linkseg_segment (img3, 2, 's', 1),           'linkseg_segment: option ''s'' is ambiguous: scale, sample, sigma, smoothing', 'unknownOption'
  @() linkseg_segment (img3, 2, {1}, 1),           'linkseg_segment: options come as name, value pairs', 'badOption'
  @() linkseg_segment (img3, 2, 'method', 'kmeans'), 'linkseg_segment: method must be ''regions'' or ''spectral''', 'badOption'
  @() linkseg_segment (img3, 2, 'scale', -1),      'linkseg_segment: scale must be a number of at least 0', 'badOption'
  @() linkseg_segment (img3, 2, 'scale', Inf),     'linkseg_segment: scale must be a number of at least 0', 'badOption'
  @() linkseg_segment (img3, 2, 'minSize', 0.5),   'linkseg_segment: minSize must be a whole number of at least 1', 'badOption'
  @() linkseg_segment (img3, 2, 'areaWeight', -1), 'linkseg_segment: areaWeight must be a number within 0 ... 1e6', 'badOption'
  @() linkseg_segment (img3, 2, 'areaWeight', NaN), 'linkseg_segment: areaWeight must be a number within 0 ... 1e6', 'badOption'
  @() linkseg_segment (img3, 2, 'areaWeight', 2e6), 'linkseg_segment: areaWeight must be a number within 0 ... 1e6', 'badOption'
  @() linkseg_segment (img3, 2, 'reduce', 13),     'linkseg_segment: reduce must be a whole number within 1 ... 12', 'badOption'
  @() linkseg_segment (img3, 2, 'memoryLimit', 0), 'linkseg_segment: memoryLimit must be a positive number of bytes', 'badOption'
  @() linkseg_segment (img3, 2, 'radius', 2),      'linkseg_segment: radius is an option of method ''spectral''', 'badOption'
  @() linkseg_segment (img3, 2, 'sigma', 1, 'scale', 1), 'linkseg_segment: sigma is an option of method ''spectral''', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'radius', 0), 'linkseg_segment: radius must be a whole number of at least 1, or two', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'radius', [1 2 3]), 'linkseg_segment: radius must be a whole number of at least 1, or two', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'sample', 0), 'linkseg_segment: sample must be a number in (0, 1]', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'sample', 1.5), 'linkseg_segment: sample must be a number in (0, 1]', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'sigma', -1), 'linkseg_segment: sigma must be a number within 1e-150 ... Inf', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'sigma', 1e-300), 'linkseg_segment: sigma must be a number within 1e-150 ... Inf', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'sigma', []), 'linkseg_segment: sigma must be a number within 1e-150 ... Inf', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'threshold', 1), 'linkseg_segment: threshold must be a number in [0, 1)', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'threshold', NaN), 'linkseg_segment: threshold must be a number in [0, 1)', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'eigenvectors', 1), 'linkseg_segment: eigenvectors must be a whole number within 2 ... 767', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'eigenvectors', 768), 'linkseg_segment: eigenvectors must be a whole number within 2 ... 767', 'badOption'
  @() linkseg_segment (img3, 2, sp{:}, 'smoothing', -1), 'linkseg_segment: smoothing must be a whole number within 0 ... 100', 'badOption'
  @() linkseg_segment (img3, 2, 'verbose', 'yes'), 'linkseg_segment: verbose must be true or false', 'badOption'
};
for e = 1:rows (errs)
  expect_error (errs{e, 1}, errs{e, 2}, id (errs{e, 3}));
end
% A third output, of a segmentation and of a re-cut, is the toolbox's refusal
% (not Octave's own "called with too many outputs"); two outputs still work.
function three (img)
  [a, b, c] = linkseg_segment (img, 2);
end
expect_error (@() three (img3), 'linkseg_segment: too many outputs: at most SEGMENTS and INFO', id ('tooManyOutputs'));
expect_error (@() three (rInfo), 'linkseg_segment: too many outputs: at most SEGMENTS and INFO', id ('tooManyOutputs'));
[s2, i2] = linkseg_segment (rInfo, 2);
assert (isequal (s2, linkseg_segment (img3, 2)) && isstruct (i2) && isfield (i2, 'merges'));

% ---- A re-cut trusts nothing in info: every edited info is refused with
% badInfo (its fault in parentheses), none hangs, none gives a wrong result.
[~, hi] = linkseg_segment (kron (0:0.25:1, ones (8)), 5);
R = hi.regionCount;
assert (R >= 5 && isequal (hi.size, [8 40]));
edits = {
  % what,                       field,         value
  'cyclic merges',              'merges',      [R+2 1 0; R+3 2 0; R+1 3 0; hi.merges(4:end, :)]
  'a node joined twice',        'merges',      [ones(R-1, 2) hi.merges(:, 3)]
  'a row too few',              'merges',      hi.merges(1:end-1, :)
  'node 0',                     'merges',      [0 hi.merges(1, 2:3); hi.merges(2:end, :)]
  'node 1.5',                   'merges',      [1.5 hi.merges(1, 2:3); hi.merges(2:end, :)]
  'node NaN',                   'merges',      [NaN hi.merges(1, 2:3); hi.merges(2:end, :)]
  'node 1e9',                   'merges',      [1e9 hi.merges(1, 2:3); hi.merges(2:end, :)]
  'rows swapped',               'merges',      hi.merges([end 1:end-1], :)
  'complex merges',             'merges',      complex(hi.merges)
  'reduce 3',                   'reduce',      3
  'reduce x',                   'reduce',      'x'
  'reduce -3',                  'reduce',      -3
  'reduce [1 1]',               'reduce',      [1 1]
  '3-D regions',                'regions',     cat(3, hi.regions, hi.regions)
  'region 0',                   'regions',     [0 * hi.regions(:, 1), hi.regions(:, 2:end)]
  'region 1.5',                 'regions',     [1.5 + 0 * hi.regions(:, 1), hi.regions(:, 2:end)]
  'region NaN',                 'regions',     [NaN + hi.regions(:, 1), hi.regions(:, 2:end)]
  'region 1e9',                 'regions',     [1e9 + 0 * hi.regions(:, 1), hi.regions(:, 2:end)]
  'a region missing',           'regions',     min(hi.regions, R - 1)
  'regions as text',            'regions',     char(hi.regions + 64)
  'regionCount + 1',            'regionCount', R + 1
  'regionCount 1e9',            'regionCount', 1e9
  'regionCount 0',              'regionCount', 0
  'regionCount pair',           'regionCount', [R R]
  'size of another image',      'size',        [8 41]
  'size of three numbers',      'size',        [8 40 1]
  'method REGIONS',             'method',      'REGIONS'
};
for e = 1:rows (edits)
  bad = hi;
  bad.(edits{e, 2}) = edits{e, 3};
  try
    linkseg_segment (bad, 2);
    error ('info with %s: no refusal', edits{e, 1});
  catch err
    assert (strcmp (err.identifier, id ('badInfo')), 'info with %s: %s %s', edits{e, 1}, err.identifier, err.message);
    assert (strncmp (err.message, badInfo, numel (badInfo)), 'info with %s: %s', edits{e, 1}, err.message);
  end
end
% the fault is named
cyclic = hi; cyclic.merges = edits{1, 3};
expect_error (@() linkseg_segment (cyclic, 2), ...
              sprintf ('%s (merges row 1 joins node %d, which is not made before node %d)', badInfo, R + 2, R + 1), id ('badInfo'));
twice = hi; twice.merges = edits{2, 3};
expect_error (@() linkseg_segment (twice, 2), [badInfo ' (merges joins node 1 more than once)'], id ('badInfo'));
expect_error (@() linkseg_segment ([hi hi], 2), badInfo, id ('badInfo'));
expect_error (@() linkseg_segment (rmfield (hi, 'size'), 2), badInfo, id ('badInfo'));
% a valid info saved as other classes still cuts
other = hi; other.regions = int32 (hi.regions); other.merges = single (hi.merges); other.regionCount = uint16 (R);
assert (isequal (linkseg_segment (other, 3), linkseg_segment (hi, 3)));
otherReduced = odd; otherReduced.size = int32 (odd.size); otherReduced.reduce = uint8 (3); otherReduced.regions = uint16 (odd.regions);
assert (isequal (linkseg_segment (otherReduced, 3), linkseg_segment (odd, 3)));

% A re-cut takes 'verbose' only: the options of an image are refused, an
% unknown one too; verbose says what was cut.
recutErrs = {
  {'scale', 5},                  'linkseg_segment: scale does not apply to a re-cut from info', 'badOption'
  {'method', 'spectral'},        'linkseg_segment: method does not apply to a re-cut from info', 'badOption'
  {'reduce', 2, 'verbose', true}, 'linkseg_segment: reduce does not apply to a re-cut from info', 'badOption'
  {'bogus'},                     'linkseg_segment: options come as name, value pairs', 'badOption'
  {'bogus', 1},                  ['linkseg_segment: unknown option ''bogus''; the options are: ' allOptions], 'unknownOption'
  {'verbose', 'yes'},            'linkseg_segment: verbose must be true or false', 'badOption'
};
for e = 1:rows (recutErrs)
  expect_error (@() linkseg_segment (hi, 2, recutErrs{e, 1}{:}), recutErrs{e, 2}, id (recutErrs{e, 3}));
end
out = evalc ('got = linkseg_segment (hi, 2, ''verb'', true);');
assert (isequal (got, linkseg_segment (hi, 2)));
assert (! isempty (regexp (out, sprintf ('^linkseg_segment: the %d regions of info cut again into 2 segments  \\[[0-9.]+ s\\]\n$', R), 'once')), out);
assert (isempty (evalc ('linkseg_segment (hi, 2, ''verbose'', false);')));

% A method of several rows is not a method.
expect_error (@() linkseg_segment (rand (8), 2, 'method', ['regions'; 'regions']), ...
              'linkseg_segment: method must be ''regions'' or ''spectral''', id ('badOption'));

% Values whose squared differences overflow are refused by linkseg_segment
% itself, naming the first such pixel; up to 1e149 both methods segment.
rand ('seed', 2);
huge = 1e200 * rand (16); huge(:, 1:4) = 0.5; huge(1, 5) = 0.5; huge(2, 5) = -3e151;
expect_error (@() linkseg_segment (huge, 2), ...
              'linkseg_segment: img holds -3e+151 at row 2, column 5; its values must lie within -1e149 ... 1e149', id ('outOfRange'));
expect_error (@() linkseg_segment (cat (3, zeros (16), huge, huge), 2, sp{:}), ...
              'linkseg_segment: img holds -3e+151 at row 2, column 5; its values must lie within -1e149 ... 1e149', id ('outOfRange'));
for m = {'regions', 'spectral'}
  assert (isequal (unique (linkseg_segment (1e149 * [zeros(8, 4), ones(8, 4)], 2, 'method', m{1}))', 1:2), m{1});
end

% The memory refusal suggests only a 'reduce' the call can be given (at most
% half the shorter side, at least 4K blocks), or says that nothing fits.
tooLarge = 'linkseg_segment: this call needs about [0-9.]+ GB, more than the 0\.00 GB it may take \(memoryLimit\); ';
memCases = {
  % image,       K, options,                     the end of the message
  rand(16),      2, {},                          'nothing fits: the least, ''reduce'', 6, needs about 0\.00 GB'
  rand(16),      9, {},                          'nothing fits: the least, ''reduce'', 3, needs about 0\.00 GB'
  rand(16),     17, {},                          'nothing fits: ''reduce'' above 1 leaves fewer than the 68 blocks of 17 segments'
  rand(16),      2, {'method', 'spectral'},      'a smaller ''radius'' or ''sample'''
  rand(400),     2, {'memoryLimit', 5e6},        '''reduce'', 3 needs about 0\.00 GB'
  rand(400),     2, {'memoryLimit', 3e6, sp{:}}, 'a smaller ''radius'' or ''sample'', or method ''regions'' with ''reduce'', 7 \(about 0\.00 GB\)'
};
for e = 1:rows (memCases)
  [im, K, more, tail] = memCases{e, :};
  try
    linkseg_segment (im, K, 'memoryLimit', 1, more{:});
    error ('memory case %d: no refusal', e);
  catch err
    assert (strcmp (err.identifier, id ('tooLarge')), err.message);
    assert (! isempty (regexp (err.message, ['^' tooLarge tail '$'], 'once')), 'memory case %d: %s', e, err.message);
  end
end
% what it suggests is accepted and fits
[~, fit] = linkseg_segment (rand (400), 2, 'reduce', 3);
assert (fit.memory <= 5e6);

% One region is one region.
one = struct ('method', 'regions', 'regions', ones (8), 'merges', zeros (0, 3), 'regionCount', 1, 'reduce', 1, 'size', [8 8]);
expect_error (@() linkseg_segment (one, 2), 'linkseg_segment: 2 segments are too many for the 1 region of info', id ('tooManySegments'));

% The demos without a graphics toolkit (a stand-in reports none): each writes
% its picture as a PNG under tempdir and says where; the first says what its
% right panel shows, the segments.
stand = tempname ();
mkdir (stand);
fid = fopen (fullfile (stand, 'available_graphics_toolkits.m'), 'w');
fprintf (fid, 'function t = available_graphics_toolkits ()\n  t = {};\nend\n');
fclose (fid);
oldTmp = getenv ('TMPDIR');
setenv ('TMPDIR', stand);
addpath (stand);
state = warning ('off', 'all');
try
  for k = 1:2
    out = evalc (sprintf ('demo (''linkseg_segment'', %d);', k));
    file = fullfile (stand, sprintf ('linkseg_segment_demo_%d.png', k));
    assert (! isempty (strfind (out, ['No graphics toolkit: the picture is in ' file])), 'demo %d said:\n%s', k, out);
    assert (isempty (strfind (out, 'failed')), 'demo %d said:\n%s', k, out);
    pic = imread (file);
    assert (size (pic, 3) == 3 && size (pic, 2) >= 2 * size (pic, 1), 'demo %d: a %s picture', k, mat2str (size (pic)));
  end
  assert (! isempty (strfind (out, 'K = 4; K = 3, cut again; K = 2, cut again')), out);
  out = evalc ('demo (''linkseg_segment'', 1);');
  assert (! isempty (regexp (out, 'right: the 13 segments, one colour each \(from [0-9]+ first-pass regions\)', 'once')), out);
catch err
  warning (state);
  rmpath (stand);
  setenv ('TMPDIR', oldTmp);
  rethrow (err);
end
warning (state);
rmpath (stand);
setenv ('TMPDIR', oldTmp);
confirm_recursive_rmdir (false, 'local');
rmdir (stand, 's');

% Verbose lines in the singular where the count is one.
out = evalc ('linkseg_segment (img3, 3, ''method'', ''spectral'', ''radius'', 1, ''verbose'', true);');
assert (! isempty (strfind (out, 'pixel pairs within 1 row and column  [')) && ! isempty (strfind (out, 'over 1 grid level, ')), out);
out = evalc ('linkseg_segment (img3, 3, ''method'', ''spectral'', ''radius'', [2 1], ''verbose'', true);');
assert (! isempty (strfind (out, 'pixel pairs within 2 rows and 1 column  [')), out);
