// SPDX-License-Identifier: BSD-3-Clause
// gridlinks -- the neighbour pairs of a pixel grid, all of them or a random sample.
//
//   [pairIdx, pairStart] = gridlinks(imageSize, radius)
//   [pairIdx, pairStart] = gridlinks(imageSize, radius, sampleFraction)
//
//   imageSize       full double [nr nc] (one element: nr = nc), truncated toward zero
//   radius          full double [a b] (one element: a = b), truncated; negative acts as 0
//   sampleFraction  read when it is the third of exactly three inputs and holds a
//                   value; below 1 each forward candidate is kept when a draw
//                   0 ... 32767 is below ceil(f*32767), and a pixel's own scan
//                   stops at ceil(min(W, N)*f) entries, W = (2a+1)(2b+1)
//   pairIdx         uint32 column: the ascending partners of pixel 0, 1, ... (zero-based)
//   pairStart       uint32 column of N+1 run starts
#include "host/gateway.h"
#include "imagegraph/gridpairs.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <utility>

using namespace linkseg;

namespace {
enum { IN_IMAGESIZE = 0, IN_RADIUS, IN_SAMPLEFRACTION, IN_END };
enum { OUT_PAIRIDX = 0, OUT_PAIRSTART };

const char* const kNoScratch = "Not enough space for my computation.";
const char* const kNoOutput = "Not enough space for the output matrix.";

// Element 1 and element 2 of a size-like argument (element 1 twice when the array
// is a single element), read as doubles.
void readTwo(const Gateway& g, const mxArray* a, const char* what, double out[2]) {
    g.requireFullDouble(a, what);
    g.requireNonEmpty(a, what);
    const double* d = mxGetPr(a);
    out[0] = d[0];
    out[1] = (mxGetM(a) > 1 || mxGetN(a) > 1) ? d[1] : d[0];
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("gridlinks", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputsAtLeast(nrhs, 2, "Two input arguments required");
        if (nlhs > 2) g.fail("tooManyOutputs", "Too many output arguments.");

        // Image size: counts of 0 or more whose product fits 32 bits.
        double size[2];
        readTwo(g, prhs[IN_IMAGESIZE], "imageSize", size);
        const std::int64_t nrWide = truncateWide(size[0]);
        const std::int64_t ncWide = truncateWide(size[1]);
        if (nrWide < 0 || ncWide < 0)
            g.fail("badSize", "imageSize must hold row and column counts of 0 or more");
        if (nrWide > std::numeric_limits<std::int32_t>::max() || ncWide > std::numeric_limits<std::int32_t>::max() ||
            nrWide * ncWide > std::numeric_limits<std::int32_t>::max())
            g.fail("tooLarge", "imageSize is too large: an image must have fewer than 2^31 pixels");
        const std::int32_t nr = static_cast<std::int32_t>(nrWide);
        const std::int32_t nc = static_cast<std::int32_t>(ncWide);
        const std::int32_t npix = nr * nc;

        // Radius: NaN has no truncation; negative acts as 0, and anything beyond the
        // image acts as the image (the kernels clip), so it is held in 32 bits.
        double rad[2];
        readTwo(g, prhs[IN_RADIUS], "radius", rad);
        if (std::isnan(rad[0]) || std::isnan(rad[1])) g.fail("badRadius", "radius must not be NaN");
        std::int64_t aWide = truncateWide(rad[0]), bWide = truncateWide(rad[1]);
        if (aWide < 0) aWide = 0;
        if (bWide < 0) bWide = 0;
        const std::int32_t a = saturate32(aWide);
        const std::int32_t b = saturate32(bWide);

        // Sampling: only for exactly three inputs whose third holds a value below 1.
        bool sampling = false;
        double f = 1.0;
        if (nrhs == IN_END) {
            const mxArray* s = prhs[IN_SAMPLEFRACTION];
            if (mxGetM(s) != 0 && mxGetNumberOfElements(s) != 0) {
                const double v = g.scalar(s, "sampleFraction");
                if (v < 1.0) {
                    sampling = true;
                    f = v;
                }
            }
        }

        if (npix > 0 && countGridPairs(nr, nc, a, b) > std::numeric_limits<std::uint32_t>::max())
            g.fail("tooLarge", "imageSize and radius give more pairs than a uint32 index can address");

        // The cap: ceil(min(W, N) * f). W is formed from radii held below 2^30, which
        // keeps the product exact and still above any N. A cap below 0 acts as 0.
        const std::int64_t aw = aWide < (1 << 30) ? aWide : (1 << 30);
        const std::int64_t bw = bWide < (1 << 30) ? bWide : (1 << 30);
        const std::int64_t window = (2 * bw + 1) * (2 * aw + 1);
        const std::int64_t capped = window < npix ? window : npix;
        std::int64_t maxWide = truncateWide(std::ceil(static_cast<double>(capped) * f));
        if (maxWide < 0) maxWide = 0;
        if (maxWide > capped) maxWide = capped;
        const std::int32_t maxPartners = static_cast<std::int32_t>(maxWide);

        SampleGenerator gen{0};
        std::int32_t threshold = 0;
        if (sampling) {
            seedSampleGenerator(&gen, static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr))));
            threshold = saturate32(truncateWide(std::ceil(f * 32767.0)));
        }

        // Without sampling every run is its clipped rectangle: the outputs are written
        // directly and no scratch is taken. Sampling lists the runs in a scratch table
        // sized so that no run can outgrow it. An image with no pixels needs neither.
        std::uint64_t cells = 0;
        if (npix > 0 && sampling) {
            const std::int64_t rows = countGridTableRows(nr, nc, a, b, maxPartners);
            cells = static_cast<std::uint64_t>(rows + 1) * static_cast<std::uint64_t>(npix);
            if (cells > SIZE_MAX / sizeof(std::uint32_t)) g.fail("outOfMemory", kNoScratch);
        }
        const HostScratch<std::uint32_t> table(g, static_cast<std::size_t>(cells), kNoScratch);
        std::uint64_t total = 0;
        if (table.get()) total = listGridPairs(nr, nc, a, b, 1, threshold, maxPartners, table.get(), &gen);
        else if (npix > 0) total = countGridPairs(nr, nc, a, b);

        Output pairIdx = g.newUint32Unfilled(static_cast<std::size_t>(total), 1, kNoOutput);
        Output pairStart = g.newUint32Unfilled(static_cast<std::size_t>(npix) + 1, 1, kNoOutput);
        std::uint32_t* idx = pairIdx.data<std::uint32_t>();
        std::uint32_t* start = pairStart.data<std::uint32_t>();
        if (table.get()) packIndexPair(table.get(), npix, idx, start);
        else if (npix > 0) writeGridRectangles(nr, nc, a, b, idx, start);
        else start[0] = 0;
        out.put(OUT_PAIRIDX, std::move(pairIdx));
        out.put(OUT_PAIRSTART, std::move(pairStart));
    });
}
