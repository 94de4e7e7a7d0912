// SPDX-License-Identifier: BSD-3-Clause
// edgecrossweight -- sparse weights of listed pixel pairs from the edges between them.
//
//   W = edgecrossweight(edgeMag, edgePhase, pairIdx, pairStart)
//   W = edgecrossweight(edgeMag, edgePhase, pairIdx, pairStart, sigma)
//
//   edgeMag, edgePhase  nr-by-nc full double images (2-D) of the same size, at least one pixel
//   pairIdx, pairStart  uint32: the runs of the nr*nc pixels, as gridlinks gives them
//   sigma               the scale; when absent, the largest magnitude / 6, printed
//                       as "sigma = %6.5f"
//   W                   npix-by-npix sparse double: column j holds one weight per
//                       partner of pixel j, exp(-B^2/(8 sigma^2)), 1 on the diagonal
//                       and for every pair that crosses no edge (B = 0)
#include "host/gateway.h"
#include "imagegraph/edgeweights.h"

#include <cstdint>
#include <string>
#include <utility>

using namespace linkseg;

namespace {
enum { IN_EDGEMAG = 0, IN_EDGEPHASE, IN_PAIRIDX, IN_PAIRSTART, IN_SIGMA, IN_END };
enum { OUT_W = 0, OUT_END };

const char* const kNoOutput = "Not enough memory for the output matrix";

[[noreturn]] void failOutOfRange(const Gateway& g, std::int32_t npix) {
    const std::string m = "pairIdx holds a pixel index outside 0 ... " + std::to_string(npix - 1);
    g.fail("pairOutOfRange", m.c_str());
}

// The pairs come from the caller, who may have edited them: one pass refuses
// anything that would read or write out of bounds or make a malformed sparse
// matrix (starts from 0, never decreasing; enough entries; partners below npix,
// strictly ascending within each run).
void checkIndexPair(const Gateway& g, const IndexPair& p, std::size_t idxCount) {
    if (p.pairStart[0] != 0) g.fail("badPairStart", "pairStart must start at 0 and never decrease");
    for (std::int32_t j = 0; j < p.npix; ++j)
        if (p.pairStart[j + 1] < p.pairStart[j])
            g.fail("badPairStart", "pairStart must start at 0 and never decrease");
    if (p.pairStart[p.npix] > idxCount)
        g.fail("shortPairIdx", "pairIdx has fewer entries than pairStart lists");
    const std::uint32_t limit = static_cast<std::uint32_t>(p.npix);
    for (std::int32_t j = 0; j < p.npix; ++j) {
        const std::uint32_t end = p.pairStart[j + 1];
        std::uint32_t k = p.pairStart[j];
        if (k == end) continue;
        std::uint32_t last = p.pairIdx[k];
        if (last >= limit) failOutOfRange(g, p.npix);
        for (++k; k < end; ++k) {
            const std::uint32_t i = p.pairIdx[k];
            if (i >= limit) failOutOfRange(g, p.npix);
            if (i <= last) g.fail("runNotAscending", "each run of pairIdx must strictly ascend");
            last = i;
        }
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    runGateway("edgecrossweight", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
        g.requireInputsAtLeast(nrhs, IN_SIGMA, "Four input arguments required");
        g.requireOutputsAtMost(nlhs, OUT_END, "Too many output arguments");

        const mxArray* magArr = prhs[IN_EDGEMAG];
        const mxArray* phaseArr = prhs[IN_EDGEPHASE];
        // Images are matrices: an array of more dimensions (whose columns the host
        // counts across its pages) is no NR-by-NC image, whatever its element count.
        const std::size_t rows = mxGetM(magArr), cols = mxGetN(magArr);
        if (rows == 0 || cols == 0 || mxGetM(phaseArr) != rows || mxGetN(phaseArr) != cols ||
            mxGetNumberOfDimensions(magArr) != 2 || mxGetNumberOfDimensions(phaseArr) != 2)
            g.fail("sizeMismatch", "Edge magnitude and phase shall be of the same image size");
        const FullMatrix mag = g.fullMatrix(magArr, "edgeMag");
        const FullMatrix phase = g.fullMatrix(phaseArr, "edgePhase");
        g.requireProductFits(mag.m, mag.n, "edgeMag is too large: an image must have fewer than 2^31 pixels");
        const std::int32_t npix = mag.m * mag.n;

        const mxArray* idxArr = prhs[IN_PAIRIDX];
        const mxArray* startArr = prhs[IN_PAIRSTART];
        if (!mxIsUint32(idxArr) || !mxIsUint32(startArr))
            g.fail("notUint32", "Index pair shall be of type UINT32");
        if (mxGetM(startArr) * mxGetN(startArr) != static_cast<std::size_t>(npix) + 1)
            g.fail("badPairStart", "Wrong index representation");
        IndexPair pairs;
        pairs.pairIdx = static_cast<const std::uint32_t*>(mxGetData(idxArr));
        pairs.pairStart = static_cast<const std::uint32_t*>(mxGetData(startArr));
        pairs.npix = npix;
        checkIndexPair(g, pairs, mxGetNumberOfElements(idxArr));

        // A given scale is the scalar of the fifth input.
        const bool given = nrhs >= IN_END;
        double sigma = given ? g.scalar(prhs[IN_SIGMA], "sigma") : 0.0;

        Output W = g.newSparse(static_cast<std::size_t>(npix), static_cast<std::size_t>(npix),
                               pairs.pairStart[npix], false, kNoOutput);
        if (!given) {
            // The largest magnitude above 0 (NaN passed over), or 0.
            double m = 0.0;
            for (std::int32_t p = 0; p < npix; ++p)
                if (mag.pr[p] > m) m = mag.pr[p];
            sigma = m / 6.0;
            mexPrintf("sigma = %6.5f", sigma);
        }
        weighPairsByEdges(mag.pr, phase.pr, mag.m, mag.n, pairs, sigma, W.sparse());
        out.put(OUT_W, std::move(W));
    });
}
