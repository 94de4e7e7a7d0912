%REGIONTREE  Regions of an image that follow its edges, merged down to K.
%
%   [SEGMENTS, REGIONS, MERGES] = regiontree(VALUES, IMAGESIZE, K, SCALE,
%   MINSIZE) splits an NR-by-NC image into regions along its edges and
%   merges neighbouring regions, the weakest boundary first, until K remain.
%   linkseg_segment calls it with the blurred image.
%   [...] = regiontree(VALUES, IMAGESIZE, K, SCALE, MINSIZE, AREAWEIGHT)
%   makes the cost of a merge grow with the smaller region's size as well.
%
%   The grid's links join each pixel to the one below it and the one to its
%   right. A pixel's edge magnitude is the root mean square over the
%   channels of VALUES of the gradient's length (central differences; at the
%   border a pixel stands in for its missing neighbour), so a grey image
%   given as three equal channels has its grey magnitudes; a link weighs the
%   mean magnitude of its two pixels.
%
%   First pass: the links are taken from the lightest (ranked on 65536 even
%   levels up to the heaviest, ties by pixel: the link down from pixel p
%   comes before the one to its right, both before those of pixel p+1). A link
%   joins its two regions A and B when its weight is at most
%   min(inner(A) + SCALE/|A|, inner(B) + SCALE/|B|), inner being the
%   heaviest link a region has taken. A second sweep in the same order joins
%   every region of fewer than MINSIZE pixels to its neighbour across the
%   lightest link. Should that leave fewer than K regions, the pass runs
%   again with MINSIZE lowered to max(1, min(MINSIZE-1, floor(NR*NC/(4K)))),
%   and then, if need be, once more with no link crossing the edge of a
%   T-by-T tile, T the largest size whose tiles number at least K: there
%   are always at least K regions.
%
%   Merging: two neighbouring regions cost the mean weight of the links
%   between them, or 0.3 times the Euclidean distance between their mean
%   values when that is less (so the pieces of a thin bar join although the
%   boundary between them crosses its edges). With AREAWEIGHT W above 0
%   that cost is multiplied by 1 + W*log(1 + 1024*min(|A|,|B|)/(NR*NC)),
%   |A| and |B| the two regions' pixels (relative to the image, so an image
%   and its enlargement merge alike): a small region then joins before two
%   large ones whose boundary is not much weaker than its own, and large
%   parts of a photograph stay apart at small K. The cheapest pair is joined
%   (ties: the pair scored first; a cost that has risen since it was
%   queued, because a mean moved, is queued again), the joined region's
%   boundaries are the sums of the two, and so on until one region is
%   left; SEGMENTS is the state with K regions.
%
%   Inputs
%     VALUES     (NR*NC)-by-D full real double, finite and at most 1e150
%                in magnitude (no square of a difference overflows): row p
%                holds the D values (channels) of pixel p, pixels in
%                column-major order (img(:) of a grey image,
%                reshape(img, [], 3) of an RGB one).
%     IMAGESIZE  [NR NC], whole numbers of at least 1, NR*NC = rows of VALUES.
%     K          the segments wanted, a whole number within 1 ... NR*NC.
%     SCALE      a number of at least 0, finite: how readily the first pass
%                joins (larger: fewer, larger regions).
%     MINSIZE    a whole number of at least 1: the smallest first-pass region
%                in pixels (a value above NR*NC acts as NR*NC).
%     AREAWEIGHT a number of at least 0, finite (default 0: the boundary
%                cost alone, as with five inputs).
%   Outputs
%     SEGMENTS   NR-by-NC double, 1 ... K, numbered in the order they first
%                appear in column-major order.
%     REGIONS    NR-by-NC double, the first-pass regions 1 ... R, likewise.
%     MERGES     (R-1)-by-3 double [a b cost], in merge order: row m joins
%                tree nodes a < b into node R+m (the regions are nodes
%                1 ... R) at the cost it had when joined. The first R-K
%                rows give SEGMENTS.
%
%   Memory: about 60 bytes per pixel and a few hundred per region, besides
%   the outputs; time grows with the pixels (and the regions times their
%   logarithm). Deterministic.
%
%   Memory and interrupts: as for every module (help linkseg). Its working
%   memory (the 60 bytes per pixel) comes from the C++ heap, and a failure
%   there ends the call with outOfMemory too; the longest stretches without
%   a poll are the two sorts of the region boundaries (about a second at 16
%   megapixels).
%
%   Errors
%     wrongInputCount   "Five inputs are needed: values, imageSize, K, scale and minSize"
%     wrongInputCount
%       "At most six inputs: values, imageSize, K, scale, minSize and areaWeight"
%     tooManyOutputs    "Too many output arguments."
%     notFullDouble     "values must be a full double array" (likewise imageSize)
%     notReal           "values must be real"
%     empty             "values must not be empty"
%     badSize
%       "imageSize must be [NR NC], whole numbers whose product is the rows of values"
%     tooLarge
%       "values is too large: it must hold fewer than 2^31 elements"
%     tooLarge          "values is too large: sizes of 2^31 or more are not supported"
%     notFinite         "values must be finite, of magnitude at most 1e150"
%     notNumber         "K must be a number" (likewise scale, minSize, areaWeight)
%     empty             "K must not be empty" (likewise scale, minSize, areaWeight)
%     badK              "K must be a whole number within 1 ... <NR*NC>"
%     badScale          "scale must be a finite number of 0 or more"
%     badMinSize        "minSize must be a whole number of at least 1"
%     badAreaWeight     "areaWeight must be a finite number of 0 or more"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:regiontree:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     img = repmat([0 0 0 0 0.2 0.2 0.2 0.2 1 1 1 1], 3, 1);
%     [segments, regions, merges] = regiontree(img(:), [3 12], 3, 0, 4);
%     segments(1, :)     % 1 1 1 1 2 2 2 2 3 3 3 3
%     merges             % [1 2 0.06; 3 4 0.27]: the weaker step joins first
%     two = regiontree(img(:), [3 12], 2, 0, 4);
%     two(1, :)          % 1 1 1 1 1 1 1 1 2 2 2 2
%
%   See also linkseg_segment, linkseg_overlay.

% SPDX-License-Identifier: BSD-3-Clause
% The compiled module beside this file answers every call. This body runs
% only when this file comes first on the path (toolbox/ before the folder of
% the modules): it finds the module, puts its folder first, and calls it.
function varargout = regiontree (varargin)
  [varargout{1:max(nargout, 1)}] = linkseg_module_call ('regiontree', max (nargout, 1), varargin{:});
end

%!test
%! % the example of the help
%! img = repmat([0 0 0 0 0.2 0.2 0.2 0.2 1 1 1 1], 3, 1);
%! [segments, regions, merges] = regiontree(img(:), [3 12], 3, 0, 4);
%! assert (segments(1, :), [1 1 1 1 2 2 2 2 3 3 3 3]);   % 1 1 1 1 2 2 2 2 3 3 3 3
%! assert (merges, [1 2 0.06; 3 4 0.27], 1e-15);         % [1 2 0.06; 3 4 0.27]: the weaker step joins first
%! two = regiontree(img(:), [3 12], 2, 0, 4);
%! assert (two(1, :), [1 1 1 1 1 1 1 1 2 2 2 2]);        % 1 1 1 1 1 1 1 1 2 2 2 2
%! assert (isequal (regions, segments) && all (all (segments == segments(1, :))));
%!test
%! % a flat image still gives K segments (the tiled pass), every one of them
%! for K = [1 2 5 16]
%!   s = regiontree (zeros (16, 1), [4 4], K, 0.5, 3);
%!   assert (isequal (unique (s)', 1:K) && s(1) == 1);
%! end
%!error id=linkseg:regiontree:wrongInputCount regiontree (ones (4, 1), [2 2], 2, 0)
%!error id=linkseg:regiontree:badSize regiontree (ones (4, 1), [2 3], 2, 0, 1)
%!error id=linkseg:regiontree:notFinite regiontree ([1; NaN; 0; 0], [2 2], 2, 0, 1)
%!error id=linkseg:regiontree:badK regiontree (ones (4, 1), [2 2], 5, 0, 1)
