// SPDX-License-Identifier: BSD-3-Clause
// random_problems.h -- what the linkage kernel tests draw their random graphs and
// cluster lists from, and the kernels' scratch as the host gives it.
#ifndef LINKSEG_TESTS_LINKAGE_RANDOM_PROBLEMS_H
#define LINKSEG_TESTS_LINKAGE_RANDOM_PROBLEMS_H

#include "support/support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace linkagetest {

// A weight: often a tie (stored zeros of both signs among them), else uniform in
// [-1, 1); with specials, now and then NaN or +-Inf.
inline double randomWeight(std::mt19937& rng, bool specials) {
    const double ties[] = {0.0, -0.0, 1.0, 0.5, -0.25, 3.0};
    const unsigned k = rng() % 64;
    if (k < 16) return ties[rng() % 6];
    if (specials && k == 16) return support::kNaN;
    if (specials && k == 17) return (rng() % 2) ? support::kInf : -support::kInf;
    return std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
}

// The one-based members of nC clusters in a graph of order n. partition: the
// clusters split a shuffled vertex list (as a segmentation gives); otherwise
// members are drawn freely, with repeats, overlaps, empty clusters and fractional
// numbers.
inline std::vector<std::vector<double>> randomMembers(std::mt19937& rng, int n, int nC, bool partition) {
    std::vector<std::vector<double>> members(static_cast<std::size_t>(nC));
    std::uniform_real_distribution<double> frac(0.51, n + 0.49);
    if (partition) {
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int v = 0; v < n; ++v) order[static_cast<std::size_t>(v)] = v;
        std::shuffle(order.begin(), order.end(), rng);
        for (int v = 0; v < n && nC > 0; ++v)
            members[static_cast<std::size_t>(v % nC)].push_back(order[static_cast<std::size_t>(v)] + 1.0);
    } else {
        for (auto& m : members) {
            const int count = (rng() % 8 == 0) ? 0 : static_cast<int>(rng() % 14);
            for (int k = 0; k < count; ++k) {
                const unsigned kind = rng() % 4;
                if (kind == 0 && !m.empty()) m.push_back(m[rng() % m.size()]);  // a vertex listed twice
                else if (kind == 1) m.push_back(frac(rng));                      // 2.4 and the like
                else m.push_back(static_cast<double>(1 + rng() % static_cast<unsigned>(n)));
            }
        }
    }
    return members;
}

// The kernels' scratch, untyped as the host's allocator gives it; filled with
// garbage so that nothing relies on its contents.
struct Scratch {
    explicit Scratch(std::size_t bytes) : p(std::malloc(bytes ? bytes : 1)) { std::memset(p, 0xA5, bytes); }
    ~Scratch() { std::free(p); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    void* data() const { return p; }
    void* p;
};

}  // namespace linkagetest

#endif
