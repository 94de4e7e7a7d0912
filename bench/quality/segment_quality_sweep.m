% SPDX-License-Identifier: BSD-3-Clause
% SEGMENT_QUALITY_SWEEP  The segmentation evaluation over option variants of
% linkseg_segment, beside its defaults and the peers.
%
%   segment_quality_sweep(VARIANTS): VARIANTS is an N-by-2 cell
%   {label, {name, value, ...}; ...}, or a cell of option cells (labelled by
%   their options). Every variant is scored on every image; the summary
%   lists them one to a row. The environment variables of segment_quality
%   choose the images (LINKSEG_QUALITY_IMAGES, LINKSEG_QUALITY_QUICK) and the
%   scaling run (LINKSEG_QUALITY_SCALE_MAX, run with the first variant's
%   options; 0 skips it).
%
%   Example (from the tree's root, after make):
%     addpath build/octave bench/quality
%     setenv ('LINKSEG_QUALITY_SCALE_MAX', '0');
%     segment_quality_sweep ({'radius 3', {'radius', 3}; 'threshold 1e-3', {'threshold', 1e-3}})
function segment_quality_sweep (variants)
  if nargin < 1 || isempty (variants)
    error ('segment_quality_sweep: give the variants, e.g. {''radius 3'', {''radius'', 3}}');
  end
  segment_quality (variants);
end
