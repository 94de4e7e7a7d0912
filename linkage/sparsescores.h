// SPDX-License-Identifier: BSD-3-Clause
// sparsescores.h -- the link scores and score tables on a sparse weight matrix.
//
// W is a square compressed-column matrix of order n whose row indices ascend
// strictly within every column and lie in 0 ... n-1 (the gateway checks this).
// An entry that is not stored is +0. Every result equals, bit for bit, the one the
// full-matrix kernels give for the same matrix stored densely: each sum adds the
// stored terms in the documented member order, one at a time, and skips the
// absent ones. That skip is exact because every sum starts at +0 and a sum that
// starts at +0 is never -0, so adding +0 never changes it.
//
// Clusters are ClusterMembers (zero-based vertices, every one within 0 ... n-1).
//
// Two ways to form a directed score D(X -> Y):
//   lookups   each W(r, c) found by a binary search in column c:
//             O(nX * nY * log(degree)), no memory.
//   scatter   rowSum of every vertex at once by adding X's columns into a dense
//             vector; colSum(y) from the entries of column y whose rows are
//             members of X, put in member order by their positions in X:
//             O(entries of X's and Y's columns + nX + nY), one dense column and
//             a vertex-position vector of order n.
// The single-pair kernels use scatter when the caller gives them scratch, which
// sparsePairScratchBytes asks for only when scatter is the cheaper of the two.
// The table kernels choose per pair, and score only the pairs of clusters that
// some stored entry links: every other pair's sums are +0, so its entries are
// the values those sums give, written without reading W.
#ifndef LINKSEG_SPARSESCORES_H
#define LINKSEG_SPARSESCORES_H

#include "host/views.h"
#include "linkage/clusters.h"

#include <cstddef>
#include <cstdint>

namespace linkseg {

// Bytes of scratch that scoreOneWayLinkSparse / scorePairLinkSparse run fastest
// with for this pair: 0 when lookups are cheaper (then pass a null scratch), else
// sparseScatterBytes(n, max(nA, nB)).
std::size_t sparsePairScratchBytes(const SparseMatrix& W, ClusterMembers A, ClusterMembers B);
// Bytes the scatter way needs for a graph of order n and clusters of up to
// capacity members: one dense column, a vertex-position vector, O(capacity).
std::size_t sparseScatterBytes(std::int32_t n, std::int32_t capacity);

// D(A -> B), divided by the double of nA*nA when normalise is non-zero.
//   scratch  tmp  null (lookups) or sparseScatterBytes(n, max(nA, nB)) bytes (scatter),
//                 aligned as malloc aligns, contents on entry irrelevant
double scoreOneWayLinkSparse(const SparseMatrix& W, ClusterMembers A, ClusterMembers B,
                             unsigned char normalise, void* scratch);

// parts[0] = D(A -> B), parts[1] = D(B -> A), each normalised by its own
// from-cluster's count squared when normalise is set; returns parts[0] + parts[1].
double scorePairLinkSparse(const SparseMatrix& W, ClusterMembers A, ClusterMembers B,
                           unsigned char normalise, double* parts, void* scratch);

// The mean link score of A and B (by lookups; no memory).
double scoreMeanLinkSparse(const SparseMatrix& W, ClusterMembers A, ClusterMembers B);

// Bytes of scratch the table kernels below need: O(n + total member count).
// Aligned as malloc aligns; contents on entry irrelevant.
std::size_t sparseTableScratchBytes(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC);

// row[i] = D(cluster p -> cluster i) normalised, row[p] = kUnscored.
void scoreOneWayRowSparse(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                          std::int32_t p, double* row, void* scratch);

// The seed tables over all pairs j < i, as fillSeedTables gives them: linkTab
// (j, i) the pair total, kUnscored elsewhere; oneWayTab (r, c) D(r -> c),
// kUnscored on the diagonal. oneWayTab may be null.
void fillSeedTablesSparse(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                          unsigned char normalise, double* linkTab, double* oneWayTab, void* scratch);

// The negated mean-link table, as fillMeanLinkTable gives it.
void fillMeanLinkTableSparse(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                             double* table, void* scratch);

// The seed tables over the marked pairs, as fillNearTables gives them: linkTab
// holds the mean-link table (kUnscored on the diagonal) on entry and the
// symmetric pair table on return; oneWayTab may be null.
void fillNearTablesSparse(const SparseMatrix& W, const ClusterMembers* clusters, std::int32_t nC,
                          const unsigned char* nearMask, double* linkTab, double* oneWayTab, void* scratch);

}  // namespace linkseg

#endif
