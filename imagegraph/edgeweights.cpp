// edgeweights.cpp -- the edge-crossing weight kernels.
#include "imagegraph/edgeweights.h"

#include <cmath>
#include <cstddef>

namespace linkseg {

namespace {
// The walk along its major axis: major runs from m0 in steps of s for `steps`
// steps; the minor coordinate is ((major - m0) * slope + 0.5) + n0, truncated;
// pixel (major, minor) is at major * majorStride + minor * minorStride. Rows are
// the major axis when the segment is at least as tall as it is wide.
double walkStrongest(const double* mag, const double* phase, std::int32_t j, std::int32_t m0, std::int32_t n0,
                     std::int32_t s, std::int32_t steps, double slope, std::int32_t majorStride,
                     std::int32_t minorStride) {
    double B = 0.0;
    std::int32_t prev = j;
    double prevPhase = phase[j];
    for (std::int32_t t = 1; t <= steps; ++t) {
        const std::int32_t major = m0 + t * s;
        const std::int32_t minor = static_cast<std::int32_t>((static_cast<double>(major - m0) * slope + 0.5) + n0);
        const std::int32_t q = major * majorStride + minor * minorStride;
        const double ph = phase[q];
        if (!(ph == prevPhase)) {
            const double strength = mag[prev] + mag[q];
            if (strength > B) B = strength;
        }
        prev = q;
        prevPhase = ph;
    }
    return B;
}
}  // namespace

double findStrongestCrossing(const double* mag, const double* phase, std::int32_t nr, std::int32_t j,
                             std::int32_t i) {
    const std::int32_t rj = j % nr, cj = j / nr;
    const std::int32_t ri = i % nr, ci = i / nr;
    const double dRow = static_cast<double>(ri - rj);
    const double dCol = static_cast<double>(ci - cj);
    if (std::fabs(dRow) >= std::fabs(dCol))
        return walkStrongest(mag, phase, j, rj, cj, ri >= rj ? 1 : -1, ri >= rj ? ri - rj : rj - ri, dCol / dRow, 1,
                             nr);
    return walkStrongest(mag, phase, j, cj, rj, ci >= cj ? 1 : -1, ci >= cj ? ci - cj : cj - ci, dRow / dCol, nr,
                         1);
}

namespace {
// One step of the running maximum without a branch on the data: a step whose
// phase does not change offers 0, which never beats B (B >= +0); a NaN strength
// never becomes B, as with the comparison it replaces.
inline double crossingMax(double B, bool changed, double strength) {
    const double offer = changed ? strength : 0.0;
    return offer > B ? offer : B;
}

// B of the walk from (rj, cj) to (ri, ci), the two pixels distinct: the same steps
// and the same arithmetic as findStrongestCrossing, with rows and columns known.
inline double strongestBetween(const double* mag, const double* phase, std::int32_t nr, std::int32_t rj,
                               std::int32_t cj, std::int32_t ri, std::int32_t ci) {
    const double dRow = static_cast<double>(ri - rj);
    const double dCol = static_cast<double>(ci - cj);
    double B = 0.0;
    std::int32_t prev = cj * nr + rj;
    double prevPhase = phase[prev];
    if (std::fabs(dRow) >= std::fabs(dCol)) {
        const std::int32_t s = ri >= rj ? 1 : -1;
        const double slope = dCol / dRow;
        const double col0 = static_cast<double>(cj);
        std::int32_t r = rj;
        while (r != ri) {
            r += s;
            const std::int32_t c = static_cast<std::int32_t>((static_cast<double>(r - rj) * slope + 0.5) + col0);
            const std::int32_t q = c * nr + r;
            const double ph = phase[q];
            B = crossingMax(B, !(ph == prevPhase), mag[prev] + mag[q]);
            prev = q;
            prevPhase = ph;
        }
    } else {
        const std::int32_t s = ci >= cj ? 1 : -1;
        const double slope = dRow / dCol;
        const double row0 = static_cast<double>(rj);
        std::int32_t c = cj;
        while (c != ci) {
            c += s;
            const std::int32_t r = static_cast<std::int32_t>((static_cast<double>(c - cj) * slope + 0.5) + row0);
            const std::int32_t q = c * nr + r;
            const double ph = phase[q];
            B = crossingMax(B, !(ph == prevPhase), mag[prev] + mag[q]);
            prev = q;
            prevPhase = ph;
        }
    }
    return B;
}

// The steps of a walk depend on the offset between its two pixels alone, but for
// one thing: the column (row) entered is the truncation of x + cj, where x is
// formed from the offset, and the addition of cj can round x up across an
// integer when x lies within a rounding error below one. Where no step of an
// offset has its fraction within 2^-20 of the next integer (an exact integer is
// fine), x + cj truncates to floor(x) + cj for every cj below 2^31 and the walk
// visits pixel j + delta at each step, delta fixed per offset. Such walks are
// tabulated once per call for offsets up to kPathRadius; the others take the
// plain walk.
constexpr std::int32_t kPathRadius = 8;
constexpr std::int32_t kPathSide = 2 * kPathRadius + 1;
constexpr std::int32_t kPathOffsets = kPathSide * kPathSide;
// Sum over the offsets of max(|dRow|, |dCol|): 8k offsets of k steps for k = 1 ... R.
constexpr std::int32_t kPathSteps = 8 * kPathRadius * (kPathRadius + 1) * (2 * kPathRadius + 1) / 6;

struct WalkTable {
    std::int32_t first[kPathOffsets];  // first step in delta, -1 when the walk is not tabulated
    std::int32_t steps[kPathOffsets];
    std::ptrdiff_t delta[kPathSteps];
};

inline bool truncatesLikeFloor(double x) {
    const double whole = std::floor(x);
    const double fraction = x - whole;  // exact for these small x
    return fraction == 0.0 || fraction <= 1.0 - 0x1p-20;
}

void buildWalkTable(WalkTable& table, std::int32_t nr) {
    std::int32_t used = 0;
    for (std::int32_t dr = -kPathRadius; dr <= kPathRadius; ++dr)
        for (std::int32_t dc = -kPathRadius; dc <= kPathRadius; ++dc) {
            const std::int32_t o = (dr + kPathRadius) * kPathSide + (dc + kPathRadius);
            const double dRow = static_cast<double>(dr), dCol = static_cast<double>(dc);
            const bool byRows = std::fabs(dRow) >= std::fabs(dCol);
            const std::int32_t n = byRows ? (dr < 0 ? -dr : dr) : (dc < 0 ? -dc : dc);
            const std::int32_t s = byRows ? (dr >= 0 ? 1 : -1) : (dc >= 0 ? 1 : -1);
            const double slope = n == 0 ? 0.0 : (byRows ? dCol / dRow : dRow / dCol);
            bool tabulated = true;
            for (std::int32_t t = 1; t <= n; ++t) {
                const double x = static_cast<double>(t * s) * slope + 0.5;
                if (!truncatesLikeFloor(x)) tabulated = false;
                const std::ptrdiff_t across = static_cast<std::ptrdiff_t>(std::floor(x));
                table.delta[used + t - 1] = byRows ? t * s + across * nr
                                                   : across + static_cast<std::ptrdiff_t>(t * s) * nr;
            }
            table.first[o] = tabulated ? used : -1;
            table.steps[o] = n;
            used += n;
        }
}

// B of a tabulated walk from pixel j.
inline double strongestAlong(const double* mag, const double* phase, std::int32_t j, const std::ptrdiff_t* delta,
                             std::int32_t steps) {
    double B = 0.0;
    double prevPhase = phase[j], prevMag = mag[j];
    for (std::int32_t t = 0; t < steps; ++t) {
        const std::ptrdiff_t q = j + delta[t];
        const double ph = phase[q], m = mag[q];
        B = crossingMax(B, !(ph == prevPhase), prevMag + m);
        prevPhase = ph;
        prevMag = m;
    }
    return B;
}
}  // namespace

void weighPairsByEdges(const double* mag, const double* phase, std::int32_t nr, std::int32_t nc,
                       const IndexPair& pairs, double sigma, double* pr, std::size_t* ir, std::size_t* jc) {
    const double g = 0.5 / (sigma * sigma);
    const std::int32_t npix = nr * nc;
    // exp is a pure function of B here, and B repeats: pairs within one region
    // cross nothing (B = 0) and neighbouring pairs often cross the same edge. The
    // last weight is kept, and the weight of B = 0 is formed once, exactly as the
    // per-pair formula would form it.
    const double h0 = 0.0 * 0.5;
    const double weightOfZero = std::exp(-(h0 * h0) * g);
    double lastB = 0.0, lastWeight = weightOfZero;
    WalkTable walks;
    buildWalkTable(walks, nr);
    std::size_t n = 0;
    std::int32_t rj = 0, cj = 0;  // row and column of j, carried along
    for (std::int32_t j = 0; j < npix; ++j) {
        jc[j] = n;
        const std::uint32_t end = pairs.pairStart[j + 1];
        // Row and column of the partner, carried from one partner to the next: a run
        // ascends, so each step forward is a small addition, not a division.
        std::int32_t last = -1, ri = 0, ci = 0;
        for (std::uint32_t k = pairs.pairStart[j]; k < end; ++k) {
            const std::int32_t i = static_cast<std::int32_t>(pairs.pairIdx[k]);
            if (last >= 0 && i > last && i - last < nr) {
                ri += i - last;
                if (ri >= nr) {
                    ri -= nr;
                    ++ci;
                }
            } else {
                ri = i % nr;
                ci = i / nr;
            }
            last = i;
            double w = 1.0;
            if (i != j) {
                const std::int32_t dr = ri - rj, dc = ci - cj;
                std::int32_t o = -1;
                if (dr >= -kPathRadius && dr <= kPathRadius && dc >= -kPathRadius && dc <= kPathRadius)
                    o = (dr + kPathRadius) * kPathSide + (dc + kPathRadius);
                const double B = o >= 0 && walks.first[o] >= 0
                                     ? strongestAlong(mag, phase, j, walks.delta + walks.first[o], walks.steps[o])
                                     : strongestBetween(mag, phase, nr, rj, cj, ri, ci);
                if (B == 0.0) {
                    w = weightOfZero;
                } else if (B == lastB) {
                    w = lastWeight;
                } else {
                    const double h = B * 0.5;
                    w = std::exp(-(h * h) * g);
                    lastB = B;
                    lastWeight = w;
                }
            }
            ir[n] = static_cast<std::size_t>(i);
            pr[n] = w;
            ++n;
        }
        if (++rj == nr) {
            rj = 0;
            ++cj;
        }
    }
    jc[npix] = n;
}

}  // namespace linkseg
