// regionmerge.cpp -- the first-pass regions of a pixel grid and their merge order
// (see regionmerge.h).
// SPDX-License-Identifier: BSD-3-Clause
#include "imagegraph/regionmerge.h"

#include "core/interrupt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

namespace linkseg {

namespace {

constexpr std::int32_t kLevels = 65536;
// A blurred step of contrast C has edge magnitudes of about 0.31 C along its
// ridge; region means that differ by C cost kAlike * C, about as much.
constexpr double kAlike = 0.3;
// The size factor counts a region's pixels in units of 1/kSizeUnits of the
// image, so that an image and its enlargement merge alike.
constexpr double kSizeUnits = 1024.0;

// Disjoint sets over the pixels, joined by size, found with path halving.
struct PixelSets {
    // One record per pixel, so that a find and the test of a root's size and
    // inner weight touch one cache line: the links come in weight order, which
    // jumps across the image.
    struct Node {
        std::int32_t parent;
        std::int32_t size;
        double inner;
    };
    std::vector<Node> node;
    explicit PixelSets(std::int32_t n) : node(static_cast<std::size_t>(n)) {
        for (std::int32_t p = 0; p < n; ++p) node[static_cast<std::size_t>(p)] = {p, 1, 0.0};
    }
    Node& at(std::int32_t p) { return node[static_cast<std::size_t>(p)]; }
    std::int32_t find(std::int32_t p) {
        while (at(p).parent != p) {
            const std::int32_t up = at(at(p).parent).parent;
            at(p).parent = up;
            p = up;
        }
        return p;
    }
    // Joins two roots; returns the new root.
    std::int32_t join(std::int32_t a, std::int32_t b, double w) {
        if (at(a).size < at(b).size) std::swap(a, b);
        at(b).parent = a;
        at(a).size += at(b).size;
        at(a).inner = std::max(w, std::max(at(a).inner, at(b).inner));
        return a;
    }
};

// The two pixels of link `id`: 2p is p's link downwards, 2p+1 rightwards.
inline void linkEnds(std::uint32_t id, std::int32_t nr, std::int32_t* p, std::int32_t* q) {
    *p = static_cast<std::int32_t>(id >> 1);
    *q = (id & 1u) ? *p + nr : *p + 1;
}

inline bool linkExists(std::uint32_t id, std::int32_t nr, std::int32_t nc) {
    const std::int32_t p = static_cast<std::int32_t>(id >> 1);
    if (id & 1u) return p / nr < nc - 1;
    return p % nr < nr - 1;
}

// The edge magnitude of every pixel: the root mean square over the d channels of
// the gradient's length, by central differences (a border pixel stands in for
// its missing neighbour, so the difference there is half the one-sided step). A
// grey image given as d equal channels has the magnitudes of the grey image.
std::vector<double> edgeMagnitudes(const double* values, std::int32_t d, std::int32_t nr, std::int32_t nc) {
    const std::int32_t npix = nr * nc;
    std::vector<double> mag(static_cast<std::size_t>(npix), 0.0);
    PollEvery poll;
    for (std::int32_t c = 0; c < d; ++c) {
        const double* v = values + static_cast<std::size_t>(c) * static_cast<std::size_t>(npix);
        for (std::int32_t col = 0; col < nc; ++col) {
            poll.add(static_cast<std::size_t>(nr));
            const std::int32_t left = col > 0 ? col - 1 : col, right = col < nc - 1 ? col + 1 : col;
            for (std::int32_t row = 0; row < nr; ++row) {
                const std::int32_t up = row > 0 ? row - 1 : row, down = row < nr - 1 ? row + 1 : row;
                const double gx = (v[right * nr + row] - v[left * nr + row]) / 2;
                const double gy = (v[col * nr + down] - v[col * nr + up]) / 2;
                mag[static_cast<std::size_t>(col * nr + row)] += (gx * gx + gy * gy) / d;
            }
        }
    }
    for (double& m : mag) m = std::sqrt(m);
    return mag;
}

// The weight of every link, indexed by link number (0 where there is no link):
// the mean edge magnitude of its two pixels. The magnitude of the blurred image
// is smooth both along an object's outline and across a noisy flat region, so a
// region's boundary runs along the ridge of an outline, and a boundary's mean
// weight measures the outline's contrast wherever the ridge is crossed.
std::vector<double> weighLinks(const double* values, std::int32_t d, std::int32_t nr, std::int32_t nc) {
    const std::int32_t npix = nr * nc;
    const std::vector<double> mag = edgeMagnitudes(values, d, nr, nc);
    std::vector<double> w(2 * static_cast<std::size_t>(npix), 0.0);
    PollEvery poll;
    for (std::uint32_t id = 0; id < 2u * static_cast<std::uint32_t>(npix); ++id) {
        poll.add(1);
        if (!linkExists(id, nr, nc)) continue;
        std::int32_t p, q;
        linkEnds(id, nr, &p, &q);
        w[id] = 0.5 * (mag[static_cast<std::size_t>(p)] + mag[static_cast<std::size_t>(q)]);
    }
    return w;
}

// Every link of the grid in ascending weight level, ties by link number.
struct RankedLink {
    double weight;
    std::uint32_t id;
};
// The scale from weights to levels: the heaviest weight at the top level.
double levelScale(const std::vector<double>& weight) {
    double top = 0.0;
    for (const double w : weight) top = std::max(top, w);
    return top > 0.0 ? (kLevels - 1) / top : 0.0;
}
inline std::int32_t levelOf(double w, double toLevel) {
    const double l = w * toLevel;
    if (!(l > 0.0)) return 0;  // 0, and 0 * Inf when the heaviest weight is subnormal
    return l >= kLevels - 1 ? kLevels - 1 : static_cast<std::int32_t>(l);
}
std::vector<RankedLink> rankLinks(const std::vector<double>& weight, double toLevel, std::int32_t nr, std::int32_t nc) {
    const std::int32_t npix = nr * nc;
    auto level = [&](std::uint32_t id) { return levelOf(weight[id], toLevel); };
    std::vector<std::uint32_t> start(kLevels + 1, 0);
    const std::uint32_t ids = 2u * static_cast<std::uint32_t>(npix);
    std::uint32_t links = 0;
    PollEvery poll;
    for (std::uint32_t id = 0; id < ids; ++id)
        if (poll.add(1), linkExists(id, nr, nc)) {
            ++start[static_cast<std::size_t>(level(id)) + 1];
            ++links;
        }
    for (std::int32_t l = 0; l < kLevels; ++l) start[static_cast<std::size_t>(l) + 1] += start[static_cast<std::size_t>(l)];
    std::vector<RankedLink> order(links);
    for (std::uint32_t id = 0; id < ids; ++id)
        if (poll.add(1), linkExists(id, nr, nc)) order[start[static_cast<std::size_t>(level(id))]++] = {weight[id], id};
    return order;
}

// The first pass over the ranked links; tile 0 lets every link join. Returns the
// region count and fills region (first-appearance numbers).
std::int32_t firstPass(std::int32_t nr, std::int32_t nc, const std::vector<RankedLink>& order,
                       double scale, std::int32_t minSize, std::int32_t tile,
                       std::vector<std::int32_t>* region) {
    const std::int32_t npix = nr * nc;
    PixelSets sets(npix);
    auto sameTile = [&](std::int32_t p, std::int32_t q) {
        return tile == 0 || ((p % nr) / tile == (q % nr) / tile && (p / nr) / tile == (q / nr) / tile);
    };
    PollEvery poll;
    for (const RankedLink& link : order) {
        poll.add(1);
        std::int32_t p, q;
        linkEnds(link.id, nr, &p, &q);
        if (!sameTile(p, q)) continue;
        const std::int32_t a = sets.find(p), b = sets.find(q);
        if (a == b) continue;
        const double la = sets.at(a).inner + scale / sets.at(a).size;
        const double lb = sets.at(b).inner + scale / sets.at(b).size;
        if (link.weight <= std::min(la, lb)) sets.join(a, b, link.weight);
    }
    // Every pixel straight to its root: the finds below take one step.
    for (std::int32_t p = 0; p < npix; ++p) sets.at(p).parent = sets.find(p);
    if (minSize > 1) {
        // Only a link with a small region on one side can join now (sizes only
        // grow), so the sweep passes over the others, in the same ranked order.
        std::vector<char> small(static_cast<std::size_t>(npix), 0);
        for (std::int32_t p = 0; p < npix; ++p) small[static_cast<std::size_t>(p)] = sets.at(sets.at(p).parent).size < minSize;
        for (const RankedLink& link : order) {
            poll.add(1);
            std::int32_t p, q;
            linkEnds(link.id, nr, &p, &q);
            if (!small[static_cast<std::size_t>(p)] && !small[static_cast<std::size_t>(q)]) continue;
            if (!sameTile(p, q)) continue;
            const std::int32_t a = sets.find(p), b = sets.find(q);
            if (a != b && (sets.at(a).size < minSize || sets.at(b).size < minSize)) sets.join(a, b, link.weight);
        }
    }
    // Number the roots by first appearance; a root's size field is reused as its number
    // (-1 until its first pixel is met).
    region->assign(static_cast<std::size_t>(npix), 0);
    std::int32_t count = 0;
    for (std::int32_t p = 0; p < npix; ++p) {
        const std::int32_t r = sets.find(p);
        if (r == p) sets.at(p).size = -1;
    }
    for (std::int32_t p = 0; p < npix; ++p) {
        const std::int32_t r = sets.find(p);
        std::int32_t& number = sets.at(r).size;
        if (number == -1) number = count++;
        (*region)[static_cast<std::size_t>(p)] = number;
    }
    return count;
}

// A boundary between two regions: the sum and number of its grid links.
struct Boundary {
    double sum;
    double links;
    std::uint64_t stamp;  // which queue entry is current
};

struct Candidate {
    double cost;
    std::uint64_t stamp;
    std::int32_t a, b;  // region slots
};
struct Later {
    bool operator()(const Candidate& x, const Candidate& y) const {
        if (x.cost != y.cost) return x.cost > y.cost;
        return x.stamp > y.stamp;
    }
};

void mergeOrder(const double* values, std::int32_t d, const std::vector<double>& weight, double areaWeight,
                RegionTree* tree) {
    const std::int32_t nr = tree->nr, nc = tree->nc, npix = nr * nc, count = tree->count;
    const double sizeUnit = static_cast<double>(npix) / kSizeUnits;
    const std::vector<std::int32_t>& region = tree->region;
    // Every region's value sums (d per region) and pixel count: its mean colour.
    std::vector<double> sums(static_cast<std::size_t>(count) * static_cast<std::size_t>(d), 0.0);
    std::vector<double> pixels(static_cast<std::size_t>(count), 0.0);
    PollEvery poll;
    for (std::int32_t p = 0; p < npix; ++p) {
        poll.add(static_cast<std::size_t>(d));
        const std::size_t r = static_cast<std::size_t>(region[static_cast<std::size_t>(p)]);
        pixels[r] += 1.0;
        for (std::int32_t c = 0; c < d; ++c)
            sums[r * static_cast<std::size_t>(d) + static_cast<std::size_t>(c)] +=
                values[static_cast<std::size_t>(c) * static_cast<std::size_t>(npix) + static_cast<std::size_t>(p)];
    }
    // The cost of joining two regions: the mean weight of their boundary, or, when
    // less, kAlike times the distance between their mean values (two pieces of one
    // thin object look alike even where their boundary runs across its edges),
    // times 1 + areaWeight * log(1 + smaller size / sizeUnit): with an areaWeight
    // above 0 a small region goes before two large ones whose boundary is not
    // much weaker than its own. Sizes only grow, so a cost never falls by it.
    auto costOf = [&](std::int32_t a, std::int32_t b, const Boundary& bd) {
        double dist = 0.0;
        const std::size_t ia = static_cast<std::size_t>(a) * static_cast<std::size_t>(d);
        const std::size_t ib = static_cast<std::size_t>(b) * static_cast<std::size_t>(d);
        const double na = pixels[static_cast<std::size_t>(a)], nb = pixels[static_cast<std::size_t>(b)];
        for (std::int32_t c = 0; c < d; ++c) {
            const double diff = sums[ia + static_cast<std::size_t>(c)] / na - sums[ib + static_cast<std::size_t>(c)] / nb;
            dist += diff * diff;
        }
        const double cost = std::min(bd.sum / bd.links, kAlike * std::sqrt(dist));
        if (areaWeight == 0.0 || cost == 0.0) return cost;  // and no 0 * Inf for a huge areaWeight
        return cost * (1.0 + areaWeight * std::log1p(std::min(na, nb) / sizeUnit));
    };
    // The boundary links, keyed by their region pair, summed per pair.
    std::vector<std::pair<std::uint64_t, double>> links;
    for (std::uint32_t id = 0; id < 2u * static_cast<std::uint32_t>(npix); ++id) {
        poll.add(1);
        if (!linkExists(id, nr, nc)) continue;
        std::int32_t p, q;
        linkEnds(id, nr, &p, &q);
        std::int32_t a = region[static_cast<std::size_t>(p)], b = region[static_cast<std::size_t>(q)];
        if (a == b) continue;
        if (a > b) std::swap(a, b);
        links.emplace_back((static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b), weight[id]);
    }
    std::sort(links.begin(), links.end(),
              [](const std::pair<std::uint64_t, double>& x, const std::pair<std::uint64_t, double>& y) {
                  return x.first < y.first;
              });
    std::vector<std::unordered_map<std::int32_t, Boundary>> adj(static_cast<std::size_t>(count));
    std::priority_queue<Candidate, std::vector<Candidate>, Later> queue;
    std::uint64_t stamp = 0;
    for (std::size_t i = 0; i < links.size();) {
        poll.add(16);  // a region pair: two hash-table writes and a queue push
        const std::uint64_t key = links[i].first;
        double sum = 0.0, n = 0.0;
        for (; i < links.size() && links[i].first == key; ++i) {
            sum += links[i].second;
            n += 1.0;
        }
        const std::int32_t a = static_cast<std::int32_t>(key >> 32), b = static_cast<std::int32_t>(key & 0xffffffffu);
        const Boundary bd{sum, n, ++stamp};
        adj[static_cast<std::size_t>(a)][b] = bd;
        adj[static_cast<std::size_t>(b)][a] = bd;
        queue.push({costOf(a, b, bd), bd.stamp, a, b});
    }
    std::vector<std::pair<std::uint64_t, double>>().swap(links);

    std::vector<std::int32_t> node(static_cast<std::size_t>(count));  // tree node of each live slot
    std::vector<char> alive(static_cast<std::size_t>(count), 1);
    for (std::int32_t r = 0; r < count; ++r) node[static_cast<std::size_t>(r)] = r;
    tree->merges.clear();
    tree->merges.reserve(count > 0 ? static_cast<std::size_t>(count) - 1 : 0);
    auto record = [&](std::int32_t keep, std::int32_t gone, double cost) {
        const std::int32_t x = node[static_cast<std::size_t>(keep)], y = node[static_cast<std::size_t>(gone)];
        tree->merges.push_back({std::min(x, y), std::max(x, y), cost});
        node[static_cast<std::size_t>(keep)] = count + static_cast<std::int32_t>(tree->merges.size()) - 1;
        alive[static_cast<std::size_t>(gone)] = 0;
    };
    while (!queue.empty()) {
        poll.add(16);
        const Candidate c = queue.top();
        queue.pop();
        if (!alive[static_cast<std::size_t>(c.a)] || !alive[static_cast<std::size_t>(c.b)]) continue;
        auto& adjA = adj[static_cast<std::size_t>(c.a)];
        const auto found = adjA.find(c.b);
        if (found == adjA.end() || found->second.stamp != c.stamp) continue;
        // A region's mean moves as it grows, so a queued cost may be out of date:
        // one that has risen goes back into the queue at its present value.
        const double now = costOf(c.a, c.b, found->second);
        if (now > c.cost) {
            found->second.stamp = ++stamp;
            adj[static_cast<std::size_t>(c.b)][c.a].stamp = stamp;
            queue.push({now, stamp, c.a, c.b});
            continue;
        }
        // The region with more neighbours keeps its table; the other's boundaries
        // move into it.
        std::int32_t keep = c.a, gone = c.b;
        if (adj[static_cast<std::size_t>(keep)].size() < adj[static_cast<std::size_t>(gone)].size()) std::swap(keep, gone);
        auto& adjKeep = adj[static_cast<std::size_t>(keep)];
        auto& adjGone = adj[static_cast<std::size_t>(gone)];
        adjKeep.erase(gone);
        std::vector<std::int32_t> pending;
        // Neighbours in a fixed order (the hash table's order is not part of the result).
        std::vector<std::pair<std::int32_t, Boundary>> moving(adjGone.begin(), adjGone.end());
        std::sort(moving.begin(), moving.end(),
                  [](const std::pair<std::int32_t, Boundary>& x, const std::pair<std::int32_t, Boundary>& y) {
                      return x.first < y.first;
                  });
        for (const auto& m : moving) {
            const std::int32_t x = m.first;
            if (x == keep) continue;
            auto& adjX = adj[static_cast<std::size_t>(x)];
            adjX.erase(gone);
            Boundary& joined = adjKeep[x];
            joined.sum += m.second.sum;
            joined.links += m.second.links;
            joined.stamp = ++stamp;
            adjX[keep] = joined;
            pending.push_back(x);
        }
        std::unordered_map<std::int32_t, Boundary>().swap(adjGone);
        // keep takes gone's pixels, then its changed boundaries are scored.
        pixels[static_cast<std::size_t>(keep)] += pixels[static_cast<std::size_t>(gone)];
        for (std::int32_t ch = 0; ch < d; ++ch)
            sums[static_cast<std::size_t>(keep) * static_cast<std::size_t>(d) + static_cast<std::size_t>(ch)] +=
                sums[static_cast<std::size_t>(gone) * static_cast<std::size_t>(d) + static_cast<std::size_t>(ch)];
        for (const std::int32_t x : pending) {
            const Boundary& joined = adjKeep[x];
            queue.push({costOf(keep, x, joined), joined.stamp, std::min(keep, x), std::max(keep, x)});
        }
        record(keep, gone, c.cost);
    }
    // A grid's regions are all linked; should any be left apart, join them in order.
    std::int32_t first = -1;
    for (std::int32_t r = 0; r < count; ++r) {
        if (!alive[static_cast<std::size_t>(r)]) continue;
        if (first < 0) first = r;
        else record(first, r, std::numeric_limits<double>::infinity());
    }
}

}  // namespace

void growRegions(const double* values, std::int32_t d, std::int32_t nr, std::int32_t nc, std::int32_t k, double scale,
                 std::int32_t minSize, double areaWeight, RegionTree* tree) {
    tree->nr = nr;
    tree->nc = nc;
    const std::vector<double> weight = weighLinks(values, d, nr, nc);
    {
        const double toLevel = levelScale(weight);
        const std::vector<RankedLink> order = rankLinks(weight, toLevel, nr, nc);
        tree->count = firstPass(nr, nc, order, scale, minSize, 0, &tree->region);
        const std::int64_t npix = static_cast<std::int64_t>(nr) * nc;
        if (tree->count < k && minSize > 1) {
            // Smaller regions first: at most a quarter of the room each of k regions has.
            const std::int64_t room = npix / (4 * static_cast<std::int64_t>(k));
            minSize = static_cast<std::int32_t>(room < 1 ? 1 : (room < minSize ? room : minSize - 1));
            tree->count = firstPass(nr, nc, order, scale, minSize, 0, &tree->region);
        }
        if (tree->count < k) {
            // The largest tile size whose tiles number at least k (1 always does).
            std::int32_t t = static_cast<std::int32_t>(std::sqrt(static_cast<double>(npix) / k)) + 1;
            auto tiles = [&](std::int64_t s) { return ((nr + s - 1) / s) * ((nc + s - 1) / s); };
            while (t > 1 && tiles(t) < k) --t;
            tree->count = firstPass(nr, nc, order, scale, minSize, t, &tree->region);
        }
    }
    mergeOrder(values, d, weight, areaWeight, tree);
}

void cutRegionTree(const RegionTree& tree, std::int32_t k, double* segments) {
    const std::int32_t count = tree.count;
    const std::int32_t npix = tree.nr * tree.nc;
    const std::int32_t applied = count - k;
    std::vector<std::int32_t> up(static_cast<std::size_t>(count) + static_cast<std::size_t>(applied > 0 ? applied : 0), -1);
    for (std::int32_t m = 0; m < applied; ++m) {
        up[static_cast<std::size_t>(tree.merges[static_cast<std::size_t>(m)].a)] = count + m;
        up[static_cast<std::size_t>(tree.merges[static_cast<std::size_t>(m)].b)] = count + m;
    }
    // Each region's top node, then numbers by first appearance.
    std::vector<std::int32_t> top(static_cast<std::size_t>(count));
    for (std::int32_t r = 0; r < count; ++r) {
        std::int32_t t = r;
        while (up[static_cast<std::size_t>(t)] >= 0) t = up[static_cast<std::size_t>(t)];
        std::int32_t s = r;  // compress the path walked
        while (up[static_cast<std::size_t>(s)] >= 0) {
            const std::int32_t next = up[static_cast<std::size_t>(s)];
            up[static_cast<std::size_t>(s)] = t;
            s = next;
        }
        top[static_cast<std::size_t>(r)] = t;
    }
    std::vector<double> number(up.size(), 0.0);
    double next = 0.0;
    for (std::int32_t p = 0; p < npix; ++p) {
        double& n = number[static_cast<std::size_t>(top[static_cast<std::size_t>(tree.region[static_cast<std::size_t>(p)])])];
        if (n == 0.0) n = ++next;
        segments[p] = n;
    }
}

}  // namespace linkseg
