// SPDX-License-Identifier: BSD-3-Clause
// Linkage modules on a sparse weight graph: a k-nearest-neighbour graph of points
// in the unit square (k = 10, symmetrised, Gaussian weights) with the initial
// clusters that joining every point to its nearest neighbour makes.
//
//   seedGrid        zelSeedGrid's tables, normalised
//   seedGridNear    zelSeedGridNear's mean-link pass and pair pass (each cluster's
//                   8 nearest by mean link marked, as rukFindKcCluster with Kc = 8)
//   mergeLoop       200 merges: zelOneWayScoreAll from a cluster, zelOneWayScore from
//                   its 4 best-linked clusters back to it, then the best one merged in
//
// Variants: reference (the literal loops on the full matrix), production (the
// full-matrix kernels), sparse (the sparse kernels). The full matrix of 20,000
// vertices takes 3.2 GB, so the full variants run at n = 5,000 (200 MB) and the
// sparse one at both sizes. Counters: graphMB (the weight matrix as the module
// gets it), workMB (scratch the call takes beyond its inputs and outputs).
#include "linkage/linkscore.h"
#include "linkage/reference.h"
#include "linkage/seedtables.h"
#include "linkage/sparsescores.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using linkseg::ClusterMembers;
using linkseg::MemberVector;
using linkseg::SparseMatrix;

// Times three interchangeable implementations of the same linkage calculations on identical input
// and reports their memory use beside the time. Two random neighbour graphs are built once, with
// their starting clusters and near mask, and are then shared unchanged by the benchmarks. A
// benchmark turns the cluster list into pointer views, lets the chosen variant fill tables or rows
// inside the timed loop, and attaches the counters at the end. Registration pairs benchmarks,
// sizes and variants, and has to come before the run. The full-matrix variants read the dense
// copy, which exists for the smaller graph only.
enum Variant { kReference, kProduction, kSparse };

struct KnnGraph {
    int n = 0;
    // Compressed columns: the entries of column c lie at positions jc[c] up to but excluding jc[c
    // + 1] of ir (zero-based row) and pr (weight), so jc has n + 1 elements.
    std::vector<std::size_t> jc, ir;
    std::vector<double> pr;
    // Column-major n by n, with zero where the graph has no edge; stays empty when makeKnn is
    // called without withDense.
    std::vector<double> dense;  // only for n small enough
    // Zero-based vertices, ascending within a cluster; the clusters stand in the order of their
    // lowest vertex.
    std::vector<std::vector<std::int32_t>> clusters;
    // An nC by nC table in which only entries with row below column are ever set, so look a pair
    // up as min + max * nC.
    std::vector<unsigned char> nearMask;
    // Borrows the vectors' storage, so the view is valid only while this graph lives and its
    // arrays are not resized.
    SparseMatrix view() const {
        return SparseMatrix{pr.data(), nullptr, ir.data(), jc.data(), n, n, static_cast<std::int32_t>(pr.size())};
    }
};

// Cluster list in both forms, as the gateways hand them to the kernels: one-based
// numbers for the full-matrix kernels, zero-based vertices for the sparse ones.
struct Lists {
    // Owns the storage that views points into, as vertices does for members. A copied Lists would
    // still point into the arrays of its source.
    std::vector<double> numbers;
    std::vector<std::int32_t> vertices;
    std::vector<MemberVector> views;
    std::vector<ClusterMembers> members;
    explicit Lists(const std::vector<std::vector<std::int32_t>>& c) {
        std::size_t total = 0;
        for (const auto& m : c) total += m.size();
        // Reserving the full total is required, not just faster: the pointers taken below would
        // dangle if a later push_back reallocated either array.
        numbers.reserve(total);
        vertices.reserve(total);
        for (const auto& m : c) {
            // Start of this cluster in both arrays, which grow in step. For clusters {3, 7} and
            // {1}, numbers becomes 4, 8, 2 and the second view starts at 2 with count 1.
            const std::size_t at = numbers.size();
            for (std::int32_t v : m) {
                numbers.push_back(v + 1.0);
                vertices.push_back(v);
            }
            views.push_back({numbers.data() + at, static_cast<std::int32_t>(m.size())});
            members.push_back({vertices.data() + at, static_cast<std::int32_t>(m.size())});
        }
    }
};

// Builds points, neighbour lists, symmetric weights, the optional dense copy, clusters and near
// mask, each from the one before. The fixed seed makes every call with the same n start from the
// same points. n must exceed k, because each point needs k others to choose from.
KnnGraph makeKnn(int n, bool withDense) {
    const int k = 10;
    std::mt19937 rng(15);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n)), y(x.size());
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = u(rng), y[static_cast<std::size_t>(i)] = u(rng);
    // k nearest of every point, from a grid of about 4 points a cell.
    const int side = std::max(1, static_cast<int>(std::sqrt(n / 4.0)));
    std::vector<std::vector<int>> grid(static_cast<std::size_t>(side * side));
    // The clamp keeps a coordinate that reaches 1 after rounding inside the last cell. For n =
    // 5000, side is 35, so 1225 cells hold about 4.1 points each.
    auto cellOf = [&](double t) { return std::min(side - 1, static_cast<int>(t * side)); };
    for (int i = 0; i < n; ++i)
        grid[static_cast<std::size_t>(cellOf(x[static_cast<std::size_t>(i)]) +
                                      side * cellOf(y[static_cast<std::size_t>(i)]))]
            .push_back(i);
    std::vector<std::vector<std::pair<double, int>>> knn(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double xi = x[static_cast<std::size_t>(i)], yi = y[static_cast<std::size_t>(i)];
        std::vector<std::pair<double, int>> cand;
        // Searches a square of cells around the point, 5 by 5 at first and clipped at the border,
        // and starts over with a wider one while it yields fewer than 11 candidates.
        for (int reach = 2; cand.size() < static_cast<std::size_t>(k) + 1 || reach == 2; ++reach) {
            cand.clear();
            const int cx = cellOf(xi), cy = cellOf(yi);
            for (int gy = std::max(0, cy - reach); gy <= std::min(side - 1, cy + reach); ++gy)
                for (int gx = std::max(0, cx - reach); gx <= std::min(side - 1, cx + reach); ++gx)
                    for (int j : grid[static_cast<std::size_t>(gx + side * gy)])
                        if (j != i) {
                            const double dx = x[static_cast<std::size_t>(j)] - xi, dy = y[static_cast<std::size_t>(j)] - yi;
                            cand.push_back({dx * dx + dy * dy, j});
                        }
            // By now the square covers the whole grid and widening it adds nothing, so the loop
            // must end here even if candidates are still short.
            if (reach > side) break;
        }
        // Pairs compare by squared distance and then by index, so equal distances resolve the same
        // way each time. The first entry is the nearest neighbour and the last the k-th, which the
        // code below relies on.
        std::partial_sort(cand.begin(), cand.begin() + k, cand.end());
        knn[static_cast<std::size_t>(i)].assign(cand.begin(), cand.begin() + k);
    }
    double sigma2 = 0.0;
    // The scale is the mean squared distance to the k-th neighbour; an edge of exactly that
    // squared length gets weight exp(-1), about 0.37.
    for (const auto& l : knn) sigma2 += l.back().first;
    sigma2 /= n;
    // Symmetrised: W(i, j) = W(j, i) = exp(-d^2 / sigma^2) when either is among the
    // other's k nearest.
    std::vector<std::map<int, double>> cols(static_cast<std::size_t>(n));
    // When two points list each other, the pair is written twice with the same weight and the map
    // keeps one entry. The map also yields each column's rows in ascending order, and no diagonal
    // entry arises because a point is never its own candidate.
    for (int i = 0; i < n; ++i)
        for (const auto& e : knn[static_cast<std::size_t>(i)]) {
            const double w = std::exp(-e.first / sigma2);
            cols[static_cast<std::size_t>(i)][e.second] = w;
            cols[static_cast<std::size_t>(e.second)][i] = w;
        }
    KnnGraph g;
    g.n = n;
    g.jc.push_back(0);
    for (int c = 0; c < n; ++c) {
        for (const auto& e : cols[static_cast<std::size_t>(c)]) {
            g.ir.push_back(static_cast<std::size_t>(e.first));
            g.pr.push_back(e.second);
        }
        g.jc.push_back(g.ir.size());
    }
    if (withDense) {
        // The cast comes first so that the product is formed in std::size_t rather than int.
        g.dense.assign(static_cast<std::size_t>(n) * n, 0.0);
        for (int c = 0; c < n; ++c)
            for (std::size_t q = g.jc[static_cast<std::size_t>(c)]; q < g.jc[static_cast<std::size_t>(c) + 1]; ++q)
                g.dense[g.ir[q] + static_cast<std::size_t>(c) * n] = g.pr[q];
    }
    // Initial clusters: the components of the nearest-neighbour links.
    std::vector<int> parent(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    // Union-find lookup with path halving: each step points v at its grandparent and moves there,
    // which shortens later lookups without changing any root.
    std::function<int(int)> root = [&](int v) {
        while (parent[static_cast<std::size_t>(v)] != v) v = parent[static_cast<std::size_t>(v)] =
                                                             parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(v)])];
        return v;
    };
    // If 3 and 7 are each other's nearest, i = 3 hangs 3 under 7, and i = 7 then finds root 7 on
    // both sides and changes nothing. Every cluster ends up with at least two vertices.
    for (int i = 0; i < n; ++i) parent[static_cast<std::size_t>(root(i))] = root(knn[static_cast<std::size_t>(i)][0].second);
    // Maps a root to its cluster's position, handed out when the root is first met, so cluster
    // numbers do not depend on which vertex became the root.
    std::map<int, std::size_t> index;
    for (int i = 0; i < n; ++i) {
        const int r = root(i);
        auto it = index.find(r);
        if (it == index.end()) {
            index[r] = g.clusters.size();
            g.clusters.push_back({});
            it = index.find(r);
        }
        g.clusters[it->second].push_back(i);
    }
    // The near mask: each cluster's 8 nearest by mean link, as rukFindKcCluster marks.
    const Lists lists(g.clusters);
    const int nC = static_cast<int>(g.clusters.size());
    std::vector<double> table(static_cast<std::size_t>(nC) * nC);
    std::unique_ptr<void, void (*)(void*)> s(
        std::malloc(linkseg::sparseTableScratchBytes(n, lists.members.data(), nC)), std::free);
    // The ranking below reads this table, so it has to be filled first.
    linkseg::fillMeanLinkTableSparse(g.view(), lists.members.data(), nC, table.data(), s.get());
    g.nearMask.assign(table.size(), 0);
    std::vector<int> others;
    for (int r = 0; r < nC; ++r) {
        others.clear();
        for (int c = 0; c < nC; ++c)
            if (c != r) others.push_back(c);
        // Reads column r of the table; a smaller value counts as nearer.
        auto key = [&](int c) { return table[static_cast<std::size_t>(c + r * nC)]; };
        // With fewer than nine clusters, all the others are marked.
        const std::size_t kc = std::min<std::size_t>(8, others.size());
        std::partial_sort(others.begin(), others.begin() + static_cast<long>(kc), others.end(),
                          [&](int a, int b) { return key(a) < key(b) || (key(a) == key(b) && a < b); });
        for (std::size_t q = 0; q < kc; ++q) {
            const int c = others[q];
            // Both directions of a pair land on one entry: with nC = 10, clusters 2 and 5 give 2 +
            // 5 * 10 = 52 whichever is r. A pair is therefore marked when either cluster ranks the
            // other among its nearest.
            g.nearMask[static_cast<std::size_t>(std::min(r, c) + std::max(r, c) * nC)] = 1;
        }
    }
    return g;
}

// The first call builds both graphs, whatever n is; callers make it before their timed loop, so
// the construction is not measured. Any n other than 5000 returns the large graph, which has no
// dense matrix. Callers share the object and must leave it unchanged.
KnnGraph& graph(int n) {
    static KnnGraph small = makeKnn(5000, true);
    static KnnGraph large = makeKnn(20000, false);
    return n == 5000 ? small : large;
}

// Zero-filled scratch freed at scope end; a size of 0 gives a null pointer. The benchmarks create
// it inside the timed loop, so allocating and clearing count towards the variant's time.
struct Buffer {
    std::unique_ptr<void, void (*)(void*)> p{nullptr, std::free};
    explicit Buffer(std::size_t bytes) : p(bytes ? std::calloc(bytes, 1) : nullptr, std::free) {}
    void* get() const { return p.get(); }
};

void setCounters(benchmark::State& state, const KnnGraph& g, Variant v, std::size_t work, std::size_t nC) {
    const double mb = 1.0 / (1 << 20);
    state.counters["nC"] = static_cast<double>(nC);
    // A sparse entry costs 16 bytes, 8 for the weight and 8 for the row, plus 8 for each column
    // offset. One MB here is 2^20 bytes, so the dense matrix for n = 5000 shows as about 190.7.
    state.counters["graphMB"] = v == kSparse ? (static_cast<double>(g.pr.size()) * 16.0 + static_cast<double>(g.jc.size()) * 8.0) * mb
                                             : static_cast<double>(g.n) * g.n * 8.0 * mb;
    state.counters["workMB"] = static_cast<double>(work) * mb;
    // Two nC by nC tables of doubles, link and oneWay; they are outputs and so are not part of
    // workMB.
    state.counters["tablesMB"] = 2.0 * static_cast<double>(nC) * static_cast<double>(nC) * 8.0 * mb;
}

void seedGrid(benchmark::State& state, int n, Variant v) {
    KnnGraph& g = graph(n);
    // Built once outside the loop, since the clusters do not change here.
    const Lists lists(g.clusters);
    const int nC = static_cast<int>(g.clusters.size());
    std::vector<double> link(static_cast<std::size_t>(nC) * nC), oneWay(link.size());
    // Stays 0 for the reference variant, which is given no scratch.
    std::size_t work = 0;
    for (auto _ : state) {
        if (v == kReference) {
            reference::fillSeedTables(g.dense.data(), n, lists.views.data(), nC, 1, link.data(), oneWay.data());
        } else if (v == kProduction) {
            // The same block value must size the scratch and go to the kernel.
            const std::int32_t block = linkseg::seedBlock(n, nC);
            work = linkseg::scratchBytes(n, lists.members.data(), nC, block);
            Buffer s(work);
            linkseg::fillSeedTables(g.dense.data(), n, lists.members.data(), nC, 1, link.data(), oneWay.data(), block,
                                    s.get());
        } else {
            work = linkseg::sparseTableScratchBytes(n, lists.members.data(), nC);
            Buffer s(work);
            linkseg::fillSeedTablesSparse(g.view(), lists.members.data(), nC, 1, link.data(), oneWay.data(), s.get());
        }
        // Makes the tables count as used, so the compiler cannot drop the work that fills them.
        benchmark::DoNotOptimize(link.data());
        benchmark::DoNotOptimize(oneWay.data());
    }
    setCounters(state, g, v, work, static_cast<std::size_t>(nC));
}

void seedGridNear(benchmark::State& state, int n, Variant v) {
    KnnGraph& g = graph(n);
    const Lists lists(g.clusters);
    const int nC = static_cast<int>(g.clusters.size());
    std::vector<double> link(static_cast<std::size_t>(nC) * nC), oneWay(link.size());
    std::size_t work = 0;
    for (auto _ : state) {
        if (v == kReference) {
            // The mean-link pass runs first, and the pair pass then receives the link table it
            // filled. The mask comes ready-made from the graph, so choosing the near pairs is not
            // timed.
            reference::fillMeanLinkTable(g.dense.data(), n, lists.views.data(), nC, link.data());
            reference::fillNearTables(g.dense.data(), n, lists.views.data(), nC, g.nearMask.data(), link.data(),
                                      oneWay.data());
        } else if (v == kProduction) {
            work = linkseg::scratchBytes(n, lists.members.data(), nC, 0);
            Buffer s(work);
            linkseg::fillMeanLinkTable(g.dense.data(), n, lists.members.data(), nC, link.data(), s.get());
            linkseg::fillNearTables(g.dense.data(), n, lists.members.data(), nC, g.nearMask.data(), link.data(),
                                    oneWay.data());
        } else {
            work = linkseg::sparseTableScratchBytes(n, lists.members.data(), nC);
            // One buffer serves both sparse passes, one after the other.
            Buffer s(work);
            linkseg::fillMeanLinkTableSparse(g.view(), lists.members.data(), nC, link.data(), s.get());
            linkseg::fillNearTablesSparse(g.view(), lists.members.data(), nC, g.nearMask.data(), link.data(),
                                          oneWay.data(), s.get());
        }
        benchmark::DoNotOptimize(link.data());
        benchmark::DoNotOptimize(oneWay.data());
    }
    setCounters(state, g, v, work, static_cast<std::size_t>(nC));
}

// 200 merges. Every variant scores alike bit for bit, so all make the same merges.
void mergeLoop(benchmark::State& state, int n, Variant v) {
    KnnGraph& g = graph(n);
    std::size_t work = 0;
    double check = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration merges its own copy, so all start from the same clusters and g.clusters
        // stays intact for other benchmarks; the copying is kept out of the time.
        std::vector<std::vector<std::int32_t>> clusters = g.clusters;
        state.ResumeTiming();
        for (int step = 0; step < 200; ++step) {
            // Rebuilt at every step because the merge below changes the clusters. The cost falls
            // inside the timing for all variants alike.
            const Lists lists(clusters);  // the gateway's views of the list
            const int nC = static_cast<int>(clusters.size());
            // Moves the scored cluster around the list in a fixed pattern: at step 30 with 1000
            // clusters left, 1110 % 1000 picks 110.
            const int p = (step * 37) % nC;
            std::vector<double> row(static_cast<std::size_t>(nC));
            if (v == kReference) {
                reference::scoreOneWayRow(g.dense.data(), n, lists.views.data(), nC, p, row.data());
            } else if (v == kProduction) {
                const std::size_t bytes = linkseg::scratchBytes(n, lists.members.data(), nC, 1);
                Buffer s(bytes);
                // Keeps the largest row scratch seen over the steps, as the need can change while
                // clusters merge.
                work = std::max(work, bytes);
                linkseg::scoreOneWayRow(g.dense.data(), n, lists.members.data(), nC, p, row.data(), s.get());
            } else {
                const std::size_t bytes = linkseg::sparseTableScratchBytes(n, lists.members.data(), nC);
                Buffer s(bytes);
                work = std::max(work, bytes);
                linkseg::scoreOneWayRowSparse(g.view(), lists.members.data(), nC, p, row.data(), s.get());
            }
            std::vector<int> order(static_cast<std::size_t>(nC));
            std::iota(order.begin(), order.end(), 0);
            const std::size_t best = std::min<std::size_t>(4, order.size());
            // Here the highest score comes first, unlike the near mask's ranking; equal scores go
            // to the lower index, so the order is fully determined.
            std::partial_sort(order.begin(), order.begin() + static_cast<long>(best), order.end(), [&](int a, int b) {
                const double ra = row[static_cast<std::size_t>(a)], rb = row[static_cast<std::size_t>(b)];
                return ra > rb || (ra == rb && a < b);
            });
            for (std::size_t q = 0; q < best; ++q) {
                const int i = order[q];
                // p is ranked along with the rest, so when it is among the first four only three
                // scores back are taken.
                if (i == p) continue;
                double s;
                if (v == kReference) {
                    s = reference::scoreOneWayLink(g.dense.data(), n, lists.views[static_cast<std::size_t>(i)].members,
                                                   lists.views[static_cast<std::size_t>(i)].count,
                                                   lists.views[static_cast<std::size_t>(p)].members,
                                                   lists.views[static_cast<std::size_t>(p)].count, 1);
                } else if (v == kProduction) {
                    s = linkseg::scoreOneWayLink(g.dense.data(), n, lists.views[static_cast<std::size_t>(i)].members,
                                                 lists.views[static_cast<std::size_t>(i)].count,
                                                 lists.views[static_cast<std::size_t>(p)].members,
                                                 lists.views[static_cast<std::size_t>(p)].count, 1);
                } else {
                    const ClusterMembers from = lists.members[static_cast<std::size_t>(i)];
                    const ClusterMembers to = lists.members[static_cast<std::size_t>(p)];
                    Buffer sc(linkseg::sparsePairScratchBytes(g.view(), from, to));
                    s = linkseg::scoreOneWayLinkSparse(g.view(), from, to, 1, sc.get());
                }
                // The scores back do not influence the merge; summing them only keeps their
                // calculation from being optimised away.
                check += s;
            }
            // The best cluster other than p. If p ranks first the second is taken, and if p is the
            // only cluster left, q equals p and nothing is merged.
            const int q = order[0] == p ? order[std::min<std::size_t>(1, order.size() - 1)] : order[0];
            if (q != p) {
                auto& into = clusters[static_cast<std::size_t>(p)];
                into.insert(into.end(), clusters[static_cast<std::size_t>(q)].begin(),
                            clusters[static_cast<std::size_t>(q)].end());
                // Fills the gap with the last cluster so the list stays contiguous. This must
                // follow the insert, which still reads q's members. If p is itself last, the
                // merged cluster moves to slot q: with six clusters, p = 5 and q = 2, it ends up
                // at 2.
                clusters[static_cast<std::size_t>(q)] = clusters.back();
                clusters.pop_back();
            }
        }
    }
    benchmark::DoNotOptimize(check);
    // Reports the number of clusters before any merge.
    setCounters(state, g, v, work, g.clusters.size());
    // Replaces the value just set, since this loop holds one row of nC scores and no full tables.
    state.counters["tablesMB"] = 0;
}

// Names: <bench>/knn<n>_k10/reference (literal loops, full matrix) and
// .../production (sparse kernels); <bench>/knn<n>_k10_fullmatrix/production (the
// full-matrix kernels).
void registerAll() {
    for (int n : {5000, 20000}) {
        const std::string c = "/knn" + std::to_string(n) + "_k10";
        for (Variant v : {kReference, kProduction, kSparse}) {
            if (n > 5000 && v != kSparse) continue;  // the full matrix would take 3.2 GB
            const std::string tail = v == kReference ? c + "/reference" : v == kProduction ? c + "_fullmatrix/production"
                                                                                           : c + "/production";
            // Fixes the iteration count instead of letting the library choose it: one pass for the
            // literal loops, three for the others.
            const int reps = v == kReference ? 1 : 3;
            benchmark::RegisterBenchmark(("seedGrid" + tail).c_str(), seedGrid, n, v)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(reps);
            benchmark::RegisterBenchmark(("seedGridNear" + tail).c_str(), seedGridNear, n, v)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(reps);
            benchmark::RegisterBenchmark(("mergeLoop" + tail).c_str(), mergeLoop, n, v)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(reps);
        }
    }
}

}  // namespace

// Registration comes before the run, which only sees what is registered by then. Initialize
// removes the options it knows from argv, so anything left over is reported and ends the program
// with status 1.
int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
