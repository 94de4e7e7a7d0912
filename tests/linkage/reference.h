// SPDX-License-Identifier: BSD-3-Clause
// reference.h -- the linkage kernels and the table loops written out literally, one
// loop per documented step, as the oracle that the production kernels are checked
// against bit for bit (tests) and timed against (bench). Inputs must respect the
// kernels' limits: members address vertices 0 ... n-1, counts and their products fit
// 32 bits.
#ifndef LINKSEG_TESTS_LINKAGE_REFERENCE_H
#define LINKSEG_TESTS_LINKAGE_REFERENCE_H

#include "host/views.h"
#include "linkage/clusters.h"

#include <cstddef>
#include <cstdint>

namespace reference {

using linkseg::MemberVector;
// Marks a slot that holds no score: the diagonal, a pair the mask leaves out and, in
// fillSeedTables, the half of linkTab below the diagonal. It is stored as a constant, so tests can
// compare it exactly.
constexpr double kUnscored = -1e10;

// Vertex index of a one-based member: x - 0.5 truncated toward zero.
inline std::int32_t vertexOf(double x) { return static_cast<std::int32_t>(x - 0.5); }

// Each vertex c of B adds the sum of W(c, r) over A times the sum of W(r, c) over A; a vertex
// listed twice counts twice. With W(0,2)=1, W(1,2)=2, W(2,0)=3, W(2,1)=4, A = {1, 2} and B = {3}
// give 7 * 3 = 21, or 21 / 4 = 5.25 normalised.
inline double scoreOneWayLink(const double* W, std::int32_t n, const double* A, std::int32_t nA,
                              const double* B, std::int32_t nB, unsigned char normalise) {
    double acc = 0.0;
    for (std::int32_t b = 0; b < nB; ++b) {
        const std::int32_t c = vertexOf(B[b]);
        double colSum = 0.0;
        double rowSum = 0.0;
        for (std::int32_t a = 0; a < nA; ++a) {
            const std::int32_t r = vertexOf(A[a]);
            colSum += W[r + static_cast<std::size_t>(c) * n];
            rowSum += W[c + static_cast<std::size_t>(r) * n];
        }
        acc += rowSum * colSum;
    }
    // The divisor depends on A alone, so swapping A and B changes the score. An empty A gives 0 /
    // 0, which is NaN; an empty B with a non-empty A gives 0.
    if (normalise) acc /= static_cast<double>(nA * nA);
    return acc;
}

// Scores both directions and returns their sum; parts must have room for two values, A to B first
// and B to A second.
inline double scorePairLink(const double* W, std::int32_t n, const double* A, std::int32_t nA,
                            const double* B, std::int32_t nB, unsigned char normalise, double* parts) {
    parts[0] = scoreOneWayLink(W, n, A, nA, B, nB, normalise);
    parts[1] = scoreOneWayLink(W, n, B, nB, A, nA, normalise);
    return parts[0] + parts[1];
}

// Averages W(c, r) + W(r, c) over all member pairs. The two directions are summed apart and joined
// once at the end, which fixes the rounding that a bit-for-bit comparison sees. An empty cluster
// gives 0 / 0, so NaN.
inline double scoreMeanLink(const double* W, std::int32_t n, const double* A, std::int32_t nA,
                            const double* B, std::int32_t nB) {
    double s1 = 0.0;
    double s2 = 0.0;
    for (std::int32_t b = 0; b < nB; ++b) {
        const std::int32_t c = vertexOf(B[b]);
        for (std::int32_t a = 0; a < nA; ++a) {
            const std::int32_t r = vertexOf(A[a]);
            s1 += W[c + static_cast<std::size_t>(r) * n];
            s2 += W[r + static_cast<std::size_t>(c) * n];
        }
    }
    return (s1 + s2) / static_cast<double>(nA * nB);
}

// Tables are stored column by column: for nC = 3, row 0 of column 2 is element 6.
inline std::size_t at(std::int32_t r, std::int32_t c, std::int32_t nC) {
    return static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * nC;
}

// zelOneWayScoreAll, step 7.
inline void scoreOneWayRow(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                           std::int32_t p, double* row) {
    for (std::int32_t i = 0; i < nC; ++i) {
        if (i == p)
            row[i] = kUnscored;
        else
            row[i] = scoreOneWayLink(W, n, clusters[p].members, clusters[p].count, clusters[i].members,
                                     clusters[i].count, 1);
    }
}

// zelSeedGrid, steps 7 and 8.
inline void fillSeedTables(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                           unsigned char normalise, double* linkTab, double* oneWayTab) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(nC) * nC; ++k) linkTab[k] = kUnscored;
    for (std::size_t k = 0; k < static_cast<std::size_t>(nC) * nC; ++k) oneWayTab[k] = kUnscored;
    for (std::int32_t i = 0; i < nC; ++i) {
        const MemberVector ci = clusters[i];
        for (std::int32_t j = 0; j < i; ++j) {
            const MemberVector cj = clusters[j];
            double parts[2];
            // The lower-numbered cluster goes in first, so parts[0] is the score from j to i and
            // belongs at (j, i), while parts[1] belongs at (i, j).
            const double total = scorePairLink(W, n, cj.members, cj.count, ci.members, ci.count, normalise, parts);
            linkTab[at(j, i, nC)] = total;
            oneWayTab[at(j, i, nC)] = parts[0];
            oneWayTab[at(i, j, nC)] = parts[1];
        }
    }
}

// zelSeedGridNear, steps 5 to 7: the table handed to rukFindKcCluster.
inline void fillMeanLinkTable(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                              double* table) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(nC) * nC; ++k) table[k] = kUnscored;
    for (std::int32_t i = 0; i < nC; ++i) {
        const MemberVector ci = clusters[i];
        for (std::int32_t j = 0; j < i; ++j) {
            const MemberVector cj = clusters[j];
            // The sign is flipped after the division, so a pair without any weight is stored as
            // -0.0, not 0.0.
            table[at(j, i, nC)] = -scoreMeanLink(W, n, cj.members, cj.count, ci.members, ci.count);
        }
        table[at(i, i, nC)] = kUnscored;
    }
    // Copies the upper half into the lower, which needs every pair above the diagonal to be filled
    // first.
    for (std::int32_t h = 0; h < nC; ++h)
        for (std::int32_t k = h + 1; k < nC; ++k) table[at(k, h, nC)] = table[at(h, k, nC)];
}

// zelSeedGridNear, steps 5 (output 2), 9 and 10, on the table of steps 5 to 7.
inline void fillNearTables(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                           const unsigned char* nearMask, double* linkTab, double* oneWayTab) {
    // Only oneWayTab is reset. linkTab must arrive with its diagonal already at kUnscored, as
    // fillMeanLinkTable leaves it, because the loops below write only off the diagonal.
    for (std::size_t k = 0; k < static_cast<std::size_t>(nC) * nC; ++k) oneWayTab[k] = kUnscored;
    for (std::int32_t i = 0; i < nC; ++i) {
        const MemberVector ci = clusters[i];
        for (std::int32_t j = 0; j < i; ++j) {
            if (nearMask[j + static_cast<std::size_t>(i) * nC]) {
                const MemberVector cj = clusters[j];
                double parts[2];
                linkTab[at(j, i, nC)] = scorePairLink(W, n, cj.members, cj.count, ci.members, ci.count, 1, parts);
                oneWayTab[at(j, i, nC)] = parts[0];
                oneWayTab[at(i, j, nC)] = parts[1];
            } else {
                // Replaces the mean-link value still standing here from the earlier table.
                linkTab[at(j, i, nC)] = kUnscored;
            }
        }
    }
    for (std::int32_t h = 0; h < nC; ++h)
        for (std::int32_t k = h + 1; k < nC; ++k) linkTab[at(k, h, nC)] = linkTab[at(h, k, nC)];
}

}  // namespace reference

#endif
