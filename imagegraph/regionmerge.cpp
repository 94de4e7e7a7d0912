// regionmerge.cpp -- the first-pass regions of a pixel grid and their merge order
// (see regionmerge.h).
// SPDX-License-Identifier: BSD-3-Clause
#include "imagegraph/regionmerge.h"

#include "core/interrupt.h"
#include "core/progress.h"
#include "core/threads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace linkseg {

namespace {

constexpr int kTextureFeatures = 8;
// How many links ahead the first pass asks for the pixels it will need.
constexpr std::size_t kAhead = 16;
// The size factor counts a region's pixels in units of 1/kSizeUnits of the
// image, so that an image and its enlargement merge alike.
constexpr double kSizeUnits = 1024.0;

// Work shared among threads (core/threads.h): each part writes elements no
// other part writes, each computed in the order written here, so the thread
// count never changes a bit. A thread should have at least this many pixels.
constexpr double kPixelsPerThread = 1 << 18;
// Columns of pixels a part takes.
constexpr std::int32_t kColumnsPerPart = 32;

int threadsFor(std::int64_t npix, int threads) {
    return threads::worthStarting(static_cast<double>(npix), kPixelsPerThread,
                                  threads < 1 ? threads::threadCount() : threads);
}

// An array whose elements are left unset until the kernel writes them (a
// std::vector would first fill it with zeros on the calling thread): the pages
// of a fresh array are then first touched, and faulted in, by the threads
// that fill it.
template <class T>
class Fresh {
public:
    explicit Fresh(std::size_t n) : data_(new T[n]), size_(n) {}
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }

private:
    std::unique_ptr<T[]> data_;
    std::size_t size_;
};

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
    Fresh<Node> node;
    PixelSets(std::int32_t n, int threads) : node(static_cast<std::size_t>(n)) {
        constexpr std::int32_t kPart = 1 << 16;
        threads::forEachPart((n + kPart - 1) / kPart, threadsFor(n, threads), [&](std::int64_t part, int) {
            const std::int32_t from = static_cast<std::int32_t>(part) * kPart, to = std::min(n, from + kPart);
            for (std::int32_t p = from; p < to; ++p) node[static_cast<std::size_t>(p)] = {p, 1, 0.0};
        });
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
// Each pixel sums its channels in order, from 0.
Fresh<double> edgeMagnitudes(const double* values, std::int32_t d, std::int32_t nr, std::int32_t nc, int threads) {
    const std::int32_t npix = nr * nc;
    Fresh<double> mag(static_cast<std::size_t>(npix));
    const std::int64_t parts = (nc + kColumnsPerPart - 1) / kColumnsPerPart;
    threads::forEachPart(parts, threadsFor(npix, threads), [&](std::int64_t part, int) {
        pollInterrupt();
        const std::int32_t from = static_cast<std::int32_t>(part) * kColumnsPerPart;
        const std::int32_t to = std::min(nc, from + kColumnsPerPart);
        for (std::int32_t col = from; col < to; ++col) {
            const std::int32_t left = col > 0 ? col - 1 : col, right = col < nc - 1 ? col + 1 : col;
            double* m = mag.data() + static_cast<std::size_t>(col) * static_cast<std::size_t>(nr);
            for (std::int32_t row = 0; row < nr; ++row) m[row] = 0.0;
            for (std::int32_t c = 0; c < d; ++c) {
                const double* v = values + static_cast<std::size_t>(c) * static_cast<std::size_t>(npix);
                for (std::int32_t row = 0; row < nr; ++row) {
                    const std::int32_t up = row > 0 ? row - 1 : row, down = row < nr - 1 ? row + 1 : row;
                    const double gx = (v[right * nr + row] - v[left * nr + row]) / 2;
                    const double gy = (v[col * nr + down] - v[col * nr + up]) / 2;
                    m[row] += (gx * gx + gy * gy) / d;
                }
            }
            for (std::int32_t row = 0; row < nr; ++row) m[row] = std::sqrt(m[row]);
        }
    });
    return mag;
}

// The weight of every link, indexed by link number (0 where there is no link):
// the mean edge magnitude of its two pixels. The magnitude of the blurred image
// is smooth both along an object's outline and across a noisy flat region, so a
// region's boundary runs along the ridge of an outline, and a boundary's mean
// weight measures the outline's contrast wherever the ridge is crossed.
//   w   out  2*nr*nc weights
void weighLinksInto(const double* values, std::int32_t d, std::int32_t nr, std::int32_t nc, int threads, double* w) {
    const std::int32_t npix = nr * nc;
    const Fresh<double> mag = edgeMagnitudes(values, d, nr, nc, threads);
    const std::int64_t parts = (nc + kColumnsPerPart - 1) / kColumnsPerPart;
    threads::forEachPart(parts, threadsFor(npix, threads), [&](std::int64_t part, int) {
        pollInterrupt();
        const std::int32_t from = static_cast<std::int32_t>(part) * kColumnsPerPart;
        const std::int32_t to = std::min(nc, from + kColumnsPerPart);
        const std::uint32_t idFrom = 2u * static_cast<std::uint32_t>(from) * static_cast<std::uint32_t>(nr);
        const std::uint32_t idTo = 2u * static_cast<std::uint32_t>(to) * static_cast<std::uint32_t>(nr);
        for (std::uint32_t id = idFrom; id < idTo; ++id) {
            if (!linkExists(id, nr, nc)) {
                w[id] = 0.0;
                continue;
            }
            std::int32_t p, q;
            linkEnds(id, nr, &p, &q);
            w[id] = 0.5 * (mag[static_cast<std::size_t>(p)] + mag[static_cast<std::size_t>(q)]);
        }
    });
}

std::vector<double> weighLinks(const double* values, std::int32_t d, std::int32_t nr, std::int32_t nc) {
    std::vector<double> w(2 * static_cast<std::size_t>(nr) * static_cast<std::size_t>(nc));
    weighLinksInto(values, d, nr, nc, 0, w.data());
    return w;
}

// The progress line (core/progress.h): where each stage of growRegions ends, as a
// share of the whole call's time (measured on a 16-megapixel photograph): the
// weights, the ranking, the first pass's joins and its sweep of small regions,
// the region sums, the boundary links, their sort and the region pairs, then the
// merges to the end.
constexpr double kShareWeighed = 0.05, kShareRanked = 0.2, kShareJoined = 0.4, kShareFirstPass = 0.48,
                 kShareSummed = 0.6, kShareBounded = 0.65, kSharePaired = 0.82;

// Every link of the grid in ascending weight, ties by link number. The first
// pass takes links of equal weight together (see firstPass), so the order within
// a tie decides nothing. The links are first counted into 65536 even levels up
// to the heaviest weight (a level is a monotone function of the weight), then
// each level is sorted by exact weight, ties by link number: the order is the
// exact one (a total order, so it does not depend on how the links were dealt
// into the levels), and the sorts are short. Threads count and deal blocks of
// link numbers (each block into its own share of every level) and sort levels.
struct RankedLink {
    double weight;
    std::uint32_t id;
};
constexpr std::int32_t kLevels = 65536;
constexpr std::int32_t kLevelsPerPart = 256;
Fresh<RankedLink> rankLinks(const double* weight, std::int32_t nr, std::int32_t nc, int threads) {
    const std::uint32_t ids = 2u * static_cast<std::uint32_t>(nr) * static_cast<std::uint32_t>(nc);
    threads = threadsFor(static_cast<std::int64_t>(nr) * nc, threads);
    // Blocks of link numbers: one per thread (their bounds depend on the thread
    // count, the ranked order does not).
    const std::int64_t blocks = threads;
    auto blockBound = [&](std::int64_t b) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ids) * static_cast<std::uint64_t>(b) /
                                          static_cast<std::uint64_t>(blocks));
    };
    std::vector<double> tops(static_cast<std::size_t>(blocks), 0.0);
    threads::forEachPart(blocks, threads, [&](std::int64_t b, int) {
        PollEvery poll;
        double top = 0.0;
        for (std::uint32_t id = blockBound(b); id < blockBound(b + 1); ++id) {
            poll.add(1);
            top = std::max(top, weight[id]);
        }
        tops[static_cast<std::size_t>(b)] = top;
    });
    double top = 0.0;
    for (const double t : tops) top = std::max(top, t);
    const double toLevel = top > 0.0 ? (kLevels - 1) / top : 0.0;
    auto level = [&](std::uint32_t id) {
        const double l = weight[id] * toLevel;
        if (!(l > 0.0)) return std::int32_t{0};  // 0, and 0 * Inf when the heaviest weight is subnormal
        return l >= kLevels - 1 ? kLevels - 1 : static_cast<std::int32_t>(l);
    };
    // count[b][l]: the links of block b in level l; then where they go.
    // Progress: the links counted, dealt and sorted (added as each thousandth
    // of a block, or a part of levels, is done).
    progress::span(kShareWeighed, kShareRanked, 3 * std::uint64_t{ids});
    auto reported = [](std::uint32_t id, std::uint32_t from) {
        if (((id - from) & 0x3ffu) == 0x3ffu) progress::add(0x400u);
    };
    std::vector<std::vector<std::uint32_t>> count(static_cast<std::size_t>(blocks));
    threads::forEachPart(blocks, threads, [&](std::int64_t b, int) {
        std::vector<std::uint32_t>& c = count[static_cast<std::size_t>(b)];
        c.assign(kLevels, 0);
        PollEvery poll;
        const std::uint32_t from = blockBound(b), to = blockBound(b + 1);
        for (std::uint32_t id = from; id < to; ++id) {
            reported(id, from);
            if (poll.add(1), linkExists(id, nr, nc)) ++c[static_cast<std::size_t>(level(id))];
        }
        progress::add((to - from) & 0x3ffu);
    });
    std::vector<std::uint32_t> start(kLevels + 1, 0);
    std::uint32_t links = 0;
    for (std::int32_t l = 0; l < kLevels; ++l) {
        start[static_cast<std::size_t>(l)] = links;
        for (std::int64_t b = 0; b < blocks; ++b) {
            std::uint32_t& c = count[static_cast<std::size_t>(b)][static_cast<std::size_t>(l)];
            const std::uint32_t n = c;
            c = links;  // now block b's next place in level l
            links += n;
        }
    }
    start[kLevels] = links;
    Fresh<RankedLink> order(links);
    threads::forEachPart(blocks, threads, [&](std::int64_t b, int) {
        std::vector<std::uint32_t>& next = count[static_cast<std::size_t>(b)];
        PollEvery poll;
        const std::uint32_t from = blockBound(b), to = blockBound(b + 1);
        for (std::uint32_t id = from; id < to; ++id) {
            reported(id, from);
            if (poll.add(1), linkExists(id, nr, nc)) order[next[static_cast<std::size_t>(level(id))]++] = {weight[id], id};
        }
        progress::add((to - from) & 0x3ffu);
    });
    std::vector<std::vector<std::uint32_t>>().swap(count);
    threads::forEachPart(kLevels / kLevelsPerPart, threads, [&](std::int64_t part, int) {
        PollEvery poll;
        for (std::int32_t l = static_cast<std::int32_t>(part) * kLevelsPerPart; l < (part + 1) * kLevelsPerPart; ++l) {
            const std::uint32_t from = start[static_cast<std::size_t>(l)], to = start[static_cast<std::size_t>(l) + 1];
            poll.add(to - from);
            std::sort(order.data() + from, order.data() + to, [](const RankedLink& x, const RankedLink& y) {
                return x.weight < y.weight || (x.weight == y.weight && x.id < y.id);
            });
        }
        // the sorted links' share of the steps, by the part's place among the levels
        const std::uint64_t share = std::uint64_t{ids} * static_cast<std::uint64_t>(part + 1) / (kLevels / kLevelsPerPart) -
                                    std::uint64_t{ids} * static_cast<std::uint64_t>(part) / (kLevels / kLevelsPerPart);
        progress::add(share);
    });
    return order;
}

// The first pass over the ranked links; tile 0 lets every link join. Returns the
// region count and fills region (first-appearance numbers).
std::int32_t firstPass(std::int32_t nr, std::int32_t nc, const Fresh<RankedLink>& order,
                       double scale, std::int32_t minSize, std::int32_t tile,
                       std::vector<std::int32_t>* region) {
    const std::int32_t npix = nr * nc;
    PixelSets sets(npix, 0);
    auto sameTile = [&](std::int32_t p, std::int32_t q) {
        return tile == 0 || ((p % nr) / tile == (q % nr) / tile && (p / nr) / tile == (q / nr) / tile);
    };
    // Links of one weight are decided together, each by the regions as they
    // were before the first of them: then no tie is broken by the order of the
    // links (by scan direction), and a flipped or transposed image gives the
    // flipped or transposed regions.
    PollEvery poll;
    progress::span(kShareRanked, minSize > 1 ? kShareJoined : kShareFirstPass, order.size());
    std::vector<std::size_t> taken;
    auto byWeight = [&](auto&& joins) {
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i + 1;
            while (j < order.size() && order[j].weight == order[i].weight) ++j;
            poll.add(j - i);
            progress::at(i);
            if (i + kAhead < order.size()) {
                // The links come in weight order, scattered over the image: ask
                // for the pixels of a link a little ahead while this one is decided.
                std::int32_t p, q;
                linkEnds(order[i + kAhead].id, nr, &p, &q);
                __builtin_prefetch(&sets.at(p));
                __builtin_prefetch(&sets.at(q));
            }
            if (j == i + 1) {  // a weight of its own: decided and joined at once
                std::int32_t p, q;
                linkEnds(order[i].id, nr, &p, &q);
                if (sameTile(p, q)) {
                    const std::int32_t a = sets.find(p), b = sets.find(q);
                    if (a != b && joins(p, q, a, b, order[i].weight)) sets.join(a, b, order[i].weight);
                }
                i = j;
                continue;
            }
            taken.clear();
            for (std::size_t t = i; t < j; ++t) {
                std::int32_t p, q;
                linkEnds(order[t].id, nr, &p, &q);
                if (!sameTile(p, q)) continue;
                const std::int32_t a = sets.find(p), b = sets.find(q);
                if (a != b && joins(p, q, a, b, order[t].weight)) taken.push_back(t);
            }
            for (const std::size_t t : taken) {
                std::int32_t p, q;
                linkEnds(order[t].id, nr, &p, &q);
                const std::int32_t a = sets.find(p), b = sets.find(q);
                if (a != b) sets.join(a, b, order[t].weight);
            }
            i = j;
        }
    };
    byWeight([&](std::int32_t, std::int32_t, std::int32_t a, std::int32_t b, double w) {
        const double la = sets.at(a).inner + scale / sets.at(a).size;
        const double lb = sets.at(b).inner + scale / sets.at(b).size;
        return w <= std::min(la, lb);
    });
    if (minSize > 1) {
        // Only a link with a small region on one side can join now (sizes only
        // grow), in the same ranked order. A small region joins one neighbour
        // per weight: of those its links of that weight reach, the largest
        // (then the one of the heaviest inner link; on a tie of both, none at
        // this weight), so that no small region bridges two others.
        // Which pixels lie in a small region as the sweep begins (roots found
        // without changing the sets, so the pixels can be shared among threads),
        // and the links that touch one: no other link can join now.
        const int threads = threadsFor(npix, 0);
        std::vector<char> small(static_cast<std::size_t>(npix));
        constexpr std::int32_t kPart = 1 << 16;
        threads::forEachPart((npix + kPart - 1) / kPart, threads, [&](std::int64_t part, int) {
            const std::int32_t from = static_cast<std::int32_t>(part) * kPart, to = std::min(npix, from + kPart);
            for (std::int32_t p = from; p < to; ++p) {
                std::int32_t r = p;
                while (sets.at(r).parent != r) r = sets.at(r).parent;
                small[static_cast<std::size_t>(p)] = sets.at(r).size < minSize;
            }
        });
        std::vector<std::vector<std::uint32_t>> touching(static_cast<std::size_t>(threads));
        threads::forEachPart(threads, threads, [&](std::int64_t b, int) {
            const std::size_t from = order.size() * static_cast<std::size_t>(b) / static_cast<std::size_t>(threads);
            const std::size_t to = order.size() * static_cast<std::size_t>(b + 1) / static_cast<std::size_t>(threads);
            std::vector<std::uint32_t>& mine = touching[static_cast<std::size_t>(b)];
            PollEvery scan;
            for (std::size_t t = from; t < to; ++t) {
                scan.add(1);
                std::int32_t p, q;
                linkEnds(order[t].id, nr, &p, &q);
                if ((small[static_cast<std::size_t>(p)] || small[static_cast<std::size_t>(q)]) && sameTile(p, q))
                    mine.push_back(static_cast<std::uint32_t>(t));
            }
        });
        std::vector<std::uint32_t> candidates;
        {
            std::size_t n = 0;
            for (const auto& c : touching) n += c.size();
            candidates.reserve(n);
            for (auto& c : touching) {
                candidates.insert(candidates.end(), c.begin(), c.end());
                std::vector<std::uint32_t>().swap(c);
            }
        }
        struct Pick {
            std::int32_t from, to;
            bool tied;
        };
        std::vector<Pick> picks;
        std::vector<std::int32_t> pickOf(static_cast<std::size_t>(npix), -1);  // per root: its entry in picks
        auto better = [&](std::int32_t x, std::int32_t y) {  // whether root x beats root y as a partner
            const PixelSets::Node &nx = sets.at(x), &ny = sets.at(y);
            return nx.size > ny.size || (nx.size == ny.size && nx.inner > ny.inner);
        };
        progress::span(kShareJoined, kShareFirstPass, candidates.size());
        // The touching links of one weight at a time, as they come in the ranked order.
        for (std::size_t i = 0; i < candidates.size();) {
            const double weight = order[candidates[i]].weight;
            std::size_t j = i + 1;
            while (j < candidates.size() && order[candidates[j]].weight == weight) ++j;
            poll.add(j - i);
            progress::at(i);
            picks.clear();
            for (std::size_t c = i; c < j; ++c) {
                std::int32_t p, q;
                linkEnds(order[candidates[c]].id, nr, &p, &q);
                const std::int32_t a = sets.find(p), b = sets.find(q);
                if (a == b) continue;
                for (int side = 0; side < 2; ++side) {
                    const std::int32_t from = side == 0 ? a : b, to = side == 0 ? b : a;
                    if (sets.at(from).size >= minSize) continue;
                    std::int32_t& slot = pickOf[static_cast<std::size_t>(from)];
                    if (slot < 0) {
                        slot = static_cast<std::int32_t>(picks.size());
                        picks.push_back({from, to, false});
                        continue;
                    }
                    Pick* found = &picks[static_cast<std::size_t>(slot)];
                    if (found->to != to) {
                        if (better(to, found->to)) *found = {from, to, false};
                        else if (!better(found->to, to)) found->tied = true;
                    }
                }
            }
            for (const Pick& k : picks) pickOf[static_cast<std::size_t>(k.from)] = -1;
            for (const Pick& k : picks) {
                if (k.tied) continue;
                const std::int32_t a = sets.find(k.from), b = sets.find(k.to);
                if (a != b) sets.join(a, b, weight);
            }
            i = j;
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

// Sums are kept in fixed point (a power of two as the unit, chosen from the
// largest magnitude so that it becomes at most 2^20): integer sums are exact in
// any order, so a region's statistics do not depend on the order its pixels
// are met in, and a flipped image gives the same bits. Sums of up to 2^31
// terms stay below 2^52, exact as doubles too.
double fixedUnit(double top) {
    if (!(top > 0.0)) return 1.0;
    int e = 0;
    std::frexp(top, &e);  // top < 2^e
    return std::ldexp(1.0, std::min(20 - e, 1000));
}
// x * unit rounded to the nearest whole number, halves away from zero (as
// std::llround): below 2^52 the truncation and the fraction it drops are exact,
// so the fraction decides the rounding at the cost of a conversion.
inline std::int64_t fixedOf(double x, double unit) {
    const double y = x * unit;
    if (!(std::fabs(y) < 4503599627370496.0)) return std::llround(y);
    std::int64_t i = static_cast<std::int64_t>(y);
    const double rest = y - static_cast<double>(i);
    return i + static_cast<std::int64_t>(rest >= 0.5) - static_cast<std::int64_t>(rest <= -0.5);
}

// The texture features of a pixel: the mean over the channels of the absolute
// differences across it along the columns, the rows and the two diagonals, one
// and three pixels out (a border pixel stands in for a missing one). Feature
// pairs (0, 1) and (2, 3) trade places under a transpose or a flip, which
// changes no distance (see featureDistance).
// They are computed a column at a time, feature by feature: q[f * nr + row] is
// feature f, in fixed point, of the pixel in row `row` of column `col` (the d
// values, then the texture features, each a sum over the channels in channel
// order, then divided by d).
//   t   scratch of kTextureFeatures * nr doubles
void columnFeatures(const double* values, std::int32_t d, std::int32_t nr, std::int32_t nc, std::int32_t col,
                    double valueUnit, double textureUnit, std::int64_t* q, double* t) {
    const std::size_t npix = static_cast<std::size_t>(nr) * static_cast<std::size_t>(nc);
    const std::size_t n = static_cast<std::size_t>(nr);
    for (std::int32_t c = 0; c < d; ++c) {
        const double* v = values + static_cast<std::size_t>(c) * npix + static_cast<std::size_t>(col) * n;
        std::int64_t* out = q + static_cast<std::size_t>(c) * n;
        for (std::int32_t row = 0; row < nr; ++row) out[row] = fixedOf(v[row], valueUnit);
    }
    for (std::size_t i = 0; i < kTextureFeatures * n; ++i) t[i] = 0.0;
    for (std::int32_t c = 0; c < d; ++c) {
        const double* v = values + static_cast<std::size_t>(c) * npix;
        for (int s = 0; s < kTextureFeatures / 4; ++s) {
            const std::int32_t step = s == 0 ? 1 : 3;
            const std::int32_t left = std::max(col - step, 0), right = std::min(col + step, nc - 1);
            const double* vl = v + static_cast<std::size_t>(left) * n;
            const double* vc = v + static_cast<std::size_t>(col) * n;
            const double* vr = v + static_cast<std::size_t>(right) * n;
            double* f0 = t + static_cast<std::size_t>(4 * s + 0) * n;
            double* f1 = t + static_cast<std::size_t>(4 * s + 1) * n;
            double* f2 = t + static_cast<std::size_t>(4 * s + 2) * n;
            double* f3 = t + static_cast<std::size_t>(4 * s + 3) * n;
            // The rows within `step` of the top or the bottom, whose neighbours
            // stand in for missing ones; then the rows between, in a loop
            // without the bounds.
            auto edgeRow = [&](std::int32_t row) {
                const std::int32_t up = std::max(row - step, 0), down = std::min(row + step, nr - 1);
                f0[row] += std::fabs(vr[row] - vl[row]);
                f1[row] += std::fabs(vc[down] - vc[up]);
                f2[row] += std::fabs(vr[down] - vl[up]);
                f3[row] += std::fabs(vl[down] - vr[up]);
            };
            const std::int32_t top = std::min(step, nr), bottom = std::max(top, nr - step);
            for (std::int32_t row = 0; row < top; ++row) edgeRow(row);
            for (std::int32_t row = bottom; row < nr; ++row) edgeRow(row);
            for (std::int32_t row = top; row < bottom; ++row) f0[row] += std::fabs(vr[row] - vl[row]);
            for (std::int32_t row = top; row < bottom; ++row) f1[row] += std::fabs(vc[row + step] - vc[row - step]);
            for (std::int32_t row = top; row < bottom; ++row) f2[row] += std::fabs(vr[row + step] - vl[row - step]);
            for (std::int32_t row = top; row < bottom; ++row) f3[row] += std::fabs(vl[row + step] - vr[row - step]);
        }
    }
    for (std::size_t i = 0; i < kTextureFeatures * n; ++i)
        q[static_cast<std::size_t>(d) * n + i] = fixedOf(t[i] / d, textureUnit);
}

// A boundary between two regions: the fixed-point sum and number of its grid links.
struct Boundary {
    std::int64_t sum;
    std::int64_t links;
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

// The candidates, cheapest first (ties by stamp, which no two share: the order
// they come out in is fixed by Later alone, whatever the heap's shape). A heap
// of four children per node: half the depth of a binary one, and a node's
// children share a cache line or two, so that a pop among millions of entries
// waits on fewer cache misses.
class CandidateQueue {
public:
    bool empty() const { return heap_.empty(); }
    const Candidate& top() const { return heap_.front(); }
    void push(const Candidate& c) {
        std::size_t i = heap_.size();
        heap_.push_back(c);
        while (i > 0) {
            const std::size_t up = (i - 1) / kWays;
            if (!later_(heap_[up], c)) break;
            heap_[i] = heap_[up];
            i = up;
        }
        heap_[i] = c;
    }
    void pop() {
        const Candidate last = heap_.back();
        heap_.pop_back();
        const std::size_t n = heap_.size();
        if (n == 0) return;
        std::size_t i = 0;
        for (;;) {
            const std::size_t first = kWays * i + 1;
            if (first >= n) break;
            std::size_t best = first;
            const std::size_t end = std::min(n, first + kWays);
            for (std::size_t j = first + 1; j < end; ++j)
                if (later_(heap_[best], heap_[j])) best = j;
            if (!later_(last, heap_[best])) break;
            heap_[i] = heap_[best];
            i = best;
        }
        heap_[i] = last;
    }

private:
    static constexpr std::size_t kWays = 4;
    std::vector<Candidate> heap_;
    Later later_;
};

void mergeOrder(const double* values, std::int32_t d, const std::vector<double>& weight, const MergeCost& mc,
                double areaWeight, RegionTree* tree) {
    const std::int32_t nr = tree->nr, nc = tree->nc, npix = nr * nc, count = tree->count;
    const std::size_t nf = static_cast<std::size_t>(d) + kTextureFeatures;  // features per region
    const double sizeUnit = static_cast<double>(npix) / kSizeUnits;
    const std::vector<std::int32_t>& region = tree->region;
    PollEvery poll;

    // Fixed-point units: one for the values, one for the texture features, one
    // for the link weights.
    double topValue = 0.0, topWeight = 0.0, topTexture = 0.0;
    const std::size_t nvalues = static_cast<std::size_t>(npix) * static_cast<std::size_t>(d);
    for (std::size_t i = 0; i < nvalues; ++i) topValue = std::max(topValue, std::fabs(values[i]));
    for (const double w : weight) topWeight = std::max(topWeight, w);
    topTexture = 2.0 * topValue;  // a difference of two values
    const double valueUnit = fixedUnit(topValue), textureUnit = fixedUnit(topTexture), weightUnit = fixedUnit(topWeight);

    // Every region's feature sums (nf per region: the d values, then the
    // texture features) and pixel count; the image's totals.
    std::vector<std::int64_t> sums(static_cast<std::size_t>(count) * nf, 0);
    std::vector<std::int64_t> pixels(static_cast<std::size_t>(count), 0);
    // Both passes over the pixels run by blocks of columns. Every sum is of
    // integers, so blocks may add into them in any order: each thread sums its
    // blocks' pixels into regions of its own (the calling thread into `sums`),
    // and these are added up after. A thread's own sums take memory, so their
    // number is bounded by the image's size.
    const std::int64_t parts = (nc + kColumnsPerPart - 1) / kColumnsPerPart;
    int workers = threadsFor(npix, 0);
    {
        const double room = 2.0 * static_cast<double>(npix) / (static_cast<double>(count + 1) * static_cast<double>(nf + 1));
        if (workers > 1 && workers - 1 > room) workers = std::max(1, 1 + static_cast<int>(room));
    }
    std::vector<std::int64_t> partTotal(static_cast<std::size_t>(parts) * nf, 0);
    std::vector<std::vector<std::int64_t>> ownSums(static_cast<std::size_t>(workers));
    std::vector<std::vector<std::int64_t>> ownPixels(static_cast<std::size_t>(workers));
    std::vector<std::vector<std::int64_t>> columnQ(static_cast<std::size_t>(workers));
    std::vector<std::vector<double>> columnT(static_cast<std::size_t>(workers));
    const std::size_t n = static_cast<std::size_t>(nr);
    // A worker's column buffers (features and texture terms of one column), made
    // at its first part and kept for both sweeps.
    auto columnBuffers = [&](int worker) {
        const std::size_t w = static_cast<std::size_t>(worker);
        if (columnQ[w].empty()) {
            columnQ[w].resize(nf * n);
            columnT[w].resize(kTextureFeatures * n);
        }
        return w;
    };
    progress::span(kShareFirstPass, kShareSummed, 2 * static_cast<std::uint64_t>(npix));
    threads::forEachPart(parts, workers, [&](std::int64_t part, int worker) {
        pollInterrupt();
        const std::size_t w = columnBuffers(worker);
        std::vector<std::int64_t>& q = columnQ[w];
        std::vector<double>& t = columnT[w];
        std::int64_t* rs = sums.data();
        std::int64_t* rp = pixels.data();
        if (worker > 0) {
            if (ownSums[w].empty()) {
                ownSums[w].assign(static_cast<std::size_t>(count) * nf, 0);
                ownPixels[w].assign(static_cast<std::size_t>(count), 0);
            }
            rs = ownSums[w].data();
            rp = ownPixels[w].data();
        }
        std::int64_t* tot = partTotal.data() + static_cast<std::size_t>(part) * nf;
        const std::int32_t from = static_cast<std::int32_t>(part) * kColumnsPerPart;
        const std::int32_t to = std::min(nc, from + kColumnsPerPart);
        for (std::int32_t col = from; col < to; ++col) {
            columnFeatures(values, d, nr, nc, col, valueUnit, textureUnit, q.data(), t.data());
            const std::int32_t* reg = region.data() + static_cast<std::size_t>(col) * n;
            for (std::int32_t row = 0; row < nr; ++row) {
                const std::size_t r = static_cast<std::size_t>(reg[row]);
                rp[r] += 1;
                std::int64_t* rr = rs + r * nf;
                for (std::size_t f = 0; f < nf; ++f) rr[f] += q[f * n + static_cast<std::size_t>(row)];
            }
            for (std::size_t f = 0; f < nf; ++f) {
                const std::int64_t* qf = q.data() + f * n;
                std::int64_t s = 0;
                for (std::int32_t row = 0; row < nr; ++row) s += qf[row];
                tot[f] += s;
            }
        }
        progress::add(static_cast<std::uint64_t>(to - from) * n);
    });
    for (int k = 1; k < workers; ++k) {
        const std::size_t w = static_cast<std::size_t>(k);
        if (ownSums[w].empty()) continue;
        for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += ownSums[w][i];
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] += ownPixels[w][i];
        std::vector<std::int64_t>().swap(ownSums[w]);
        std::vector<std::int64_t>().swap(ownPixels[w]);
    }
    std::vector<std::int64_t> total(nf, 0);
    for (std::int64_t part = 0; part < parts; ++part)
        for (std::size_t f = 0; f < nf; ++f) total[f] += partTotal[static_cast<std::size_t>(part) * nf + f];
    // The spread of the values and of the texture features over the image: the
    // mean absolute deviation from the (whole-number) mean, exact in integers.
    std::vector<std::int64_t> mean(nf);
    for (std::size_t f = 0; f < nf; ++f) mean[f] = total[f] / npix;
    std::vector<std::int64_t> partDeviation(static_cast<std::size_t>(parts) * nf, 0);
    threads::forEachPart(parts, workers, [&](std::int64_t part, int worker) {
        pollInterrupt();
        const std::size_t w = columnBuffers(worker);
        std::vector<std::int64_t>& q = columnQ[w];
        std::vector<double>& t = columnT[w];
        std::int64_t* dev = partDeviation.data() + static_cast<std::size_t>(part) * nf;
        const std::int32_t from = static_cast<std::int32_t>(part) * kColumnsPerPart;
        const std::int32_t to = std::min(nc, from + kColumnsPerPart);
        for (std::int32_t col = from; col < to; ++col) {
            columnFeatures(values, d, nr, nc, col, valueUnit, textureUnit, q.data(), t.data());
            for (std::size_t f = 0; f < nf; ++f) {
                const std::int64_t* qf = q.data() + f * n;
                const std::int64_t m = mean[f];
                std::int64_t s = 0;
                for (std::int32_t row = 0; row < nr; ++row) s += qf[row] > m ? qf[row] - m : m - qf[row];
                dev[f] += s;
            }
        }
        progress::add(static_cast<std::uint64_t>(to - from) * n);
    });
    std::vector<std::int64_t> deviation(nf, 0);
    for (std::int64_t part = 0; part < parts; ++part)
        for (std::size_t f = 0; f < nf; ++f) deviation[f] += partDeviation[static_cast<std::size_t>(part) * nf + f];
    // (The texture features' deviations, each below 2^52, are summed in
    // integers: features that trade places under a flip give the same sum.)
    double valueSpread = 0.0;
    std::int64_t textureDeviation = 0;
    for (std::size_t f = 0; f < nf; ++f) {
        if (f < static_cast<std::size_t>(d)) valueSpread += static_cast<double>(deviation[f]);
        else textureDeviation += deviation[f];
    }
    valueSpread /= static_cast<double>(npix) * d;
    const double textureSpread = static_cast<double>(textureDeviation) / (static_cast<double>(npix) * kTextureFeatures);
    // Squared distances are divided by these (1 where a spread is 0: then
    // every difference is 0 too).
    const double valueScale = valueSpread > 0.0 ? 1.0 / (valueSpread * valueSpread * d) : 1.0;
    // The texture spread counts at least textureFloor times the values' spread
    // (in texture units): a drawn image of flat regions has almost no texture,
    // and the texture of its edge strips is no reason to keep them apart.
    const double textureSpreadAtLeast = std::max(textureSpread, mc.textureFloor * valueSpread / valueUnit * textureUnit);
    const double textureScale = textureSpreadAtLeast > 0.0
                                    ? mc.texture / (textureSpreadAtLeast * textureSpreadAtLeast * kTextureFeatures)
                                    : 1.0;

    // The boundary links, keyed by their region pair, summed per pair; the
    // links inside each region, summed per region.
    std::vector<std::pair<std::uint64_t, std::int64_t>> links;
    std::vector<std::int64_t> innerSum(static_cast<std::size_t>(count), 0), innerLinks(static_cast<std::size_t>(count), 0);
    std::int64_t allSum = 0, allLinks = 0;
    progress::span(kShareSummed, kShareBounded, 2 * static_cast<std::uint64_t>(npix));
    for (std::uint32_t id = 0; id < 2u * static_cast<std::uint32_t>(npix); ++id) {
        poll.add(1);
        progress::at(id);
        if (!linkExists(id, nr, nc)) continue;
        std::int32_t p, qq;
        linkEnds(id, nr, &p, &qq);
        const std::int64_t w = fixedOf(weight[id], weightUnit);
        allSum += w;
        ++allLinks;
        std::int32_t a = region[static_cast<std::size_t>(p)], b = region[static_cast<std::size_t>(qq)];
        if (a == b) {
            innerSum[static_cast<std::size_t>(a)] += w;
            ++innerLinks[static_cast<std::size_t>(a)];
            continue;
        }
        if (a > b) std::swap(a, b);
        links.emplace_back((static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b), w);
    }
    // A boundary is measured against the links inside its two regions, and
    // those against a floor of a share of the image's mean link.
    const double floorWeight = allLinks > 0 ? mc.floor * static_cast<double>(allSum) / static_cast<double>(allLinks) : 0.0;

    // The cost of joining regions a and b (slots) across boundary bd:
    //   h(a, b) * (D + boundary * max(0, B / (I + floor) - 1)^2)
    // h = (|a||b| / (|a| + |b|))^size, D the squared distance of the two mean
    // feature vectors (values and texture, each over its spread), B the
    // boundary's mean link and I the mean link inside the two regions.
    auto costOf = [&](std::int32_t a, std::int32_t b, const Boundary& bd) {
        const std::size_t ia = static_cast<std::size_t>(a) * nf, ib = static_cast<std::size_t>(b) * nf;
        const double na = static_cast<double>(pixels[static_cast<std::size_t>(a)]);
        const double nb = static_cast<double>(pixels[static_cast<std::size_t>(b)]);
        auto diff = [&](std::size_t f) {
            return static_cast<double>(sums[ia + f]) / na - static_cast<double>(sums[ib + f]) / nb;
        };
        double dv = 0.0;
        for (std::int32_t c = 0; c < d; ++c) {
            const double x = diff(static_cast<std::size_t>(c));
            dv += x * x;
        }
        double dt = 0.0;
        for (int g = 0; g < kTextureFeatures; g += 2) {  // the pairs that trade places, each summed first
            const double x = diff(static_cast<std::size_t>(d + g)), y = diff(static_cast<std::size_t>(d + g + 1));
            dt += x * x + y * y;
        }
        const double boundary = static_cast<double>(bd.sum) / static_cast<double>(bd.links);
        const std::int64_t il = innerLinks[static_cast<std::size_t>(a)] + innerLinks[static_cast<std::size_t>(b)];
        const double inner =
            il > 0 ? static_cast<double>(innerSum[static_cast<std::size_t>(a)] + innerSum[static_cast<std::size_t>(b)]) / static_cast<double>(il)
                   : 0.0;
        const double below = inner + floorWeight;
        const double excess = below > 0.0 ? std::max(0.0, boundary / below - 1.0) : 0.0;
        const double h = std::pow(na * nb / (na + nb), mc.size);
        const double e2 = excess * excess;
        const double colour = mc.gate > 0.0 ? dv * valueScale * (e2 / (e2 + mc.gate * mc.gate)) : dv * valueScale;
        const double cost = h * (colour + dt * textureScale) + std::pow(na * nb / (na + nb), mc.boundarySize) * mc.boundary * e2;
        if (areaWeight == 0.0 || cost == 0.0) return cost;
        return cost * (1.0 + areaWeight * std::log1p(std::min(na, nb) / sizeUnit));
    };
    std::sort(links.begin(), links.end(),
              [](const std::pair<std::uint64_t, std::int64_t>& x, const std::pair<std::uint64_t, std::int64_t>& y) {
                  return x.first < y.first;
              });
    std::vector<std::unordered_map<std::int32_t, Boundary>> adj(static_cast<std::size_t>(count));
    CandidateQueue queue;
    std::uint64_t stamp = 0;
    progress::span(kShareBounded, kSharePaired, links.size());
    for (std::size_t i = 0; i < links.size();) {
        poll.add(16);  // a region pair: two hash-table writes and a queue push
        progress::at(i);
        const std::uint64_t key = links[i].first;
        std::int64_t sum = 0, nlinks = 0;
        for (; i < links.size() && links[i].first == key; ++i) {
            sum += links[i].second;
            ++nlinks;
        }
        const std::int32_t a = static_cast<std::int32_t>(key >> 32), b = static_cast<std::int32_t>(key & 0xffffffffu);
        const Boundary bd{sum, nlinks, ++stamp};
        adj[static_cast<std::size_t>(a)][b] = bd;
        adj[static_cast<std::size_t>(b)][a] = bd;
        queue.push({costOf(a, b, bd), bd.stamp, a, b});
    }
    std::vector<std::pair<std::uint64_t, std::int64_t>>().swap(links);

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
    // The slot that holds a region now (a joined slot points to the one that took it).
    std::vector<std::int32_t> holder(static_cast<std::size_t>(count));
    for (std::int32_t r = 0; r < count; ++r) holder[static_cast<std::size_t>(r)] = r;
    auto holderOf = [&](std::int32_t r) {
        while (holder[static_cast<std::size_t>(r)] != r) {
            const std::int32_t up = holder[static_cast<std::size_t>(holder[static_cast<std::size_t>(r)])];
            holder[static_cast<std::size_t>(r)] = up;
            r = up;
        }
        return r;
    };
    // Joins the regions of slots a and b (neighbours) at the given cost.
    auto join = [&](std::int32_t a, std::int32_t b, double cost) {
        // The region with more neighbours keeps its table; the other's boundaries
        // move into it.
        std::int32_t keep = a, gone = b;
        if (adj[static_cast<std::size_t>(keep)].size() < adj[static_cast<std::size_t>(gone)].size()) std::swap(keep, gone);
        auto& adjKeep = adj[static_cast<std::size_t>(keep)];
        auto& adjGone = adj[static_cast<std::size_t>(gone)];
        const Boundary between = adjKeep.at(gone);
        holder[static_cast<std::size_t>(gone)] = keep;
        // The boundary between the two becomes inner links of the joined region.
        innerSum[static_cast<std::size_t>(keep)] += innerSum[static_cast<std::size_t>(gone)] + between.sum;
        innerLinks[static_cast<std::size_t>(keep)] += innerLinks[static_cast<std::size_t>(gone)] + between.links;
        adjKeep.erase(gone);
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
            adjX[keep] = joined;
        }
        std::unordered_map<std::int32_t, Boundary>().swap(adjGone);
        // keep takes gone's pixels; then every boundary of keep is scored again
        // (its size and means have changed), in neighbour order.
        pixels[static_cast<std::size_t>(keep)] += pixels[static_cast<std::size_t>(gone)];
        for (std::size_t f = 0; f < nf; ++f)
            sums[static_cast<std::size_t>(keep) * nf + f] += sums[static_cast<std::size_t>(gone) * nf + f];
        std::vector<std::int32_t> around;
        around.reserve(adjKeep.size());
        for (const auto& e : adjKeep) around.push_back(e.first);
        std::sort(around.begin(), around.end());
        for (const std::int32_t x : around) {
            Boundary& joined = adjKeep[x];
            joined.stamp = ++stamp;
            adj[static_cast<std::size_t>(x)][keep].stamp = stamp;
            queue.push({costOf(keep, x, joined), joined.stamp, std::min(keep, x), std::max(keep, x)});
        }
        record(keep, gone, cost);
    };
    auto current = [&](const Candidate& c) {
        if (!alive[static_cast<std::size_t>(c.a)] || !alive[static_cast<std::size_t>(c.b)]) return false;
        const auto& adjA = adj[static_cast<std::size_t>(c.a)];
        const auto found = adjA.find(c.b);
        return found != adjA.end() && found->second.stamp == c.stamp;
    };
    std::vector<Candidate> tied;
    progress::span(kSharePaired, 1.0, count > 1 ? static_cast<std::uint64_t>(count) - 1 : 0);
    while (!queue.empty()) {
        poll.add(16);
        // The cheapest pair and every other pair of exactly its cost are joined
        // together, as pairs of the first pass are: a mirror image ties where the
        // image does, and no tie is broken by where a region lies.
        tied.clear();
        while (!queue.empty() && (tied.empty() || queue.top().cost == tied.front().cost)) {
            const Candidate c = queue.top();
            queue.pop();
            if (current(c)) tied.push_back(c);
        }
        for (const Candidate& c : tied) {
            const std::int32_t a = holderOf(c.a), b = holderOf(c.b);
            if (a != b) join(a, b, c.cost);
        }
        progress::at(tree->merges.size());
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
                 std::int32_t minSize, double areaWeight, const MergeCost& mergeCost, RegionTree* tree) {
    tree->nr = nr;
    tree->nc = nc;
    {
        // The ranked links carry their weights: the weights by link number are
        // given back once ranked and weighed again for the merges (the same
        // bits), so they never take memory beside the first pass.
        Fresh<RankedLink> order(0);
        {
            Fresh<double> weight(2 * static_cast<std::size_t>(nr) * static_cast<std::size_t>(nc));
            weighLinksInto(values, d, nr, nc, 0, weight.data());
            order = rankLinks(weight.data(), nr, nc, 0);
        }
        tree->count = firstPass(nr, nc, order, scale, minSize, 0, &tree->region);
        const std::int64_t npix = static_cast<std::int64_t>(nr) * nc;
        if (tree->count < k && minSize > 1) {
            // Smaller regions first: at most a quarter of the room each of k regions has.
            const std::int64_t room = npix / (4 * static_cast<std::int64_t>(k));
            minSize = static_cast<std::int32_t>(room < 1 ? 1 : (room < minSize ? room : minSize - 1));
            tree->count = firstPass(nr, nc, order, scale, minSize, 0, &tree->region);
        }
        if (tree->count < k && minSize > 1) {
            // No size floor at all (still the same in any orientation).
            minSize = 1;
            tree->count = firstPass(nr, nc, order, scale, minSize, 0, &tree->region);
        }
        if (tree->count < k) {
            // A near-flat image: tiles, anchored at the first pixel.
            // The largest tile size whose tiles number at least k (1 always does).
            std::int32_t t = static_cast<std::int32_t>(std::sqrt(static_cast<double>(npix) / k)) + 1;
            auto tiles = [&](std::int64_t s) { return ((nr + s - 1) / s) * ((nc + s - 1) / s); };
            while (t > 1 && tiles(t) < k) --t;
            tree->count = firstPass(nr, nc, order, scale, minSize, t, &tree->region);
        }
    }
    mergeOrder(values, d, weighLinks(values, d, nr, nc), mergeCost, areaWeight, tree);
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
