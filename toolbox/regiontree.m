%REGIONTREE  Regions of an image that follow its edges, merged down to K.
%
%   [SEGMENTS, REGIONS, MERGES] = regiontree(VALUES, IMAGESIZE, K, SCALE,
%   MINSIZE) splits an NR-by-NC image into regions along its edges and
%   merges neighbouring regions, the weakest boundary first, until K remain.
%   linkseg_segment calls it with the blurred image.
%   [...] = regiontree(VALUES, IMAGESIZE, K, SCALE, MINSIZE, AREAWEIGHT)
%   makes the cost of a merge grow further with the smaller region's size.
%   [...] = regiontree(..., AREAWEIGHT, VERBOSE) with VERBOSE true prints
%   how far the call has got while it runs longer than 5 seconds (see
%   VERBOSE below); the result is the same.
%
%   The grid's links join each pixel to the one below it and the one to its
%   right. A pixel's edge magnitude is the root mean square over the
%   channels of VALUES of the gradient's length (central differences; at the
%   border a pixel stands in for its missing neighbour), so a grey image
%   given as three equal channels has its grey magnitudes; a link weighs the
%   mean magnitude of its two pixels.
%
%   First pass: the links are taken from the lightest, by their exact
%   weights; links of equal weight are decided together, each by the
%   regions as they were before the first of them. A link joins its two
%   regions A and B when its weight is at most min(inner(A) + SCALE/|A|,
%   inner(B) + SCALE/|B|), inner being the heaviest link a region has
%   taken. A second sweep in the same order joins every region of fewer
%   than MINSIZE pixels to a neighbour across its lightest link (of
%   neighbours across links of equal weight, the largest). Should that
%   leave fewer than K regions, the pass runs again with MINSIZE lowered to
%   max(1, min(MINSIZE-1, floor(NR*NC/(4K)))), then with MINSIZE 1, and
%   then, if need be (a near-flat image), once more with no link crossing
%   the edge of a T-by-T tile, T the largest size whose tiles number at
%   least K: there are always at least K regions.
%
%   Merging, by what the regions hold and by the boundary between them.
%   Each region holds the mean of its VALUES and of its texture: the mean
%   over the channels of the absolute differences across each pixel along
%   the rows, the columns and both diagonals, one and three pixels out.
%   Joining A and B costs
%     h * (V * e^2/(e^2 + 0.25) + 0.3 * T) + 10 * h^0.75 * e^2
%   where h = |A||B|/(|A|+|B|) (a small region joins sooner; two large
%   distinct parts join last, so the K segments go to the image's main
%   parts and not to specks), V and T are the squared distances between the
%   two mean values and the two mean textures, each over the image's own
%   spread of them (the pixels' mean absolute deviation; the texture's taken
%   as at least 0.7 times the values', so that the edge strips of a drawing
%   of flat regions do not count as a texture), and e is how much
%   stronger their shared boundary is than their insides: max(0, B/(I + F)
%   - 1), B the boundary's mean link weight, I the mean weight of the links
%   inside the two regions, F half the image's mean link weight. Values
%   that differ count fully only across an edge (a shaded background is not
%   split by its shading), textures that differ count wherever they meet,
%   and an outline stronger than the regions' insides keeps them apart.
%   With AREAWEIGHT W above 0 that cost is multiplied by 1 +
%   W*log(1 + 1024*min(|A|,|B|)/(NR*NC)). The cheapest pair is joined,
%   together with every other pair of exactly the same cost; the joined
%   region's means, inside and boundaries are those of its parts, and so on
%   until one region is left; SEGMENTS is the state with K regions. The
%   constants were chosen on make quality-segment (drawn images with
%   objects, texture mosaics and their JPEG copies, photographs at K = 8,
%   12, 25 beside felzenszwalb, slic and OpenCV's graph segmentation).
%
%   Orientation: every sum is kept in fixed point (exact in any order) and
%   no tie is broken by where a pixel lies, so the segments of a flipped or
%   transposed image are the flipped or transposed segments (unless K falls
%   between merges of exactly equal cost, as on a mirror-symmetric drawing,
%   or the tiled pass is needed).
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
%     AREAWEIGHT a number within 0 ... 1e6 (default 0, as with five inputs).
%     VERBOSE    true or false (default false): once the call has run 5
%                seconds, and every 5 seconds after, a line
%                  regiontree: 42% (12.3 s, about 17 s left)
%                (the fraction done, the seconds so far and an estimate of
%                those left), rewritten in place where Octave's output is a
%                terminal, a line of its own otherwise; a call that printed
%                ends with "regiontree: 100% (T s)". linkseg_segment's
%                'verbose' passes it on.
%     K, SCALE, MINSIZE, AREAWEIGHT and VERBOSE are one real number each.
%   Outputs
%     SEGMENTS   NR-by-NC double, 1 ... K, numbered in the order they first
%                appear in column-major order.
%     REGIONS    NR-by-NC double, the first-pass regions 1 ... R, likewise.
%     MERGES     (R-1)-by-3 double [a b cost], in merge order: row m joins
%                tree nodes a < b into node R+m (the regions are nodes
%                1 ... R) at the cost it had when joined. The first R-K
%                rows give SEGMENTS.
%
%   Memory: about 80 bytes per pixel and a few hundred per region, besides
%   the outputs; time grows with the pixels (and the regions times their
%   logarithm). Deterministic.
%
%   Memory and interrupts: as for every module (help linkseg). Its working
%   memory (the 80 bytes per pixel) comes from the C++ heap, and a failure
%   there ends the call with outOfMemory too; the longest stretch without a
%   poll is the sort of the region boundaries (about a second at 16
%   megapixels).
%
%   Errors
%     wrongInputCount   "Five inputs are needed: values, imageSize, K, scale and minSize"
%     wrongInputCount
%       "At most seven inputs: values, imageSize, K, scale, minSize, areaWeight and verbose"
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
%     notReal           "imageSize must be real"
%     notNumber         "K must be a number" (likewise scale, minSize, areaWeight,
%                       verbose; text too is refused)
%     empty             "K must not be empty" (likewise scale, minSize, areaWeight,
%                       verbose)
%     notScalar         "K must be a single number" (likewise scale, minSize,
%                       areaWeight, verbose)
%     notReal           "K must be real" (likewise scale, minSize, areaWeight,
%                       verbose)
%     badK              "K must be a whole number within 1 ... <NR*NC>"
%     badScale          "scale must be a finite number of 0 or more"
%     badMinSize        "minSize must be a whole number of at least 1"
%     badAreaWeight     "areaWeight must be a number within 0 ... 1e6"
%     badVerbose        "verbose must be true or false"
%     outOfMemory       "Out of memory: cannot create the output matrix"
%   Identifiers are linkseg:regiontree:<reason>, the reason shown first.
%   The errors every module may give (outOfMemory, tooLarge, interrupted,
%   internalError) are listed once, in help linkseg.
%
%   Example:
%     img = repmat([0 0 0 0 0.2 0.2 0.2 0.2 1 1 1 1], 3, 1);
%     [segments, regions, merges] = regiontree(img(:), [3 12], 3, 0, 4);
%     segments(1, :)     % 1 1 1 1 2 2 2 2 3 3 3 3
%     merges(:, 1:2)     % [1 2; 3 4]: the weaker step joins first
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
%! assert (merges(:, 1:2), [1 2; 3 4]);                 % [1 2; 3 4]: the weaker step joins first
%! assert (merges(2, 3) > merges(1, 3));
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
%!error id=linkseg:regiontree:badVerbose regiontree (ones (4, 1), [2 2], 2, 0, 1, 0, 2)
%!test
%! % verbose changes nothing of the result, and a short call prints nothing
%! img = repmat([0 0 0 0 0.2 0.2 0.2 0.2 1 1 1 1], 3, 1);
%! [s1, r1, m1] = regiontree (img(:), [3 12], 2, 0, 4);
%! out = evalc ('[s2, r2, m2] = regiontree (img(:), [3 12], 2, 0, 4, 0, true);');
%! assert (isequal (s1, s2) && isequal (r1, r2) && isequal (m1, m2));
%! assert (out, '');
%!error id=linkseg:regiontree:badSize regiontree (ones (4, 1), [2 3], 2, 0, 1)
%!error id=linkseg:regiontree:notFinite regiontree ([1; NaN; 0; 0], [2 2], 2, 0, 1)
%!error id=linkseg:regiontree:badK regiontree (ones (4, 1), [2 2], 5, 0, 1)
%!error <K must be a single number> regiontree (ones (4, 1), [2 2], [2 3], 0, 1)
%!error <scale must be a number> regiontree (ones (4, 1), [2 2], 2, 'a', 1)
%!error <K must be real> regiontree (ones (4, 1), [2 2], 3+4i, 0, 1)
%!test
%! % a flipped or transposed drawing gives the flipped or transposed segments
%! rand ('seed', 4);
%! img = 0.2 + 0.05 * rand (30, 40); img(5:14, 8:20) += 0.5; img(20:26, 25:36) += 0.3;
%! s = regiontree (img(:), size (img), 3, 0.02, 10);
%! t = regiontree (reshape (img', [], 1), [40 30], 3, 0.02, 10);
%! f = regiontree (reshape (fliplr (img), [], 1), size (img), 3, 0.02, 10);
%! [~, ~, a] = unique (s(:)); [~, ~, b] = unique (reshape (t', [], 1)); [~, ~, c] = unique (reshape (fliplr (f), [], 1));
%! assert (nnz (accumarray ([a b], 1)) == 3 && nnz (accumarray ([a c], 1)) == 3);
