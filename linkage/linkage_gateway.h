// linkage_gateway.h -- helpers the cluster-list gateways share: the square-matrix
// check, cluster numbers and the views of a cluster list.
#ifndef LINKSEG_LINKAGE_GATEWAY_H
#define LINKSEG_LINKAGE_GATEWAY_H

#include "host/gateway.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace linkseg {

// graphW must be a two-dimensional array with as many rows as columns.
inline void requireSquare(const Gateway& g, const mxArray* graphW) {
    if (mxGetNumberOfDimensions(graphW) != 2 || mxGetN(graphW) != mxGetM(graphW))
        g.fail("notSquare", "graphW is not a square matrix!");
}

// A one-based cluster number, already read as a double, as a zero-based index
// within 0 ... nC-1 (NaN and out-of-range values refused).
inline std::int32_t clusterIndex(const Gateway& g, double number, std::int32_t nC, const char* what) {
    const std::int64_t k = indexFromOneBasedWide(number);
    if (k < 0 || k >= nC) {
        std::string m = std::string(what) + " must be a number within 1 ... " + std::to_string(nC);
        g.fail("indexOutOfRange", m.c_str());
    }
    return static_cast<std::int32_t>(k);
}

// The views of every cluster of a checked list, in list order.
inline void viewClusters(const ClusterList& list, MemberVector* views) {
    for (std::int32_t k = 0; k < list.size(); ++k) views[k] = list.cluster(k);
}

}  // namespace linkseg

#endif
