// SPDX-License-Identifier: BSD-3-Clause
// seedtables.h -- tables of link scores over a list of clusters.
//
// W is the n-by-n weight matrix, column-major; clusters[k] is cluster k, its members
// zero-based vertex indices (the gateway has checked and converted them). Every entry
// is the value of the pair kernels of linkscore.h for its pair, bit for bit: the
// tables change how W is traversed, never which terms a sum adds or in what order.
// Square tables are nC-by-nC, column-major, entry (r, c) at r + c*nC.
//
// Every kernel but fillNearTables takes scratch: scratchBytes(n, clusters, nC, block)
// bytes of untyped memory (from malloc, calloc or the host's allocator), aligned as
// malloc aligns, owned by the caller; its contents on entry do not matter. block is
// the number of clusters whose column sums are held at once: seedBlock(n, nC) for
// fillSeedTables (its block argument), 1 for scoreOneWayRow, 0 for fillMeanLinkTable.
// The scratch is block vectors of graph order (kept within a few MB by seedBlock)
// plus about two more.
#ifndef LINKSEG_SEEDTABLES_H
#define LINKSEG_SEEDTABLES_H

#include "linkage/clusters.h"

#include <cstddef>
#include <cstdint>

namespace linkseg {

// The clusters fillSeedTables scores from at a time on a graph of order n: as many
// as keep their column sums (block * n doubles) within 8 MB, at least 1 and at
// most nC (0 for an empty list).
std::int32_t seedBlock(std::int32_t n, std::int32_t nC);

// Bytes of scratch the table kernels need for this graph, cluster list and block.
std::size_t scratchBytes(std::int32_t n, const ClusterMembers* clusters, std::int32_t nC, std::int32_t block);

// Directed scores from cluster p to every cluster, normalised.
//   clusters, nC  in   the cluster list
//   p             in   the from-cluster, 0 ... nC-1
//   row           out  nC doubles: row[i] = scoreOneWayLink(cluster p -> cluster i,
//                      normalised); row[p] = kUnscored
//   scratch       tmp  scratchBytes(n, clusters, nC, 1) bytes (or more)
void scoreOneWayRow(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                    std::int32_t p, double* row, void* scratch);

// The seed tables over all pairs j < i.
//   normalise  in   non-zero: divide each directed score by its from-cluster's count squared
//   linkTab    out  (j, i), j < i: scorePairLink total for cluster j as A, cluster i
//                   as B; every other entry kUnscored
//   oneWayTab  out  (r, c), r != c: D(cluster r -> cluster c); diagonal kUnscored.
//                   May be null: then only linkTab is filled.
//   block      in   clusters scored from at a time, >= 1 when nC > 0
//   scratch    tmp  scratchBytes(n, clusters, nC, block) bytes
void fillSeedTables(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                    unsigned char normalise, double* linkTab, double* oneWayTab, std::int32_t block,
                    void* scratch);

// The negated mean-link table.
//   table    out  (r, c), r != c: -scoreMeanLink(cluster min(r,c) as A, cluster
//                 max(r,c) as B), the sign flipped exactly (0 becomes -0.0);
//                 diagonal kUnscored
//   scratch  tmp  scratchBytes(n, clusters, nC, 0) bytes (or more)
void fillMeanLinkTable(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                       double* table, void* scratch);

// The seed tables over the marked pairs, normalised. Takes no scratch.
//   nearMask   in      nC*nC bytes, column-major; only (j, i) with j < i is read,
//                      non-zero marks the pair of clusters j and i
//   linkTab    in/out  on entry any values with kUnscored on the diagonal (the mean-link
//                      table); on return (r, c), r != c: the scorePairLink total for
//                      cluster min(r,c) as A and max(r,c) as B if that pair is marked,
//                      else kUnscored; the diagonal is left as it was
//   oneWayTab  out     (r, c), r != c: D(cluster r -> cluster c) normalised if the
//                      pair is marked, else kUnscored; diagonal kUnscored. May be null.
//   threads    in      columns of pairs are shared among at most this many threads
//                      (core/threads.h; 0: threads::threadCount()); the same bits
//                      for every count
void fillNearTables(const double* W, std::int32_t n, const ClusterMembers* clusters, std::int32_t nC,
                    const unsigned char* nearMask, double* linkTab, double* oneWayTab, int threads = 0);

}  // namespace linkseg

#endif
