// SPDX-License-Identifier: BSD-3-Clause
// linkscore.cpp -- the linkage score kernels.
#include "linkage/linkscore.h"
#include "core/interrupt.h"
#include "linkage/counts.h"

#include "core/convert.h"

#include <cstddef>

namespace linkseg {

// Scores how strongly two clusters are linked, walking B's members in the outer loop and A's in
// the inner one and reading W in both directions for each pair. scorePairLink calls
// scoreOneWayLink twice with the clusters swapped, while scoreMeanLink keeps its own sums. The
// table kernels promise bit-identical results, so the loop order and the separate accumulators
// must not change.
double scoreOneWayLink(const double* W, std::int32_t n, const double* A, std::int32_t nA,
                       const double* B, std::int32_t nB, unsigned char normalise) {
    double acc = 0.0;
    PollEvery poll;
    for (std::int32_t b = 0; b < nB; ++b) {
        // Casting before multiplying avoids 32-bit overflow, and the extra 1 still counts work
        // when A is empty.
        poll.add(2 * static_cast<std::size_t>(nA) + 1);  // a member of B against every member of A
        const std::int32_t c = indexFromOneBased(B[b]);
        double colSum = 0.0;
        double rowSum = 0.0;
        for (std::int32_t a = 0; a < nA; ++a) {
            const std::int32_t r = indexFromOneBased(A[a]);
            colSum += W[cell(r, c, n)];
            rowSum += W[cell(c, r, n)];
        }
        // Column reads 1 and 2 with row reads 3 and 4 add 7 * 3 = 21; normalised with nA = 2, that
        // gives 5.25.
        acc += rowSum * colSum;
    }
    if (normalise) acc /= productOf(nA, nA);
    return settledNaN(acc);
}

double scorePairLink(const double* W, std::int32_t n, const double* A, std::int32_t nA,
                     const double* B, std::int32_t nB, unsigned char normalise, double* parts) {
    parts[0] = scoreOneWayLink(W, n, A, nA, B, nB, normalise);
    parts[1] = scoreOneWayLink(W, n, B, nB, A, nA, normalise);
    // Settled again because infinities of opposite sign add to a new NaN.
    return settledNaN(parts[0] + parts[1]);
}

double scoreMeanLink(const double* W, std::int32_t n, const double* A, std::int32_t nA,
                     const double* B, std::int32_t nB) {
    // Merging these two chains would change the rounding.
    double s1 = 0.0;
    double s2 = 0.0;
    PollEvery poll;
    for (std::int32_t b = 0; b < nB; ++b) {
        poll.add(2 * static_cast<std::size_t>(nA) + 1);
        const std::int32_t c = indexFromOneBased(B[b]);
        for (std::int32_t a = 0; a < nA; ++a) {
            const std::int32_t r = indexFromOneBased(A[a]);
            s1 += W[cell(c, r, n)];
            s2 += W[cell(r, c, n)];
        }
    }
    return settledNaN((s1 + s2) / productOf(nA, nB));
}

}  // namespace linkseg
