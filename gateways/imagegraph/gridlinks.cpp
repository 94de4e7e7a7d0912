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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <utility>

using namespace linkseg;

namespace {
enum { IN_IMAGESIZE = 0, IN_RADIUS, IN_SAMPLEFRACTION, IN_END };
enum { OUT_PAIRIDX = 0, OUT_PAIRSTART, OUT_END };

const char* const kNoScratch = "Not enough space for my computation.";
const char* const kNoOutput = "Not enough space for the output matrix.";

// The image size: row and column counts of 0 or more (truncated) whose product
// fits 32 bits.
struct ImageSize {
    std::int32_t nr, nc;
};
ImageSize checkedImageSize(const Gateway& g, const double size[2]) {
    const std::int64_t nrWide = truncateWide(size[0]);
    const std::int64_t ncWide = truncateWide(size[1]);
    if (nrWide < 0 || ncWide < 0) g.fail("badSize", "imageSize must hold row and column counts of 0 or more");
    if (nrWide > std::numeric_limits<std::int32_t>::max() || ncWide > std::numeric_limits<std::int32_t>::max() ||
        nrWide * ncWide > std::numeric_limits<std::int32_t>::max())
        g.fail("tooLarge", "imageSize is too large: an image must have fewer than 2^31 pixels");
    return ImageSize{static_cast<std::int32_t>(nrWide), static_cast<std::int32_t>(ncWide)};
}

// The radius [a b]: NaN has no truncation; negative acts as 0, and anything
// beyond the image acts as the image (the kernels clip), so a and b are held in
// 32 bits; the wide values stay for the partner cap.
struct Radius {
    std::int64_t aWide, bWide;
    std::int32_t a, b;
};
Radius checkedRadius(const Gateway& g, const double rad[2]) {
    if (std::isnan(rad[0]) || std::isnan(rad[1])) g.fail("badRadius", "radius must not be NaN");
    Radius v;
    v.aWide = std::max<std::int64_t>(truncateWide(rad[0]), 0);
    v.bWide = std::max<std::int64_t>(truncateWide(rad[1]), 0);
    v.a = saturate32(v.aWide);
    v.b = saturate32(v.bWide);
    return v;
}

// The sample fraction: read only for exactly three inputs whose third holds a
// value, and sampling only below 1 (f is then that value, else 1).
struct Sampling {
    bool on;
    double f;
};
Sampling readSampling(const Gateway& g, int nrhs, const mxArray* prhs[]) {
    Sampling s{false, 1.0};
    if (nrhs != IN_END) return s;
    const mxArray* a = prhs[IN_SAMPLEFRACTION];
    if (mxGetM(a) == 0 || mxGetNumberOfElements(a) == 0) return s;
    const double v = g.scalar(a, "sampleFraction");
    if (v < 1.0) s = Sampling{true, v};
    return s;
}

// The partner cap: ceil(min(W, N) * f), W = (2a+1)(2b+1). W is formed from radii
// held below 2^30, which keeps the product exact and still above any N. A cap
// below 0 acts as 0.
std::int32_t partnerCap(const Radius& r, std::int32_t npix, double f) {
    const std::int64_t aw = r.aWide < (1 << 30) ? r.aWide : (1 << 30);
    const std::int64_t bw = r.bWide < (1 << 30) ? r.bWide : (1 << 30);
    const std::int64_t window = (2 * bw + 1) * (2 * aw + 1);
    const std::int64_t capped = window < npix ? window : npix;
    std::int64_t maxWide = truncateWide(std::ceil(static_cast<double>(capped) * f));
    if (maxWide < 0) maxWide = 0;
    if (maxWide > capped) maxWide = capped;
    return static_cast<std::int32_t>(maxWide);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("gridlinks", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputsAtLeast(nrhs, IN_SAMPLEFRACTION, "Two input arguments required");
        g.requireOutputsAtMost(nlhs, OUT_END);

        double sizeValues[2], radiusValues[2];
        g.twoDoubles(prhs[IN_IMAGESIZE], "imageSize", sizeValues);
        const ImageSize size = checkedImageSize(g, sizeValues);
        const std::int32_t nr = size.nr, nc = size.nc;
        const std::int32_t npix = nr * nc;
        g.twoDoubles(prhs[IN_RADIUS], "radius", radiusValues);
        const Radius radius = checkedRadius(g, radiusValues);
        const std::int32_t a = radius.a, b = radius.b;
        const Sampling sample = readSampling(g, nrhs, prhs);
        const bool sampling = sample.on;
        const double f = sample.f;
        if (npix > 0 && countGridPairs(nr, nc, a, b) > std::numeric_limits<std::uint32_t>::max())
            g.fail("tooLarge", "imageSize and radius give more pairs than a uint32 index can address");
        const std::int32_t maxPartners = partnerCap(radius, npix, f);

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
