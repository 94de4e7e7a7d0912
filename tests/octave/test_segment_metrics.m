% SPDX-License-Identifier: BSD-3-Clause
% The scores of the segmentation evaluation (bench/quality/segq_score.m) on
% hand-made labellings with answers worked out by hand, and the drawn images
% it scores on: truths that match the images' claims.
addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'bench', 'quality'));
near = @(got, want, label) assert (abs (got - want) < 1e-12, '%s: %.15g, expected %.15g', label, got, want);

% ---- NMI: the numbering does not matter; independence is 0; one label each is 1.
t = [1 1 2 2];
near (segq_score ([7 7 3 3], t, 0).nmi, 1, 'relabelled');
near (segq_score ([1 2 1 2], t, 0).nmi, 0, 'independent');
near (segq_score ([5 5 5 5], [2 2 2 2], 0).nmi, 1, 'one label each');
near (segq_score ([5 5 5 5], t, 0).nmi, 0, 'one label against two');
% [1 1 1 2] against [1 1 2 2]: I = 1/2 log(4/3) + 1/4 log(2/3) + 1/4 log 2,
% H(truth) = log 2, H(seg) = -(3/4 log(3/4) + 1/4 log(1/4))
I = log (4/3) / 2 + log (2/3) / 4 + log (2) / 4;
% (the arithmetic normalisation of linkseg_nmi, the toolkit's one NMI)
near (segq_score ([1 1 1 2], t, 0).nmi, I / ((log (2) - (0.75 * log (0.75) + 0.25 * log (0.25))) / 2), 'by hand');

% ---- Objects: best-overlap IoU, recovered at 0.7 or more; the background never counts.
truth = ones (10); truth(3:6, 3:6) = 2; truth(8:9, 8:9) = 3;    % objects of 16 and 4 pixels
seg = ones (10); seg(3:6, 4:7) = 4;                             % shifted by a column: 12 / 20
s = segq_score (seg, truth, 1);
assert (s.objects == 2 && s.found == 0 && s.segments == 2, 'shifted: %d of %d, %d segments', s.found, s.objects, s.segments);
near (s.iou(1), 12 / 20, 'shifted IoU'); near (s.iou(2), 4 / 84, 'object left in the background');
seg = ones (10); seg(3:6, 3:7) = 2; seg(8:9, 8:9) = 9;          % one column too wide: 16 / 20
s = segq_score (seg, truth, 1);
assert (s.found == 2, 'wide: %d found', s.found);
near (s.iou(1), 0.8, 'wide IoU');
seg = ones (10); seg(3:9, 3:9) = 2;                             % both objects in one segment
s = segq_score (seg, truth, 1);
assert (s.found == 0, 'merged: %d found', s.found);
near (s.iou(1), 16 / 49, 'merged IoU, first'); near (s.iou(2), 4 / 49, 'merged IoU, second');
s = segq_score (truth, truth, 0);                              % no background: all three count
assert (s.objects == 3 && s.found == 3, 'no background: %d of %d', s.found, s.objects);

% ---- Boundary F within 2 pixels (Euclidean), boundaries one pixel wide.
halves = ones (10); halves(:, 6:end) = 2;                      % truth boundary: column 5
for c = {7, 1, 'at distance 2'; 8, 0, 'at distance 3'}'
  seg = ones (10); seg(:, c{1}+1:end) = 2;
  s = segq_score (seg, halves, 0);
  near (s.bp, c{2}, ['precision ' c{3}]); near (s.br, c{2}, ['recall ' c{3}]); near (s.bf, c{2}, ['F ' c{3}]);
end
% a seam across the right half: 10 + 5 boundary pixels, of which 10 + 2 lie near the truth's
seg = halves; seg(6:end, 6:end) = 3;
s = segq_score (seg, halves, 0);
near (s.bp, 12 / 15, 'seam precision'); near (s.br, 1, 'seam recall'); near (s.bf, 2 * 0.8 / 1.8, 'seam F');
% a diagonal neighbour at (1, 2) is sqrt(5) away: not near
dot = ones (10); dot(5, 5) = 2;                                % boundary pixels (4,5) and (5,4), (5,5)
seg = ones (10); seg(7, 7) = 2;                                % (6,7), (7,6), (7,7)
s = segq_score (seg, dot, 1);
near (s.bp, 0, 'diagonal precision');
seg = ones (10); seg(6, 6) = 2;                                % (5,6), (6,5), (6,6)
s = segq_score (seg, dot, 1);
near (s.bp, 1, 'near diagonal precision'); near (s.br, 1, 'near diagonal recall');
near (segq_score (ones (4), ones (4), 0).bf, 1, 'no boundary in either');
near (segq_score (ones (4), [1 1 2 2; 1 1 2 2; 1 1 2 2; 1 1 2 2], 0).bf, 0, 'no boundary in seg');

% ---- The quick set of drawn images: K counts the truth regions, drawing is
% repeatable, the red/green image has one luminance, the steps are where the
% case says.
c1 = segq_images ('quick'); c2 = segq_images ('quick');
assert (isequal (c1, c2), 'drawing twice gives other images');
for c = c1
  assert (c.K == numel (unique (c.truth(:))) && all (c.img(:) >= 0 & c.img(:) <= 1), '%s: K or range', c.name);
end
rg = c1(strcmp ({c1.name}, 'redgreen'));
lum = 0.299 * rg.img(:, :, 1) + 0.587 * rg.img(:, :, 2) + 0.114 * rg.img(:, :, 3);
means = accumarray (rg.truth(:), lum(:), [], @mean);
assert (max (means) - min (means) < 0.01, 'redgreen luminance differs by %g', max (means) - min (means));
st = c1(strcmp ({c1.name}, 'steps3'));
assert (isequal (st.img, repmat ([zeros(1,1000) 0.5*ones(1,1000) ones(1,1000)], 4, 1)) && st.K == 3, 'steps3');
