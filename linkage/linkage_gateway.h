// linkage_gateway.h -- helpers the cluster-list gateways share: the square-matrix
// check, cluster numbers, the table kernels' views and scratch, and the seed tables.
#ifndef LINKSEG_LINKAGE_GATEWAY_H
#define LINKSEG_LINKAGE_GATEWAY_H

#include "host/gateway.h"
#include "linkage/seedtables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace linkseg {

// graphW must be a two-dimensional array with as many rows as columns.
inline void requireSquare(const Gateway& g, const mxArray* graphW) {
    if (mxGetNumberOfDimensions(graphW) != 2 || mxGetN(graphW) != mxGetM(graphW))
        g.fail("notSquare", "graphW is not a square matrix!");
}

// The nC-by-nC tables are addressed with 32-bit offsets: nC*nC stays below 2^31.
inline void requireTableSize(const Gateway& g, std::int32_t nC) {
    g.requireProductFits(nC, nC, "Too many clusters: nC*nC must stay below 2^31");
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

// What the table kernels work on: the views of every cluster of a checked list, in
// list order, and their scratch, both from the host's allocator.
class ClusterTables {
public:
    ClusterTables(const Gateway& g, const ClusterList& list, std::int32_t n)
        : views_(g, static_cast<std::size_t>(list.size())), scratch_(g, scratchFor(list, n, views_.get())) {}
    const MemberVector* views() const { return views_.get(); }
    void* scratch() const { return scratch_.get(); }

private:
    static std::size_t scratchFor(const ClusterList& list, std::int32_t n, MemberVector* views) {
        for (std::int32_t k = 0; k < list.size(); ++k) views[k] = list.cluster(k);
        return scratchBytes(n, views, list.size());
    }
    HostScratch<MemberVector> views_;  // declared first: scratch_ is sized from it
    HostScratch<unsigned char> scratch_;
};

// The two nC-by-nC seed tables for output slots 1 and 2; the second only when the
// host provides its slot (then oneWayTab() is null).
class SeedTables {
public:
    SeedTables(const Gateway& g, const Outputs& out, std::int32_t nC) {
        const std::size_t side = static_cast<std::size_t>(nC);
        // The table kernels write every entry.
        link_ = g.newDoubleUnfilled(side, side);
        if (out.wanted(1)) oneWay_ = g.newDoubleUnfilled(side, side);
    }
    double* linkTab() const { return link_.pr(); }
    double* oneWayTab() const { return oneWay_.get() ? oneWay_.pr() : nullptr; }
    mxArray* linkArray() const { return link_.get(); }
    void deliver(Outputs& out) {
        out.put(0, std::move(link_));
        out.put(1, std::move(oneWay_));
    }

private:
    Output link_;
    Output oneWay_;
};

// Calls a host function by name with two inputs and one output; a non-zero status
// ends the call. The returned array (null when the function gave none) is owned
// by the call and freed with it.
inline Output callHostFunction(const Gateway& g, const char* name, mxArray* first, const mxArray* second) {
    mxArray* in[2] = {first, const_cast<mxArray*>(second)};
    mxArray* result[1] = {nullptr};
    if (mexCallMATLAB(1, result, 2, in, name) != 0) {
        const std::string m = std::string(name) + " failed: no near-cluster mask";
        g.fail("nearCallFailed", m.c_str());
    }
    return Output(result[0]);
}

}  // namespace linkseg

#endif
