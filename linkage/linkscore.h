// SPDX-License-Identifier: BSD-3-Clause
// linkscore.h -- link scores between two clusters of a weighted graph.
//
// W is the n-by-n weight matrix, column-major (W(r, c) at r + c*n). A cluster is
// a vector of one-based vertex numbers; member x addresses vertex x - 0.5
// truncated toward zero. The stored order of the members fixes the order of every
// sum; a member listed twice counts twice. The caller guarantees that every member
// addresses a vertex 0 ... n-1. Nothing is allocated and nothing but the results
// is written.
#ifndef LINKSEG_LINKSCORE_H
#define LINKSEG_LINKSCORE_H

#include <cstdint>

namespace linkseg {

// Directed score D(A -> B): the sum over members c of B of rowSum(c) * colSum(c),
// where colSum(c) sums W(r, c) and rowSum(c) sums W(c, r) over the members r of A.
//   W          in   n-by-n weights
//   A, nA      in   from-cluster members and their count
//   B, nB      in   to-cluster members and their count
//   normalise  in   non-zero: divide by the double of nA*nA
// returns the score (0/0 = NaN when nA is 0 and normalise is set).
double scoreOneWayLink(const double* W, std::int32_t n, const double* A, std::int32_t nA,
                       const double* B, std::int32_t nB, unsigned char normalise);

// Both directed scores of a pair and their sum.
//   parts  out  parts[0] = D(A -> B), parts[1] = D(B -> A), each normalised by the
//               square of its own from-cluster's count when normalise is set
// returns parts[0] + parts[1].
double scorePairLink(const double* W, std::int32_t n, const double* A, std::int32_t nA,
                     const double* B, std::int32_t nB, unsigned char normalise, double* parts);

// Mean over all member pairs of W(c, r) + W(r, c): the sums s1 (of W(c, r)) and
// s2 (of W(r, c)) run over B's members, and within each over A's, without reset;
// returns (s1 + s2) / (double)(nA*nB), NaN when either cluster is empty.
double scoreMeanLink(const double* W, std::int32_t n, const double* A, std::int32_t nA,
                     const double* B, std::int32_t nB);

}  // namespace linkseg

#endif
