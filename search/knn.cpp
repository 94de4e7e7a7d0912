// knn.cpp -- exact k nearest neighbours: a kd-tree for few coordinates, blocked
// brute force for many (see knn.h for the distance and the order).
// SPDX-License-Identifier: BSD-3-Clause
//
// Both methods compute distances in blocks: for a query q and a run of points
// whose coordinate t lies at base[t*stride + j], j = 0 ... count-1, the sums of
// all points are formed side by side, coordinate by coordinate, so every point's
// sum still adds its terms in coordinate order and the blocks vectorise across
// points. The AVX2 variant does the same four points a vector, with separate
// subtract, multiply and add instructions: the same bits as the plain loop.
#include "search/knn.h"

#include "core/dispatch.h"
#include "core/interrupt.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if LINKSEG_CPU_VARIANTS
#include <immintrin.h>
#endif

namespace linkseg {

namespace {

constexpr std::int32_t kLeafSize = 256;  // most points of a kd-tree leaf, in many coordinates
// The leaf size for d coordinates (measured: with few coordinates the boxes
// prune well and smaller leaves pay; with many, blocks of distances are cheaper
// than more boxes).
inline std::int32_t leafSizeFor(std::int32_t d) { return d <= 3 ? 64 : d <= 8 ? 128 : kLeafSize; }
constexpr std::int32_t kBruteBlock = 256;  // points of one brute-force block
constexpr std::size_t kAlign = 64;
// The trial of the tree: how many queries it answers first, the cost of a node
// visit counted in point distances, and the share of n point distances a query
// may take on the tree before comparing all pairs is expected to be faster.
constexpr std::int32_t kTrialQueries = 64;
constexpr double kNodeCost = 4.0;
constexpr double kTreeShare = 0.7;

inline std::size_t sz(std::int32_t v) { return static_cast<std::size_t>(v); }
inline std::size_t roundUp(std::size_t b) { return (b + kAlign - 1) / kAlign * kAlign; }

// ---- distances of a run of points to one query ----
//
// The points come in blocks of kLanes. acc[j] receives the distance of point j,
// or, once it is clear that the point cannot come within limit, a partial sum
// over its first coordinates that already exceeds limit. A partial sum is a
// prefix of the same rounded sum and every term is at least +0, so it never
// exceeds the full distance: a point given up on lies beyond limit, and one
// within limit gets its exact distance. within[b] receives the bit mask of the
// points of block b whose acc is at most limit (bit p for point b*kLanes + p).

constexpr std::int32_t kLanes = 16;

void distancesPlain(const double* base, std::size_t stride, const double* q, std::int32_t d, std::int32_t count,
                    double limit, double* acc, std::uint32_t* within) {
    for (std::int32_t b = 0; b * kLanes < count; ++b) within[b] = 0;
    for (std::int32_t j = 0; j < count; ++j) {
        double s = 0.0;
        for (std::int32_t t = 0; t < d; ++t) {
            const double e = base[sz(t) * stride + sz(j)] - q[t];
            s = s + e * e;
            if ((t & 1) && s > limit) break;
        }
        acc[j] = s;
        if (s <= limit) within[j / kLanes] |= 1u << (j % kLanes);
    }
}

#if LINKSEG_CPU_VARIANTS
// Sixteen points at a time, four vectors of four; a block is given up on when all
// sixteen partial sums exceed limit, checked every second coordinate.
LINKSEG_TARGET_AVX2 void distancesAvx2(const double* base, std::size_t stride, const double* q, std::int32_t d,
                                       std::int32_t count, double limit, double* acc, std::uint32_t* within) {
    const __m256d lim = _mm256_set1_pd(limit);
    std::int32_t j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
        std::uint32_t mask = 0xFFFF;
        for (std::int32_t t = 0; t < d; ++t) {
            const double* x = base + sz(t) * stride + sz(j);
            const __m256d c = _mm256_set1_pd(q[t]);
            const __m256d e0 = _mm256_sub_pd(_mm256_loadu_pd(x), c);
            const __m256d e1 = _mm256_sub_pd(_mm256_loadu_pd(x + 4), c);
            const __m256d e2 = _mm256_sub_pd(_mm256_loadu_pd(x + 8), c);
            const __m256d e3 = _mm256_sub_pd(_mm256_loadu_pd(x + 12), c);
            s0 = _mm256_add_pd(s0, _mm256_mul_pd(e0, e0));
            s1 = _mm256_add_pd(s1, _mm256_mul_pd(e1, e1));
            s2 = _mm256_add_pd(s2, _mm256_mul_pd(e2, e2));
            s3 = _mm256_add_pd(s3, _mm256_mul_pd(e3, e3));
            if (t & 1) {
                const __m256d near = _mm256_or_pd(
                    _mm256_or_pd(_mm256_cmp_pd(s0, lim, _CMP_LE_OQ), _mm256_cmp_pd(s1, lim, _CMP_LE_OQ)),
                    _mm256_or_pd(_mm256_cmp_pd(s2, lim, _CMP_LE_OQ), _mm256_cmp_pd(s3, lim, _CMP_LE_OQ)));
                if (_mm256_movemask_pd(near) == 0) {
                    mask = 0;
                    break;
                }
            }
        }
        if (mask) {
            mask = static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(s0, lim, _CMP_LE_OQ))) |
                   static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(s1, lim, _CMP_LE_OQ))) << 4 |
                   static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(s2, lim, _CMP_LE_OQ))) << 8 |
                   static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(s3, lim, _CMP_LE_OQ))) << 12;
            _mm256_storeu_pd(acc + j, s0);
            _mm256_storeu_pd(acc + j + 4, s1);
            _mm256_storeu_pd(acc + j + 8, s2);
            _mm256_storeu_pd(acc + j + 12, s3);
        }
        within[j / kLanes] = mask;
    }
    if (j < count) distancesPlain(base + j, stride, q, d, count - j, limit, acc + j, within + j / kLanes);
}
#endif

using Distances = void (*)(const double*, std::size_t, const double*, std::int32_t, std::int32_t, double, double*,
                           std::uint32_t*);
constexpr Distances kPlainDistances = distancesPlain;

// The family's table is its one entry point (core/dispatch.h).
Distances distanceKernel() {
#if LINKSEG_CPU_VARIANTS
    static constexpr Distances kAvx2 = distancesAvx2;
    static constexpr cpu::Variants<Distances> kVariants{&kPlainDistances, &kAvx2, nullptr};
#else
    static constexpr cpu::Variants<Distances> kVariants{&kPlainDistances, nullptr, nullptr};
#endif
    return cpu::widest(kVariants, cpu::level());
}

// ---- the k best so far of one query: a max-heap under (distance, index) ----

inline bool before(double da, std::int32_t ia, double db, std::int32_t ib) {
    return da < db || (da == db && ia < ib);
}

struct Best {
    double* dist;        // k
    std::int32_t* index;  // k
    std::int32_t k;
    std::int32_t count;

    bool full() const { return count == k; }
    // No point farther than this can enter (+Inf while not full).
    double limit() const { return count < k ? std::numeric_limits<double>::infinity() : dist[0]; }
    // Whether (v, j) comes before the last of the k best (always, while not full).
    bool admits(double v, std::int32_t j) const { return count < k || before(v, j, dist[0], index[0]); }
    void sink(std::int32_t i, std::int32_t size, double v, std::int32_t j) {
        for (;;) {
            std::int32_t c = 2 * i + 1;
            if (c >= size) break;
            if (c + 1 < size && before(dist[c], index[c], dist[c + 1], index[c + 1])) ++c;
            if (!before(v, j, dist[c], index[c])) break;
            dist[i] = dist[c];
            index[i] = index[c];
            i = c;
        }
        dist[i] = v;
        index[i] = j;
    }
    // Takes (v, j), which admits() accepted.
    void take(double v, std::int32_t j) {
        if (count < k) {
            std::int32_t i = count++;
            while (i > 0) {
                const std::int32_t p = (i - 1) / 2;
                if (!before(dist[p], index[p], v, j)) break;
                dist[i] = dist[p];
                index[i] = index[p];
                i = p;
            }
            dist[i] = v;
            index[i] = j;
        } else {
            sink(0, k, v, j);
        }
    }
    // Writes the k best in order into row i of the n-by-k outputs; the heap is used up.
    void deliver(std::int32_t i, std::int32_t n, double* D2, double* IDX) {
        for (std::int32_t end = count - 1; end > 0; --end) {
            const double v = dist[end];
            const std::int32_t j = index[end];
            dist[end] = dist[0];
            index[end] = index[0];
            sink(0, end, v, j);
        }
        for (std::int32_t r = 0; r < count; ++r) {
            D2[sz(i) + sz(r) * sz(n)] = dist[r];
            IDX[sz(i) + sz(r) * sz(n)] = static_cast<double>(index[r]) + 1.0;
        }
    }
};

// ---- kd-tree ----

struct Node {
    std::int32_t begin, end;    // its points: positions begin ... end-1 of the tree order
    std::size_t slot;           // a leaf's coordinates: from points + slot (see Tree::build)
    std::int32_t left, right;   // children, -1 for a leaf
    std::int32_t lowestIndex;   // the lowest point index below it
};

// Every split leaves at least (leaf + 1) / 2 points a side.
std::size_t maxLeaves(std::int32_t n, std::int32_t leaf) { return sz(n) / sz((leaf + 1) / 2) + 1; }
std::size_t maxNodes(std::int32_t n, std::int32_t leaf) { return 2 * maxLeaves(n, leaf) + 1; }
// A leaf's points padded to whole blocks of kLanes.
inline std::int32_t padded(std::int32_t m) { return (m + kLanes - 1) / kLanes * kLanes; }

// Index of the lowest set bit of a non-zero mask.
inline std::int32_t lowestBit(std::uint32_t mask) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(mask);
#else
    std::int32_t b = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++b;
    }
    return b;
#endif
}

struct TreeLayout {
    std::size_t perm, points, nodes, boxes, bestDist, bestIndex, query, total;
};

TreeLayout treeLayout(std::int32_t n, std::int32_t d, std::int32_t k) {
    TreeLayout l;
    const std::int32_t leaf = leafSizeFor(d);
    const std::size_t nodes = maxNodes(n, leaf);
    l.perm = 0;
    l.points = l.perm + roundUp(sz(n) * sizeof(std::int32_t));
    l.nodes = l.points + roundUp((sz(n) + sz(kLanes - 1) * maxLeaves(n, leaf)) * sz(d) * sizeof(double));
    l.boxes = l.nodes + roundUp(nodes * sizeof(Node));
    l.bestDist = l.boxes + roundUp(nodes * 2 * sz(d) * sizeof(double));
    l.bestIndex = l.bestDist + roundUp(sz(k) * sizeof(double));
    l.query = l.bestIndex + roundUp(sz(k) * sizeof(std::int32_t));
    l.total = l.query + roundUp(std::max<std::size_t>(sz(d), 1) * sizeof(double));
    return l;
}

class Tree {
public:
    Tree(const double* X, std::int32_t n, std::int32_t d, std::int32_t* perm, double* points, Node* nodes,
         double* boxes)
        : X_(X), n_(n), d_(d), leaf_(leafSizeFor(d)), perm_(perm), points_(points), nodes_(nodes), boxes_(boxes) {
        for (std::int32_t i = 0; i < n; ++i) perm_[i] = i;
        build(0, n);
    }

    // The k best of point i (whose coordinates q are given) into best.
    void search(std::int32_t i, const double* q, Best& best, Distances distances) const {
        query_ = i;
        q_ = q;
        best_ = &best;
        distances_ = distances;
        visit(0);
    }
    const std::int32_t* order() const { return perm_; }
    std::uint64_t visited() const { return visited_; }
    std::uint64_t scanned() const { return scanned_; }

private:
    double coord(std::int32_t i, std::int32_t t) const { return X_[sz(i) + sz(t) * sz(n_)]; }
    const double* lo(std::int32_t node) const { return boxes_ + sz(node) * 2 * sz(d_); }
    const double* hi(std::int32_t node) const { return lo(node) + d_; }

    std::int32_t build(std::int32_t begin, std::int32_t end) {
        const std::int32_t id = count_++;
        Node& nd = nodes_[id];
        nd.begin = begin;
        nd.end = end;
        nd.left = nd.right = -1;
        nd.slot = 0;
        double* l = boxes_ + sz(id) * 2 * sz(d_);
        double* h = l + d_;
        std::int32_t lowest = perm_[begin];
        for (std::int32_t p = begin; p < end; ++p) lowest = std::min(lowest, perm_[p]);
        nd.lowestIndex = lowest;
        std::int32_t widest = 0;
        double spread = -1.0;
        for (std::int32_t t = 0; t < d_; ++t) {
            double a = coord(perm_[begin], t), b = a;
            for (std::int32_t p = begin + 1; p < end; ++p) {
                const double v = coord(perm_[p], t);
                a = std::min(a, v);
                b = std::max(b, v);
            }
            l[t] = a;
            h[t] = b;
            if (b - a > spread) {
                spread = b - a;
                widest = t;
            }
        }
        const std::int32_t m = end - begin;
        if (m <= leaf_) {
            // The leaf's coordinates, coordinate by coordinate and padded to whole
            // blocks: coordinate t of its point p at points_[slot + t*padded(m) + p];
            // the padding is never listed.
            const std::int32_t mp = padded(m);
            nd.slot = used_;
            double* out = points_ + used_;
            used_ += sz(mp) * sz(d_);
            for (std::int32_t t = 0; t < d_; ++t) {
                for (std::int32_t p = 0; p < m; ++p) out[sz(t) * sz(mp) + sz(p)] = coord(perm_[begin + p], t);
                for (std::int32_t p = m; p < mp; ++p) out[sz(t) * sz(mp) + sz(p)] = 0.0;
            }
            return id;
        }
        // Median of the widest coordinate, equal coordinates by index: points that
        // coincide split by index, so lower indices sit in the left child.
        // Without coordinates every point coincides: the range is in index order already.
        const std::int32_t mid = begin + m / 2;
        if (d_ > 0) {
            const double* x = X_ + sz(widest) * sz(n_);
            std::nth_element(perm_ + begin, perm_ + mid, perm_ + end, [x](std::int32_t a, std::int32_t b) {
                return x[a] < x[b] || (x[a] == x[b] && a < b);
            });
        }
        const std::int32_t left = build(begin, mid);
        const std::int32_t right = build(mid, end);
        nodes_[id].left = left;
        nodes_[id].right = right;
        return id;
    }

    // The distance of the query to a node's box, rounded and summed like a point
    // distance: at most the computed distance of any point in the box.
    double bound(std::int32_t node) const {
        const double* l = lo(node);
        const double* h = hi(node);
        double s = 0.0;
        for (std::int32_t t = 0; t < d_; ++t) {
            const double c = q_[t];
            double e = 0.0;
            if (c < l[t]) e = l[t] - c;
            else if (c > h[t]) e = c - h[t];
            s = s + e * e;
        }
        return s;
    }

    // Whether no point of a node with this bound and lowest index can enter the k best.
    bool skip(double b, std::int32_t lowest) const {
        const Best& best = *best_;
        if (!best.full()) return false;
        return b > best.dist[0] || (b == best.dist[0] && lowest > best.index[0]);
    }

    void visit(std::int32_t id) const {
        ++visited_;
        const Node& nd = nodes_[id];
        if (nd.left < 0) {
            scanLeaf(nd);
            return;
        }
        std::int32_t a = nd.left, b = nd.right;
        double ba = bound(a), bb = bound(b);
        if (before(bb, nodes_[b].lowestIndex, ba, nodes_[a].lowestIndex)) {
            std::swap(a, b);
            std::swap(ba, bb);
        }
        if (!skip(ba, nodes_[a].lowestIndex)) visit(a);
        if (!skip(bb, nodes_[b].lowestIndex)) visit(b);
    }

    void scanLeaf(const Node& nd) const {
        const std::int32_t m = nd.end - nd.begin, mp = padded(m);
        double acc[kLeafSize + kLanes];
        std::uint32_t within[kLeafSize / kLanes + 1];
        Best& best = *best_;
        distances_(points_ + nd.slot, sz(mp), q_, d_, mp, best.limit(), acc, within);
        scanned_ += sz(mp);
        for (std::int32_t b = 0; b * kLanes < m; ++b) {
            std::uint32_t mask = within[b];
            const std::int32_t left = m - b * kLanes;
            if (left < kLanes) mask &= (1u << left) - 1u;
            while (mask) {
                const std::int32_t p = b * kLanes + lowestBit(mask);
                mask &= mask - 1u;
                const std::int32_t j = perm_[nd.begin + p];
                if (j != query_ && best.admits(acc[p], j)) best.take(acc[p], j);
            }
        }
    }

    const double* X_;
    std::int32_t n_, d_, leaf_;
    std::int32_t* perm_;
    double* points_;
    Node* nodes_;
    double* boxes_;
    std::int32_t count_ = 0;
    std::size_t used_ = 0;
    // Work done so far: nodes visited, points whose distances were formed.
    mutable std::uint64_t visited_ = 0, scanned_ = 0;
    // The query being answered.
    mutable std::int32_t query_ = 0;
    mutable const double* q_ = nullptr;
    mutable Best* best_ = nullptr;
    mutable Distances distances_ = nullptr;
};

// Whether the tree answered; with trial set it first answers a sample of queries
// and gives up (writing nothing) when their work shows that comparing all pairs
// is cheaper.
bool nearestByTree(const double* X, std::int32_t n, std::int32_t d, std::int32_t k, double* D2, double* IDX,
                   void* scratch, bool trial) {
    const TreeLayout l = treeLayout(n, d, k);
    unsigned char* base = static_cast<unsigned char*>(scratch);
    const Tree tree(X, n, d, reinterpret_cast<std::int32_t*>(base + l.perm), reinterpret_cast<double*>(base + l.points),
                    reinterpret_cast<Node*>(base + l.nodes), reinterpret_cast<double*>(base + l.boxes));
    Best best{reinterpret_cast<double*>(base + l.bestDist), reinterpret_cast<std::int32_t*>(base + l.bestIndex), k, 0};
    const Distances distances = distanceKernel();
    double* q = reinterpret_cast<double*>(base + l.query);
    auto answer = [&](std::int32_t p, bool deliver) {
        const std::int32_t i = tree.order()[p];
        for (std::int32_t t = 0; t < d; ++t) q[t] = X[sz(i) + sz(t) * sz(n)];
        best.count = 0;
        tree.search(i, q, best, distances);
        if (deliver) best.deliver(i, n, D2, IDX);
    };
    if (trial) {
        const std::int32_t samples = std::min<std::int32_t>(n, kTrialQueries);
        for (std::int32_t s = 0; s < samples; ++s)
            answer(static_cast<std::int32_t>(static_cast<std::int64_t>(s) * n / samples), false);
        const double work = (static_cast<double>(tree.scanned()) + kNodeCost * static_cast<double>(tree.visited())) / samples;
        if (work > kTreeShare * n) return false;
    }
    // The queries in tree order: consecutive queries lie close, so their searches
    // visit the same nodes while those are still in cache.
    PollEvery poll;  // a query costs about its scanned points
    for (std::int32_t p = 0; p < n; ++p) {
        poll.add(sz(kLeafSize) * sz(d) + 1);
        answer(p, true);
    }
    return true;
}

// ---- brute force ----

struct BruteLayout {
    std::size_t dist, index, count, query, total;
};

BruteLayout bruteLayout(std::int32_t n, std::int32_t d, std::int32_t k) {
    BruteLayout l;
    l.dist = 0;
    l.index = l.dist + roundUp(sz(n) * sz(k) * sizeof(double));
    l.count = l.index + roundUp(sz(n) * sz(k) * sizeof(std::int32_t));
    l.query = l.count + roundUp(sz(n) * sizeof(std::int32_t));
    l.total = l.query + roundUp(std::max<std::size_t>(sz(d), 1) * sizeof(double));
    return l;
}

// Every query against one block of points at a time, the blocks in index order,
// so each query meets its candidates in ascending index order.
void nearestByBrute(const double* X, std::int32_t n, std::int32_t d, std::int32_t k, double* D2, double* IDX,
                    void* scratch) {
    const BruteLayout l = bruteLayout(n, d, k);
    unsigned char* base = static_cast<unsigned char*>(scratch);
    double* dist = reinterpret_cast<double*>(base + l.dist);
    std::int32_t* index = reinterpret_cast<std::int32_t*>(base + l.index);
    std::int32_t* count = reinterpret_cast<std::int32_t*>(base + l.count);
    double* q = reinterpret_cast<double*>(base + l.query);
    std::fill(count, count + n, 0);
    const Distances distances = distanceKernel();
    double acc[kBruteBlock];
    std::uint32_t within[kBruteBlock / kLanes];
    for (std::int32_t j0 = 0; j0 < n; j0 += kBruteBlock) {
        const std::int32_t m = std::min(kBruteBlock, n - j0);
        PollEvery poll;  // a query against a block of points
        for (std::int32_t i = 0; i < n; ++i) {
            poll.add(sz(m) * sz(d) + 1);
            for (std::int32_t t = 0; t < d; ++t) q[t] = X[sz(i) + sz(t) * sz(n)];
            Best best{dist + sz(i) * sz(k), index + sz(i) * sz(k), k, count[i]};
            distances(X + j0, sz(n), q, d, m, best.limit(), acc, within);
            for (std::int32_t b = 0; b * kLanes < m; ++b) {
                for (std::uint32_t mask = within[b]; mask; mask &= mask - 1u) {
                    const std::int32_t p = b * kLanes + lowestBit(mask);
                    const std::int32_t j = j0 + p;
                    if (j != i && best.admits(acc[p], j)) best.take(acc[p], j);
                }
            }
            count[i] = best.count;
        }
    }
    for (std::int32_t i = 0; i < n; ++i) {
        Best best{dist + sz(i) * sz(k), index + sz(i) * sz(k), k, count[i]};
        best.deliver(i, n, D2, IDX);
    }
}

}  // namespace

std::size_t knnScratchBytes(std::int32_t n, std::int32_t d, std::int32_t k, KnnMethod method) {
    const std::size_t tree = treeLayout(n, d, k).total, brute = bruteLayout(n, d, k).total;
    switch (method) {
    case KnnMethod::Tree: return tree;
    case KnnMethod::Brute: return brute;
    default: return std::max(tree, brute);  // used one after the other
    }
}

void findNearestNeighbours(const double* X, std::int32_t n, std::int32_t d, std::int32_t k, KnnMethod method,
                           double* D2, double* IDX, void* scratch) {
    if (method != KnnMethod::Brute && nearestByTree(X, n, d, k, D2, IDX, scratch, method == KnnMethod::Auto)) return;
    nearestByBrute(X, n, d, k, D2, IDX, scratch);
}

}  // namespace linkseg
