% linkseg_demo at a small size, as make demo runs it: every stage is printed
% with its time, both pictures are written, the clustering recovers the rings
% and the segmentation the drawn regions; a user's image file is segmented
% too; bad options end with their messages.

% SPDX-License-Identifier: BSD-3-Clause

confirm_recursive_rmdir (false);
out = tempname ();
printed = evalc ('r = linkseg_demo (''outdir'', out, ''imageSize'', 48, ''points'', 600);');

stages = {'blur', 'regiontree', ...
          'linkseg_knn', 'kNN graph', 'zelSeedGridNear', 'merging'};
for s = stages
  assert (! isempty (regexp (printed, ['\n  ' regexptranslate('escape', s{1}) ' .*\[[0-9.]+ s\]'], 'once')), ...
          'stage %s is not printed with its time:\n%s', s{1}, printed);
end
assert (! isempty (regexp (printed, 'first-pass regions \(scale [0-9.]+, minSize [0-9]+\), merged down to 5', 'once')), ...
        'the first pass and the merge down to 5 segments are shown');
assert (! isempty (strfind (printed, fullfile (out, 'segments.png'))), 'where segments.png is');
assert (! isempty (strfind (printed, fullfile (out, 'clusters.png'))), 'where clusters.png is');
assert (! isempty (regexp (printed, 'normalised mutual information with the rings: [0-9.]+', 'once')));

% Both pictures: colour images, the segmentation three panels of the image.
seg = imread (r.files.segments);
clu = imread (r.files.clusters);
assert (strcmp (r.files.segments, fullfile (out, 'segments.png')) && strcmp (r.files.clusters, fullfile (out, 'clusters.png')));
assert (size (seg, 3) == 3 && size (clu, 3) == 3, 'pictures must be colour images');
assert (size (seg, 2) > 3 * 48 && size (seg, 1) > 48, 'segments.png is %s', mat2str (size (seg)));
assert (numel (unique (reshape (seg, [], 3), 'rows')) > 3 && numel (unique (reshape (clu, [], 3), 'rows')) > 3, ...
        'the pictures are not drawn');
% The README's pictures, small: the overlay alone and the final clusters alone.
overlay = imread (r.files.overlay);
scatter = imread (r.files.scatter);
assert (strcmp (r.files.overlay, fullfile (out, 'overlay.png')) && strcmp (r.files.scatter, fullfile (out, 'scatter.png')));
assert (isa (overlay, 'uint8') && isa (scatter, 'uint8') && size (overlay, 3) == 3 && size (scatter, 3) == 3);
assert (size (overlay, 1) == size (seg, 1) - 20 && abs (3 * size (overlay, 2) - size (seg, 2)) <= 40, ...
        'overlay.png is %s beside segments.png %s', mat2str (size (overlay)), mat2str (size (seg)));
assert (any (all (reshape (overlay, [], 3) == [255 26 26], 2)), 'overlay.png shows no boundary');

% What was found.
assert (r.nmi > 0.9, 'the clustering agrees with the rings only by NMI %.3f', r.nmi);
assert (numel (unique (r.clusters)) == 3 && numel (r.clusters) == 600);
assert (isequal (size (r.segments), [48 48]) && numel (unique (r.segments)) == 5);
assert (r.segmentsNmi > 0.6, 'the segments agree with the drawn regions only by NMI %.3f', r.segmentsNmi);
for f = fieldnames (r.times)'
  assert (isscalar (r.times.(f{1})) && r.times.(f{1}) >= 0);
end
% Nothing printed when quiet; the same result (the demo is deterministic).
quiet = evalc ('q = linkseg_demo (''outdir'', out, ''imageSize'', 48, ''points'', 600, ''quiet'', true);');
assert (isempty (quiet), 'quiet printed: %s', quiet);
assert (isequal (q.clusters, r.clusters) && isequal (q.segments, r.segments));

% A user's image file: two halves, one dark, one light, segmented at its own
% size; one of more pixels than maxPixels is reduced by a whole factor, with
% a warning; a long thin one is not reduced for its length.
picture = fullfile (out, 'halves.png');
img = repmat (uint8 (40), 300, 200, 3);
img(:, 101:200, :) = 210;
img(:, 101:200, 2) = 90;
imwrite (img, picture);
lastwarn ('');
u = linkseg_demo ('outdir', out, 'image', picture, 'segments', 2, 'points', 300, 'quiet', true);
assert (isempty (lastwarn ()), 'a 300 x 200 image warns: %s', lastwarn ());
assert (isequal (size (u.segments), [300 200]), 'segmented at %s', mat2str (size (u.segments)));
assert (isnan (u.segmentsNmi));
left = mode (u.segments(:, 1:90)(:));
right = mode (u.segments(:, 111:end)(:));
assert (left != right && mean (u.segments(:, 1:90)(:) == left) > 0.95 && mean (u.segments(:, 111:end)(:) == right) > 0.95, ...
        'the two halves are not told apart');
tall = fullfile (out, 'tall.png');
imwrite (repmat (img(:, [1:20 181:200], :), 2, 1, 1)(1:520, :, :), tall);
lastwarn ('');
v = linkseg_demo ('outdir', out, 'image', tall, 'segments', 2, 'points', 300, 'quiet', true, 'maxPixels', 10400);
[msg, id] = lastwarn ();
assert (strcmp (id, 'linkseg:linkseg_demo:imageReduced'), 'warning %s: %s', id, msg);
assert (strcmp (msg, sprintf ('linkseg_demo: %s has 520 x 40 pixels; it is reduced to 260 x 20 (at most 10400 pixels)', tall)), msg);
assert (isequal (size (v.segments), [260 20]));
assert (all (v.segments(:, 1:8)(:) == v.segments(1, 1)) && all (v.segments(:, 13:end)(:) == v.segments(1, end)) ...
        && v.segments(1, 1) != v.segments(1, end), 'the reduced halves are not told apart');

thin = fullfile (out, 'thin.png');
strip = [repmat(uint8 (40), 3, 512), repmat(uint8 (210), 3, 513)];
imwrite (strip, thin);
lastwarn ('');
w = linkseg_demo ('outdir', out, 'image', thin, 'segments', 2, 'points', 300, 'quiet', true);
assert (isempty (lastwarn ()), 'a 3 x 1025 image warns: %s', lastwarn ());
assert (isequal (size (w.segments), [3 1025]) && w.segments(1, 1) != w.segments(1, end));
% Where reducing would leave a side below 2 pixels, that side keeps 2 or more.
lastwarn ('');
w = linkseg_demo ('outdir', out, 'image', thin, 'segments', 2, 'points', 300, 'quiet', true, 'maxPixels', 1000);
assert (isequal (size (w.segments), [3 256]), 'reduced to %s', mat2str (size (w.segments)));
assert (strcmp (lastwarn (), sprintf ('linkseg_demo: %s has 3 x 1025 pixels; it is reduced to 3 x 256 (at most 1000 pixels)', thin)), lastwarn ());

% A photograph's defaults: 12 segments, areaWeight 0.5 (its large parts kept
% apart); both can be set, and 'scale' reaches linkseg_segment too.
blocks = fullfile (out, 'blocks.png');
imwrite (uint8 (kron (reshape ([10 200 60 240 120 30 180 90 220 0 150 250 40 110 170 80], 4, 4), ones (12))), blocks);
printed = evalc ('b = linkseg_demo (''outdir'', out, ''image'', blocks, ''points'', 300);');
assert (numel (unique (b.segments)) == 12, '%d segments by default for an image file', numel (unique (b.segments)));
assert (! isempty (strfind (printed, 'blocks.png, 48 x 48 pixels, 12 segments')), 'printed: %s', printed);
[~, want] = linkseg_segment (imread (blocks), 12, 'areaWeight', 0.5);
assert (isequal (b.segments, linkseg_segment (want, 12)), 'the default for a file is not areaWeight 0.5');
b = linkseg_demo ('outdir', out, 'image', blocks, 'points', 300, 'quiet', true, 'segments', 6, 'areaWeight', 0, 'scale', 0.05);
assert (isequal (b.segments, linkseg_segment (imread (blocks), 6, 'areaWeight', 0, 'scale', 0.05)), ...
        'segments, areaWeight and scale do not reach linkseg_segment');

% Indexed images: the palette's colours are segmented as the RGB image they
% make (16 colours: indices from 0, uint8); a 2-bit PNG of 4 colours, whose
% indices Octave's imread loses, is refused by name.
map = [hsv(15); 0 0 0];
idx = uint8 (kron (reshape (0:15, 4, 4), ones (12)));
indexed = fullfile (out, 'indexed.png');
imwrite (idx, map, indexed);
rgb = fullfile (out, 'indexed as rgb.png');
imwrite (uint8 (round (255 * reshape (map(double (idx) + 1, :), [48 48 3]))), rgb);
i1 = linkseg_demo ('outdir', out, 'image', indexed, 'points', 300, 'quiet', true, 'segments', 8);
i2 = linkseg_demo ('outdir', out, 'image', rgb, 'points', 300, 'quiet', true, 'segments', 8);
assert (isequal (i1.segments, i2.segments), 'the indexed image is not segmented as its colours');
four = fullfile (out, 'four colours.png');
imwrite (uint8 (repmat ([0 1 2 3], 8, 2)), [0 0 0; 1 0 0; 0 1 0; 0 0 1], four);
[fourRaw, fourMap] = imread (four);
if islogical (fourRaw)       % this Octave loses the indices
  expect_error (@() linkseg_demo ('outdir', out, 'image', four, 'quiet', true, 'segments', 2), ...
                sprintf (['linkseg_demo: cannot read the image %s: Octave reads its %d-colour palette as two values; ' ...
                          'save it as RGB or grey'], four, rows (fourMap)), 'linkseg:linkseg_demo:badImage');
else
  f4 = linkseg_demo ('outdir', out, 'image', four, 'quiet', true, 'segments', 2, 'points', 300);
  assert (isequal (size (f4.segments), [8 8]), 'the 4-colour image is not segmented');
end

% Options in the parser's forms: any case, a prefix, a struct.
s1 = linkseg_demo (struct ('OUTDIR', out, 'imageSize', 16, 'points', 60), 'qui', true, 'seg', 2);
assert (isequal (size (s1.segments), [16 16]) && numel (s1.clusters) == 60);

% Bad options, each with its message, all found before any work (an
% unwritable folder too); Octave stays up.
listing = 'outdir, image, imageSize, segments, points, quiet, maxPixels, scale, areaWeight';
expect_error (@() linkseg_demo ('bogus', 1), ['linkseg_demo: unknown option ''bogus''; the options are: ' listing], ...
              'linkseg:linkseg_demo:unknownOption');
refused = {
  {'quiet', NaN}, 'linkseg_demo: quiet must be true or false'
  {'quiet', [true true]}, 'linkseg_demo: quiet must be true or false'
  {'quiet', 2}, 'linkseg_demo: quiet must be true or false'
  {'imageSize', Inf}, 'linkseg_demo: imageSize must be at most 512'
  {'imageSize', 1e6}, 'linkseg_demo: imageSize must be at most 512'
  {'imageSize', NaN}, 'linkseg_demo: imageSize must be a whole number of at least 8'
  {'points', Inf}, 'linkseg_demo: points must be at most 50000'
  {'points', 1e7}, 'linkseg_demo: points must be at most 50000'
  {'points', 'many'}, 'linkseg_demo: points must be a whole number of at least 30'
  {'segments', 1e9}, 'linkseg_demo: segments must be at most 1000'
  {'segments', 1 + 2i}, 'linkseg_demo: segments must be a whole number of at least 2'
  {'maxPixels', 4}, 'linkseg_demo: maxPixels must be a whole number of at least 16'
  {'image', {'a.png'}}, 'linkseg_demo: image must be a text'
  {'scale', -1}, 'linkseg_demo: scale must be a number of at least 0'
  {'scale', [1 2]}, 'linkseg_demo: scale must be a number of at least 0'
  {'areaWeight', Inf}, 'linkseg_demo: areaWeight must be a number of at least 0'
  {'areaWeight', 'x'}, 'linkseg_demo: areaWeight must be a number of at least 0'
  {'outdir', ['ab'; 'cd']}, 'linkseg_demo: outdir must be a text'
};
for c = 1:rows (refused)
  expect_error (@() linkseg_demo ('outdir', out, refused{c, 1}{:}), refused{c, 2}, 'linkseg:linkseg_demo:badOption');
end
% A folder that refuses files: one made read-only (root writes there anyway),
% and /proc, which refuses root too.
locked = fullfile (out, 'locked');
mkdir (locked);
system (sprintf ('chmod a-w "%s"', locked));
lockedFolders = {};
if system (sprintf ('test -w "%s"', locked)) != 0
  lockedFolders{end+1} = locked;
end
if isfolder ('/proc') && system ('test -w /proc') == 0 && fopen ('/proc/linkseg_probe', 'w') < 0
  lockedFolders{end+1} = '/proc';
end
assert (! isempty (lockedFolders) || ! isunix (), 'no folder that refuses files to test with');
for f = lockedFolders
  expect_error (@() linkseg_demo ('outdir', f{1}, 'quiet', true), ['linkseg_demo: cannot write into ' f{1}], ...
                'linkseg:linkseg_demo:notWritable');
  expect_error (@() linkseg_demo ('outdir', fullfile (f{1}, 'sub'), 'quiet', true), ...
                ['linkseg_demo: cannot create ' fullfile(f{1}, 'sub')], 'linkseg:linkseg_demo:badOption');
end
system (sprintf ('chmod u+w "%s"', locked));
blocker = fullfile (out, 'a file');
fclose (fopen (blocker, 'w'));
expect_error (@() linkseg_demo ('outdir', blocker, 'quiet', true), ['linkseg_demo: cannot create ' blocker], ...
              'linkseg:linkseg_demo:badOption');
expect_error (@() linkseg_demo ('points'), 'linkseg_demo: options come as name, value pairs');
expect_error (@() linkseg_demo ('points', 2.5), 'linkseg_demo: points must be a whole number of at least 30');
expect_error (@() linkseg_demo ('imageSize', 4), 'linkseg_demo: imageSize must be a whole number of at least 8');
expect_error (@() linkseg_demo ('outdir', 7), 'linkseg_demo: outdir must be a text');
expect_error (@() linkseg_demo ('imageSize', 8, 'segments', 20, 'outdir', out), ...
              'linkseg_demo: 20 segments are too many for 64 pixels');
missing = fullfile (out, 'no such picture.png');
try
  linkseg_demo ('outdir', out, 'image', missing, 'quiet', true);
  error ('test_demo:noError', 'an unreadable image must end the demo');
catch err
  want = ['linkseg_demo: cannot read the image ' missing ': '];
  assert (strncmp (err.message, want, numel (want)), 'message: %s', err.message);
  assert (strcmp (err.identifier, 'linkseg:linkseg_demo:badImage'));
end
rmdir (out, 's');

% Without an outdir the pictures go to linkseg_demo under tempdir (TMPDIR
% points tempdir at a folder of this test), never into the current folder,
% and the demo says where. demo linkseg_demo finds the %!demo block.
scratch = tempname ();
mkdir (scratch);
here = pwd ();
saved = getenv ('TMPDIR');
setenv ('TMPDIR', scratch);
cd (scratch);
mkdir ('cwd');
cd ('cwd');
unwind_protect
  printed = evalc ('d = linkseg_demo (''imageSize'', 48, ''points'', 600);');
  where = fullfile (scratch, 'linkseg_demo');
  assert (strcmp (d.files.segments, fullfile (where, 'segments.png')) && isfile (d.files.segments));
  assert (strcmp (d.files.clusters, fullfile (where, 'clusters.png')) && isfile (d.files.clusters));
  assert (! isempty (strfind (printed, where)), 'the demo does not say where the pictures went');
  assert (isempty (dir (fullfile (scratch, 'cwd', '*.png'))) && ! exist (fullfile (scratch, 'cwd', 'linkseg_demo'), 'dir'));
unwind_protect_cleanup
  cd (here);
  setenv ('TMPDIR', saved);
  rmdir (scratch, 's');
end_unwind_protect
code = test ('linkseg_demo', 'grabdemo');
assert (! isempty (strfind (code, 'linkseg_demo ()')), 'no %%!demo block runs linkseg_demo ()');
