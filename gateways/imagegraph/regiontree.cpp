// regiontree -- regions of an image that follow its edges, merged down to K segments.
// SPDX-License-Identifier: BSD-3-Clause
//
//   [segments, regions, merges] = regiontree(values, imageSize, K, scale, minSize)
//   [segments, regions, merges] = regiontree(values, imageSize, K, scale, minSize, areaWeight)
//   [segments, regions, merges] = regiontree(values, imageSize, K, scale, minSize, areaWeight, verbose)
//
//   values     (NR*NC)-by-d full real double, finite, at most 1e150 in magnitude: row
//              p the values (channels) of pixel p, pixels in column-major order
//   imageSize  [NR NC], real whole numbers of at least 1
//   K          whole number 1 ... NR*NC: the segments wanted (K, scale, minSize
//              and areaWeight: one real number each)
//   scale      finite number of 0 or more: how readily the first pass joins
//   minSize    whole number of at least 1: the smallest first-pass region
//   areaWeight number within 0 ... 1e6 (default 0): how much further a merge's
//              cost grows with the smaller region's size
//   verbose    true or false (default false): a progress line while the call runs
//              longer than 5 s (host/progress.h)
//   segments   NR-by-NC double, 1 ... K, numbered in the order they first appear
//   regions    NR-by-NC double, the first-pass regions 1 ... R, likewise
//   merges     (R-1)-by-3 double [a b cost]: row m joins tree nodes a and b
//              (one-based; 1 ... R are the regions) into node R+m
#include "host/gateway.h"
#include "host/progress.h"
#include "imagegraph/regionmerge.h"
#include "imagegraph/regionoutputs.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

using namespace linkseg;

namespace {
enum { IN_VALUES = 0, IN_IMAGESIZE, IN_K, IN_SCALE, IN_MINSIZE, IN_AREAWEIGHT, IN_VERBOSE, IN_END };
enum { OUT_SEGMENTS = 0, OUT_REGIONS, OUT_MERGES, OUT_END };

// The largest areaWeight: every merge cost stays finite below it.
constexpr double kAreaWeightMax = 1e6;

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("regiontree", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputsAtLeast(nrhs, IN_AREAWEIGHT, "Five inputs are needed: values, imageSize, K, scale and minSize");
        if (nrhs > IN_END)
            g.fail("wrongInputCount",
                   "At most seven inputs: values, imageSize, K, scale, minSize, areaWeight and verbose");
        g.requireOutputsAtMost(nlhs, OUT_END);

        const FullMatrix values = g.fullMatrix(prhs[IN_VALUES], "values");
        if (values.pi) g.fail("notReal", "values must be real");
        g.requireNonEmpty(prhs[IN_VALUES], "values");
        const std::int32_t npix = values.m;

        const FullMatrix size = g.fullMatrix(prhs[IN_IMAGESIZE], "imageSize");
        if (size.pi) g.fail("notReal", "imageSize must be real");
        const char* const kBadSize = "imageSize must be [NR NC], whole numbers whose product is the rows of values";
        if (static_cast<std::int64_t>(size.m) * size.n != 2) g.fail("badSize", kBadSize);
        const double nrValue = size.pr[0], ncValue = size.pr[1];
        if (!(nrValue >= 1.0 && ncValue >= 1.0 && nrValue == std::floor(nrValue) && ncValue == std::floor(ncValue) &&
              nrValue * ncValue == npix))
            g.fail("badSize", kBadSize);
        const std::int32_t nr = static_cast<std::int32_t>(nrValue), nc = static_cast<std::int32_t>(ncValue);

        g.requireProductFits(values.m, values.n, "values is too large: it must hold fewer than 2^31 elements");
        const std::int64_t elements = static_cast<std::int64_t>(values.m) * values.n;
        for (std::int64_t i = 0; i < elements; ++i)
            if (!(std::fabs(values.pr[i]) <= 1e150))
                g.fail("notFinite", "values must be finite, of magnitude at most 1e150");

        const double k = g.realScalar(prhs[IN_K], "K");
        if (!(k >= 1.0 && k <= npix && k == std::floor(k))) {
            const std::string m = "K must be a whole number within 1 ... " + std::to_string(npix);
            g.fail("badK", m.c_str());
        }
        const double scale = g.realScalar(prhs[IN_SCALE], "scale");
        if (!(scale >= 0.0 && scale <= 1.7976931348623157e308))
            g.fail("badScale", "scale must be a finite number of 0 or more");
        const double minSize = g.realScalar(prhs[IN_MINSIZE], "minSize");
        if (!(minSize >= 1.0 && minSize == std::floor(minSize)))
            g.fail("badMinSize", "minSize must be a whole number of at least 1");
        double areaWeight = 0.0;
        if (nrhs > IN_AREAWEIGHT) {
            areaWeight = g.realScalar(prhs[IN_AREAWEIGHT], "areaWeight");
            if (!(areaWeight >= 0.0 && areaWeight <= kAreaWeightMax))
                g.fail("badAreaWeight", "areaWeight must be a number within 0 ... 1e6");
        }
        bool verbose = false;
        if (nrhs > IN_VERBOSE) {
            const double v = g.realScalar(prhs[IN_VERBOSE], "verbose");
            if (!(v == 0.0 || v == 1.0)) g.fail("badVerbose", "verbose must be true or false");
            verbose = v == 1.0;
        }
        const std::int32_t segmentsWanted = static_cast<std::int32_t>(k);
        const std::int32_t smallest = minSize > npix ? npix : static_cast<std::int32_t>(minSize);

        const ProgressReport report(g, verbose);
        RegionTree tree;
        growRegions(values.pr, values.n, nr, nc, segmentsWanted, scale, smallest, areaWeight, MergeCost{}, &tree);

        const std::size_t m = static_cast<std::size_t>(nr), n = static_cast<std::size_t>(nc);
        Output segments = g.newDoubleUnfilled(m, n);
        Output regions = out.wanted(OUT_REGIONS) ? g.newDoubleUnfilled(m, n) : Output();
        Output merges = out.wanted(OUT_MERGES) ? g.newDoubleUnfilled(tree.merges.size(), 3) : Output();
        writeRegionTree(tree, segmentsWanted, segments.pr(), regions.get() ? regions.pr() : nullptr,
                        merges.get() ? merges.pr() : nullptr);
        out.put(OUT_SEGMENTS, std::move(segments));
        out.put(OUT_REGIONS, std::move(regions));
        out.put(OUT_MERGES, std::move(merges));
    });
}
