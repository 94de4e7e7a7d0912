// linkage_gateway.h -- helpers the cluster-list gateways share: the square-matrix
// check, cluster numbers, scratch memory from the host's allocator, the views of a
// cluster list, and the guard that turns a C++ allocation failure into an error.
#ifndef LINKSEG_LINKAGE_GATEWAY_H
#define LINKSEG_LINKAGE_GATEWAY_H

#include "host/gateway.h"

#include <cstddef>
#include <cstdint>
#include <new>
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

// Scratch memory from mxCalloc, released with mxFree when the gateway returns or
// its call ends with an error. A null from the host ends the call with a message.
template <class T>
class HostScratch {
public:
    HostScratch(const Gateway& g, std::size_t count) : p_(nullptr) {
        if (count == 0) return;
        p_ = static_cast<T*>(mxCalloc(count, sizeof(T)));
        if (!p_) g.fail("outOfMemory", "Out of memory: cannot allocate scratch memory");
    }
    ~HostScratch() {
        if (p_) mxFree(p_);
    }
    HostScratch(const HostScratch&) = delete;
    HostScratch& operator=(const HostScratch&) = delete;
    T* get() const { return p_; }

private:
    T* p_;
};

// The views of every cluster of a checked list, in list order.
inline void viewClusters(const ClusterList& list, MemberVector* views) {
    for (std::int32_t k = 0; k < list.size(); ++k) views[k] = list.cluster(k);
}

// Runs a gateway body; an allocation failure inside C++ code (std::bad_alloc)
// ends the call with a message instead of leaving the module as an exception.
template <class Body>
void runGuarded(const Gateway& g, Body body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        g.fail("outOfMemory", "Out of memory: cannot complete the call");
    }
}

}  // namespace linkseg

#endif
