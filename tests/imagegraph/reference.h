// SPDX-License-Identifier: BSD-3-Clause
// reference.h -- plain transcriptions of the image graph algorithms, loop for
// loop: the oracle that the production kernels are checked against bit for bit,
// and the baseline of the benchmarks. Header-only; never used by a module.
#ifndef LINKSEG_TESTS_IMAGEGRAPH_REFERENCE_H
#define LINKSEG_TESTS_IMAGEGRAPH_REFERENCE_H

#include "host/views.h"
#include "imagegraph/gridpairs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace reference {

// The scratch-table listing: cell p counts pixel p's entries, cell m*N + p holds
// its m-th entry. The table must have room for every run (rows*N + N cells).
inline std::uint32_t listGridPairs(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b,
                                   int sampling, std::int32_t t, std::int32_t maxPartners,
                                   std::uint32_t* table, linkseg::SampleGenerator* gen) {
    // Row 0 of the table holds the counts, so entries start at row 1. With N = 5, pixel 2's first
    // entry is cell 1*5 + 2 = 7.
    const std::size_t N = static_cast<std::size_t>(nr) * static_cast<std::size_t>(nc);
    std::uint32_t total = 0;
    for (std::int32_t c = 0; c < nc; c++) {
        for (std::int32_t r = 0; r < nr; r++) {
            const std::int32_t p = c * nr + r;
            // Pixels before p have already appended themselves to p's run, so it holds smaller
            // indices first, then p, then the larger ones added below. That visiting order is what
            // makes each run strictly ascend. The counts must be zero on entry.
            table[p] += 1;
            table[table[p] * N + p] = static_cast<std::uint32_t>(p);
            const std::int32_t firstRow = std::max(r - a, 0);
            const std::int32_t lastRow = std::min(r + a, nr - 1);
            const std::int32_t lastCol = std::min(c + b, nc - 1);
            // Entries that earlier pixels wrote into p's run use up its budget too. Only p's
            // budget is checked here, not q's, so a run can end up longer than maxPartners and the
            // table needs rows for that.
            const std::int32_t room = maxPartners - static_cast<std::int32_t>(table[p]);
            if (room > 0) {
                std::int32_t taken = 0;
                bool done = false;
                // rows r+1 ... lastRow of column c
                for (std::int32_t s = r + 1; s <= lastRow && !done; s++) {
                    const std::int32_t q = c * nr + s;
                    // Without sampling the generator is not touched. With it, each visited
                    // candidate costs one draw, so changing the loop order or the stopping point
                    // changes which pairs later pixels get.
                    if (!sampling || linkseg::drawSample(gen) < t) {
                        table[p] += 1;
                        table[table[p] * N + p] = static_cast<std::uint32_t>(q);
                        table[q] += 1;
                        table[table[q] * N + q] = static_cast<std::uint32_t>(p);
                        taken++;
                    }
                    // Equality is enough, since room is at least 1 and taken grows by one at a
                    // time.
                    if (taken == room) done = true;
                }
                // columns c+1 ... lastCol, rows firstRow ... lastRow
                for (std::int32_t k = c + 1; k <= lastCol && !done; k++) {
                    // Only columns to the right are scanned. The pixels above p in its own column
                    // and those to the left came earlier and recorded the pair from their side.
                    for (std::int32_t s = firstRow; s <= lastRow && !done; s++) {
                        const std::int32_t q = k * nr + s;
                        if (!sampling || linkseg::drawSample(gen) < t) {
                            table[p] += 1;
                            table[table[p] * N + p] = static_cast<std::uint32_t>(q);
                            table[q] += 1;
                            table[table[q] * N + q] = static_cast<std::uint32_t>(p);
                            taken++;
                        }
                        if (taken == room) done = true;
                    }
                }
            }
            // The count of p is final here, because later pixels write only to their own run and
            // to runs of still larger indices.
            total += table[p];
        }
    }
    return total;
}

// Turns the table into consecutive runs. Counts 2 and 1 give pairStart 0, 2, 3. The caller
// provides room for the sum of the counts in pairIdx and for N + 1 values in pairStart.
inline void packIndexPair(const std::uint32_t* table, std::int32_t N, std::uint32_t* pairIdx,
                          std::uint32_t* pairStart) {
    std::uint32_t o = 0;
    for (std::int32_t p = 0; p < N; p++) {
        pairStart[p] = o;
        for (std::uint32_t m = 1; m <= table[p]; m++) {
            // Without the casts the product would be formed in 32 bits and could wrap for a large
            // table.
            pairIdx[o] = table[static_cast<std::size_t>(m) * static_cast<std::size_t>(N) + p];
            o++;
        }
    }
    // The closing entry lets the last run be read like the others, as pairStart[p] up to but
    // excluding pairStart[p + 1].
    pairStart[N] = o;
}

struct Pairs {
    std::vector<std::uint32_t> pairIdx, pairStart;
};

// The whole module computation over a table of `rows` entries per pixel:
// maxPartners = ceil(min(W, N) * f), t = ceil(f * 32767), sampling when f < 1.
inline Pairs gridPairs(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b, double f,
                       std::uint32_t seed, std::int32_t rows) {
    const std::int32_t N = nr * nc;
    const std::int32_t W = (2 * b + 1) * (2 * a + 1);
    const bool sampling = f < 1.0;
    // An f above 1 counts as 1, and so does NaN, because the comparison above is false for it.
    if (!sampling) f = 1.0;
    // W is the unclipped window, so a small image is capped by N instead: one row of five pixels
    // with b = 4 has W = 9 but maxPartners = 5 at f = 1.
    const std::int32_t maxPartners = static_cast<std::int32_t>(std::ceil(std::min(W, N) * f));
    // For f = 0.4 the product is 13106.8, so t is 13107 and draws below that keep the pair.
    const std::int32_t t = sampling ? static_cast<std::int32_t>(std::ceil(f * 32767.0)) : 0;
    linkseg::SampleGenerator gen;
    linkseg::seedSampleGenerator(&gen, seed);
    // One row more than `rows`, for the counts, and zero-filled because the listing only
    // increments them.
    std::vector<std::uint32_t> table((static_cast<std::size_t>(rows) + 1) * static_cast<std::size_t>(N), 0u);
    Pairs out;
    const std::uint32_t total = reference::listGridPairs(nr, nc, a, b, sampling, t, maxPartners, table.data(), &gen);
    out.pairIdx.resize(total);
    out.pairStart.resize(static_cast<std::size_t>(N) + 1);
    reference::packIndexPair(table.data(), N, out.pairIdx.data(), out.pairStart.data());
    return out;
}

// Walks from j to i one pixel at a time along the longer axis and returns the largest magnitude
// sum over a step where the phase changes, or 0 if there is none. Indices are column-major.
inline double findStrongestCrossing(const double* edgeMag, const double* edgePhase, std::int32_t nr,
                                    std::int32_t j, std::int32_t i) {
    const std::int32_t rj = j % nr, cj = j / nr, ri = i % nr, ci = i / nr;
    const double dRow = ri - rj, dCol = ci - cj;
    double B = 0.0;
    std::int32_t prev = j;
    double prevPhase = edgePhase[j];
    // For two different pixels the chosen axis has a nonzero difference, so neither branch divides
    // by zero.
    if (std::fabs(dRow) >= std::fabs(dCol)) {
        const std::int32_t s = ri >= rj ? 1 : -1;
        const double slope = dCol / dRow;
        for (std::int32_t t = 1; t <= static_cast<std::int32_t>(std::fabs(dRow)); t++) {
            const std::int32_t r = rj + t * s;
            // The sum is never negative, so the cast rounds halves up: (0,0) to (2,1) gives 0.5 +
            // 0.5 + 0 = 1 at step 1. Adding cj last matters, as another order can round
            // differently and pick another column.
            const std::int32_t c = static_cast<std::int32_t>(((r - rj) * slope + 0.5) + cj);
            const std::int32_t q = c * nr + r;
            if (edgePhase[q] != prevPhase || std::isnan(edgePhase[q]) || std::isnan(prevPhase)) {
                const double strength = edgeMag[prev] + edgeMag[q];
                // Starting from 0 with a strict comparison passes over negative and NaN strengths,
                // so B is never NaN.
                if (strength > B) B = strength;
            }
            // Moves on at every step, crossing or not, so a strength joins two neighbours on the
            // walk.
            prev = q;
            prevPhase = edgePhase[q];
        }
    } else {
        const std::int32_t s = ci >= cj ? 1 : -1;
        const double slope = dRow / dCol;
        for (std::int32_t t = 1; t <= static_cast<std::int32_t>(std::fabs(dCol)); t++) {
            const std::int32_t c = cj + t * s;
            const std::int32_t r = static_cast<std::int32_t>(((c - cj) * slope + 0.5) + rj);
            const std::int32_t q = c * nr + r;
            if (edgePhase[q] != prevPhase || std::isnan(edgePhase[q]) || std::isnan(prevPhase)) {
                const double strength = edgeMag[prev] + edgeMag[q];
                if (strength > B) B = strength;
            }
            prev = q;
            prevPhase = edgePhase[q];
        }
    }
    return B;
}

// Fills one sparse column per pixel from its run, in list order, so row indices ascend only if the
// runs do. jc needs npix + 1 cells.
inline void weighPairsByEdges(const double* edgeMag, const double* edgePhase, std::int32_t nr, std::int32_t nc,
                              const linkseg::IndexPair& pairs, double sigma, double* pr, std::size_t* ir,
                              std::size_t* jc) {
    // Sigma 2 gives 0.125, so B = 5 weighs exp(-6.25 * 0.125) = exp(-25/32). Sigma 0 gives
    // infinity, which makes B = 0 weigh NaN.
    const double g = 0.5 / (sigma * sigma);
    const std::int32_t npix = nr * nc;
    std::size_t n = 0;
    for (std::int32_t j = 0; j < npix; j++) {
        // Taken from the output position, not from pairStart, so jc starts at 0 even when the
        // first run does not.
        jc[j] = n;
        for (std::uint32_t k = pairs.pairStart[j]; k < pairs.pairStart[j + 1]; k++) {
            const std::int32_t i = static_cast<std::int32_t>(pairs.pairIdx[k]);
            double w;
            if (i == j) {
                // Set directly, so a self pair weighs 1 even when sigma is 0 or NaN.
                w = 1.0;
            } else {
                const double B = reference::findStrongestCrossing(edgeMag, edgePhase, nr, j, i);
                const double h = B * 0.5;
                w = std::exp(-(h * h) * g);
            }
            ir[n] = static_cast<std::size_t>(i);
            pr[n] = w;
            n++;
        }
    }
    jc[npix] = n;
}

}  // namespace reference

#endif
