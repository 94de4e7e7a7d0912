// edgeweights.cpp -- the edge-crossing weight kernels.
#include "imagegraph/edgeweights.h"

#include <cmath>

namespace linkseg {

double findStrongestCrossing(const double* mag, const double* phase, std::int32_t nr, std::int32_t j,
                             std::int32_t i) {
    const std::int32_t rj = j % nr, cj = j / nr;
    const std::int32_t ri = i % nr, ci = i / nr;
    const double dRow = static_cast<double>(ri - rj);
    const double dCol = static_cast<double>(ci - cj);
    double B = 0.0;
    std::int32_t prev = j;
    double prevPhase = phase[j];
    if (std::fabs(dRow) >= std::fabs(dCol)) {
        const std::int32_t s = ri >= rj ? 1 : -1;
        const double slope = dCol / dRow;
        const std::int32_t steps = ri >= rj ? ri - rj : rj - ri;
        for (std::int32_t t = 1; t <= steps; ++t) {
            const std::int32_t r = rj + t * s;
            const std::int32_t c = static_cast<std::int32_t>((static_cast<double>(r - rj) * slope + 0.5) + cj);
            const std::int32_t q = c * nr + r;
            const double ph = phase[q];
            if (!(ph == prevPhase)) {
                const double strength = mag[prev] + mag[q];
                if (strength > B) B = strength;
            }
            prev = q;
            prevPhase = ph;
        }
    } else {
        const std::int32_t s = ci >= cj ? 1 : -1;
        const double slope = dRow / dCol;
        const std::int32_t steps = ci >= cj ? ci - cj : cj - ci;
        for (std::int32_t t = 1; t <= steps; ++t) {
            const std::int32_t c = cj + t * s;
            const std::int32_t r = static_cast<std::int32_t>((static_cast<double>(c - cj) * slope + 0.5) + rj);
            const std::int32_t q = c * nr + r;
            const double ph = phase[q];
            if (!(ph == prevPhase)) {
                const double strength = mag[prev] + mag[q];
                if (strength > B) B = strength;
            }
            prev = q;
            prevPhase = ph;
        }
    }
    return B;
}

void weighPairsByEdges(const double* mag, const double* phase, std::int32_t nr, std::int32_t nc,
                       const IndexPair& pairs, double sigma, double* pr, std::size_t* ir, std::size_t* jc) {
    const double g = 0.5 / (sigma * sigma);
    const std::int32_t npix = nr * nc;
    std::size_t n = 0;
    for (std::int32_t j = 0; j < npix; ++j) {
        jc[j] = n;
        for (std::uint32_t k = pairs.pairStart[j]; k < pairs.pairStart[j + 1]; ++k) {
            const std::int32_t i = static_cast<std::int32_t>(pairs.pairIdx[k]);
            double w = 1.0;
            if (i != j) {
                const double h = findStrongestCrossing(mag, phase, nr, j, i) * 0.5;
                w = std::exp(-(h * h) * g);
            }
            ir[n] = static_cast<std::size_t>(i);
            pr[n] = w;
            ++n;
        }
    }
    jc[npix] = n;
}

}  // namespace linkseg
