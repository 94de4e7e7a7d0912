% SPDX-License-Identifier: BSD-3-Clause
% SEGQ_SCORE  How well a segmentation matches a ground-truth labelling.
%
%   S = segq_score(SEG, TRUTH, BACKGROUND) compares two label images of the
%   same size (any positive whole numbers; the numbering does not matter).
%   BACKGROUND is the truth label of the background, or 0 when every truth
%   region counts as an object.
%
%   S.objects   truth regions other than the background
%   S.found     objects recovered: the object's best-overlap segment has an
%               intersection over union of at least 0.7
%   S.iou       the best-overlap IoU of every object (column, in truth order)
%   S.nmi       normalised mutual information, linkseg_nmi's (the toolkit's
%               one NMI: I / ((H(seg) + H(truth)) / 2))
%   S.bp, S.br  boundary precision and recall within 2 pixels: the share of
%               the segmentation's boundary pixels that lie within Euclidean
%               distance 2 of a truth boundary pixel, and the other way round
%   S.bf        their harmonic mean (1 when neither image has a boundary, 0
%               when only one of them has)
%   S.segments  the number of segments of SEG
%
%   A boundary pixel is one whose label differs from that of its right or
%   lower neighbour, so a boundary is one pixel wide and lies on one side.
function s = segq_score (seg, truth, background)
  if ~isequal (size (seg), size (truth))
    error ('segq_score: seg is %s, truth is %s', mat2str (size (seg)), mat2str (size (truth)));
  end
  [~, ~, a] = unique (seg(:));
  [tl, ~, b] = unique (truth(:));
  C = accumarray ([b a], 1);                      % truth-by-segment overlap counts
  s.segments = columns (C);
  s.nmi = nmi (seg, truth);
  nt = sum (C, 2); ns = sum (C, 1);
  iou = C ./ (nt + ns - C);
  keep = tl ~= background;
  s.iou = max (iou(keep, :), [], 2);
  s.objects = nnz (keep);
  s.found = nnz (s.iou >= 0.7);
  [s.bp, s.br, s.bf] = boundary_match (seg, truth, 2);
end

% linkseg_nmi lives in the toolbox's private folder: a handle to it, made
% once from within that folder.
function v = nmi (a, b)
  persistent h
  if isempty (h)
    folder = fullfile (fileparts (which ('linkseg_segment')), 'private');
    old = cd (folder);
    h = @linkseg_nmi;
    cd (old);
  end
  v = h (a, b);
end

function [p, r, f] = boundary_match (seg, truth, d)
  bs = boundary_of (seg);
  bt = boundary_of (truth);
  [dx, dy] = meshgrid (-d:d);
  disc = double (dx .^ 2 + dy .^ 2 <= d * d);
  near_t = conv2 (double (bt), disc, 'same') > 0;
  near_s = conv2 (double (bs), disc, 'same') > 0;
  ns = nnz (bs); nt = nnz (bt);
  if ns == 0 && nt == 0
    p = 1; r = 1; f = 1;
    return;
  end
  p = nnz (bs & near_t) / max (ns, 1);
  r = nnz (bt & near_s) / max (nt, 1);
  if ns == 0 || nt == 0 || p + r == 0
    f = 0;
  else
    f = 2 * p * r / (p + r);
  end
end

function b = boundary_of (L)
  b = false (size (L));
  b(:, 1:end-1) = L(:, 1:end-1) ~= L(:, 2:end);
  b(1:end-1, :) |= L(1:end-1, :) ~= L(2:end, :);
end
