// SPDX-License-Identifier: BSD-3-Clause
// clusters.h -- a cluster as the host holds it, and a checked one as the table
// kernels read it.
//
// The gateway checks every member of a cluster it reads once, and writes each as a
// zero-based 32-bit vertex index in stored order; the kernels read those indices
// and never convert a member number again. A member listed twice appears twice.
#ifndef LINKSEG_CLUSTERS_H
#define LINKSEG_CLUSTERS_H

#include <cstdint>

namespace linkseg {

// One cluster as the host holds it: its one-based member numbers (doubles, in
// stored order) and their count. The documented pair kernels read these.
struct MemberVector {
    const double* members;
    std::int32_t count;
};

// The vertices of one cluster, zero-based, every one within 0 ... n-1 of its graph.
struct ClusterMembers {
    const std::int32_t* vertex;
    std::int32_t count;
};

}  // namespace linkseg

#endif
