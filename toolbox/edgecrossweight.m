%EDGECROSSWEIGHT  Sparse pixel-pair weights from the edges between pixels.
%
%   W = edgecrossweight(EDGEMAG, EDGEPHASE, PAIRIDX, PAIRSTART, SIGMA) weighs
%   every pair that PAIRIDX and PAIRSTART list (the outputs of gridlinks,
%   unchanged) by the strongest edge that the straight segment between the two
%   pixels crosses: exp(-B^2 / (8*SIGMA^2)). A pixel paired with itself weighs
%   exactly 1.
%
%   The walk from pixel j to pixel i steps one row at a time when the rows
%   differ at least as much as the columns, else one column at a time, and
%   enters the pixel nearest the segment (a half goes to the higher column or
%   row). Where the phase changes between two consecutive pixels of the walk
%   (or either phase is NaN), the crossing strength is the sum of their
%   magnitudes; B is the largest strength above 0, or 0.
%
%   A pair whose walk crosses no edge (B = 0) weighs exactly 1 for every SIGMA:
%   the formula's value for every SIGMA other than 0, and its sound value
%   where it is 0/0 (SIGMA 0, or so small that SIGMA^2 is 0) or NaN (SIGMA
%   NaN). A pair that crosses an edge takes the formula: 0 for SIGMA 0, NaN
%   for SIGMA NaN. Magnitudes of 0 or less give no strength above 0, so they
%   weigh every pair 1.
%
%   W = edgecrossweight(EDGEMAG, EDGEPHASE, PAIRIDX, PAIRSTART) uses
%   SIGMA = max(EDGEMAG(:))/6 (NaN passed over, 0 when nothing is above 0) and
%   prints it as "sigma = %6.5f", with no line break.
%
%   Inputs
%     EDGEMAG    NR-by-NC full double edge magnitudes, at least one pixel; an
%                array of three or more dimensions is refused.
%     EDGEPHASE  NR-by-NC full double edge phases; only their equality matters.
%     PAIRIDX    uint32 zero-based partners, run after run.
%     PAIRSTART  (NR*NC+1)-element uint32 run starts: starting at 0, never
%                decreasing, each run strictly ascending, every partner below
%                NR*NC.
%     SIGMA      optional number.
%   Output
%     W          NR*NC-by-NR*NC sparse double: column j holds the weights of
%                the partners of pixel j, one stored entry per listed pair.
%
%   Memory and interrupts: as for every module (help linkseg).
%   One pixel's run of walks has no poll of its own: (2A+1)(2B+1) walks of
%   up to max(A, B) steps for pairs from gridlinks with radius [A B], about
%   0.1 s at radius 300. Bands of 16 columns are shared among the threads
%   linkseg_threads allows; W is the same bits for every number of threads.
%
%   Errors
%     wrongInputCount   "Four input arguments required"
%     tooManyOutputs    "Too many output arguments"
%     sizeMismatch
%       "Edge magnitude and phase shall be of the same image size"
%     notFullDouble     "edgeMag must be a full double array"
%                       (likewise edgePhase)
%     tooLarge
%       "edgeMag is too large: sizes of 2^31 or more are not supported"
%       (likewise edgePhase)
%     tooLarge
%       "edgeMag is too large: an image must have fewer than 2^31 pixels"
%     notUint32         "Index pair shall be of type UINT32"
%     badPairStart      "Wrong index representation"
%     badPairStart      "pairStart must start at 0 and never decrease"
%     shortPairIdx      "pairIdx has fewer entries than pairStart lists"
%     pairOutOfRange    "pairIdx holds a pixel index outside 0 ... N-1"
%     runNotAscending   "each run of pairIdx must strictly ascend"
%     notNumber         "sigma must be a number" (not numeric, logical or char)
%     empty             "sigma must not be empty"
%     outOfMemory       "Not enough memory for the output matrix"
%   Identifiers are linkseg:edgecrossweight:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     [pairIdx, pairStart] = gridlinks([1 5], [0 4]);
%     W = edgecrossweight([1 2 3 4 5], [0 0 1 1 0], pairIdx, pairStart, 2);
%     full(W(:, 1))'    % 1 1 exp(-25/32) exp(-25/32) exp(-81/32)
%     img = rand(20, 30);
%     [pi2, ps2] = gridlinks(size(img), 3);
%     W2 = edgecrossweight(img, round(4 * img), pi2, ps2);   % prints sigma
%
%   See also gridlinks.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = edgecrossweight (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('edgecrossweight', max (nargout, 1), varargin{:});
end

%!test
%! [pairIdx, pairStart] = gridlinks([1 5], [0 4]);
%! W = edgecrossweight([1 2 3 4 5], [0 0 1 1 0], pairIdx, pairStart, 2);
%! same_bits (full(W(:, 1))', [1 1 exp(-25/32) exp(-25/32) exp(-81/32)])    % 1 1 exp(-25/32) exp(-25/32) exp(-81/32)
%! img = rand(20, 30);
%! [pi2, ps2] = gridlinks(size(img), 3);
%! out = evalc ('W2 = edgecrossweight(img, round(4 * img), pi2, ps2);');   % prints sigma
%! assert (out, sprintf ('sigma = %6.5f', max (img(:)) / 6));   % prints sigma
%! assert (size (W2), [600 600]); assert (nnz (W2), numel (pi2));
%!test
%! % a NaN phase is a phase change
%! [pairIdx, pairStart] = gridlinks([1 2], [0 1]);
%! W = edgecrossweight([1 2], [0 NaN], pairIdx, pairStart, 1);
%! same_bits (W, sparse ([1 2 1 2], [1 1 2 2], [1 exp(-9/8) exp(-9/8) 1]));
%!error <Four input arguments required> edgecrossweight (1, 1, 1)
%!error id=linkseg:edgecrossweight:sizeMismatch edgecrossweight (ones (2), ones (3), uint32 (0), uint32 ([0 1]))
%!test
%! % no edge crossed weighs 1 whatever the scale: sigma 0 from a flat map
%! [pairIdx, pairStart] = gridlinks([1 5], [0 4]);
%! out = evalc ('W = edgecrossweight(zeros(1,5), [0 0 1 1 0], pairIdx, pairStart);');
%! assert (out, 'sigma = 0.00000');
%! same_bits (W, sparse (ones (5)));
%! W = edgecrossweight([1 2 3 4 5], [0 0 1 1 0], pairIdx, pairStart, 0);
%! same_bits (full (W(:, 1))', [1 1 0 0 0]);
%!error id=linkseg:edgecrossweight:sizeMismatch
%! [pairIdx, pairStart] = gridlinks([2 4], 1);
%! edgecrossweight (reshape (1:8, 2, 2, 2), ones (2, 4), pairIdx, pairStart, 1);
%!error id=linkseg:edgecrossweight:notUint32 edgecrossweight (1, 1, 0, [0 1])
