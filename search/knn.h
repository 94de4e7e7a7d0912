// knn.h -- the exact k nearest neighbours of every row of a point matrix.
// SPDX-License-Identifier: BSD-3-Clause
//
// X is n-by-d, column-major (coordinate t of point i at i + t*n). The distance of
// points i and j is the squared Euclidean distance summed in coordinate order:
//
//     s = +0;  for t = 0 ... d-1:  e = X(i,t) - X(j,t);  s = s + e*e
//
// every step rounded on its own (no fused multiply-add). It is the same for (i, j)
// and (j, i), since e only changes sign. Both methods below compute exactly this
// sum for every pair they compare, so they give the same bits.
//
// The neighbours of point i are the k points j != i that come first in the order
// (distance, j): nearest first, equal distances by the lower index. Duplicates of
// i are listed like any other point (at distance 0); i itself never is.
//
// Two methods, the same answer:
//   Tree   a kd-tree over the points (leaves of at most kLeafSize points, split at
//          the median of the widest coordinate, every node keeping the tight box
//          of its points and its lowest index); a node is skipped only when the
//          rounded distance to its box, summed in coordinate order like the point
//          distances, shows that none of its points can come before the k-th
//          neighbour found so far. Rounding is monotone, so that bound never
//          exceeds the computed distance of a point in the box: no point that
//          belongs to the answer is ever skipped.
//   Brute  every pair once (its distance offered to the lists of both points),
//          four queries at a time against a block of points.
// Auto picks the faster for the data at hand (measured, see bench/).
#ifndef LINKSEG_KNN_H
#define LINKSEG_KNN_H

#include <cstddef>
#include <cstdint>

namespace linkseg {

// Auto builds the tree, answers a sample of queries on it and goes on with the
// method their work shows to be faster (the answer is the same either way).
enum class KnnMethod { Auto, Tree, Brute };

// Bytes of scratch findNearestNeighbours needs (aligned as malloc aligns,
// contents on entry irrelevant). Requires 1 <= k <= n - 1.
std::size_t knnScratchBytes(std::int32_t n, std::int32_t d, std::int32_t k, KnnMethod method);

// Which distances findNearestNeighbours writes: the squared sums above, or their
// square roots (std::sqrt, correctly rounded).
enum class KnnDistances { Squared, Euclidean };

// D2 (n-by-k, column-major: neighbour r of point i at i + r*n) receives the
// distances (null: none are written), IDX the one-based indices of the neighbours
// as doubles; both are written in full. X is never written. Requires
// 1 <= k <= n - 1, d >= 0.
// The queries are shared among at most `threads` threads (core/threads.h; 0:
// threads::threadCount(), read at this call); small problems stay on the calling
// thread. The answer is unique (the order is total), so it is the same bits for
// every thread count.
void findNearestNeighbours(const double* X, std::int32_t n, std::int32_t d, std::int32_t k, KnnMethod method,
                           double* D2, double* IDX, void* scratch, int threads = 0,
                           KnnDistances distances = KnnDistances::Squared);

// For the cosine distance: the zero-based number of the first row of X whose
// coordinates are all zero (it has no direction), or -1 when there is none.
std::int32_t firstZeroRow(const double* X, std::int32_t n, std::int32_t d);

// U (n-by-d, like X) receives the rows of X scaled to unit length: for row i,
// with m the largest |X(i,t)|, y_t = X(i,t) / m, s = +0; s = s + y_t*y_t in
// coordinate order, each step rounded; then U(i,t) = y_t / sqrt(s). (Dividing by
// m first keeps s from overflowing or underflowing.) Requires no zero row.
void scaleRowsToUnitLength(const double* X, std::int32_t n, std::int32_t d, double* U);

}  // namespace linkseg

#endif
