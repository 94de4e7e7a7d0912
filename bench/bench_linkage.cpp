// SPDX-License-Identifier: BSD-3-Clause
// Linkage table kernels against their literal references (tests/linkage/reference.h)
// as the table modules use them: a graph of 4,000 vertices in 200 clusters; the seed
// tables also at 3,000 vertices in 300 clusters and, for their growth, at 1,000 and
// 2,000 vertices in clusters of 20 (the 4,000-vertex case is the third size).
//
//   scoreOneWayRow      zelOneWayScoreAll: one row per iteration, the from-cluster
//                       changing from one iteration to the next
//   fillSeedTables      zelSeedGrid: both tables, normalised
//   fillMeanLinkTable   zelSeedGridNear's first pass
//   fillNearTables      zelSeedGridNear's pair pass over the 8 nearest clusters of each
//   zelSeedGridNear     both passes, as one call of the module runs them
//
// Cases: "random" clusters split a shuffled vertex list (members scattered over the
// graph); "runs" clusters are runs of consecutive vertices.
#include "linkage/reference.h"
#include "linkage/clusters.h"
#include "linkage/seedtables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using linkseg::ClusterMembers;
using linkseg::MemberVector;

// Holds one benchmark graph in the forms both kernel families take. The entries of clusters point
// into members and those of indexed point into vertices, so these lists must not grow or be
// reassigned once the pointers are taken. Moving a Graph keeps the heap buffers and thus the
// pointers; the unique_ptr member rules out copying.
struct Graph {
    int n = 0;
    std::vector<double> W;
    std::vector<std::vector<double>> members;
    std::vector<MemberVector> clusters;            // one-based, for the references
    std::vector<std::vector<std::int32_t>> vertices;
    std::vector<ClusterMembers> indexed;           // zero-based, as the gateways hand them over
    std::int32_t block = 0;
    // An nC-by-nC table with the larger cluster number as its column. It stays empty when
    // makeGraph is called without a mask.
    std::vector<unsigned char> nearMask;
    std::unique_ptr<void, void (*)(void*)> scratch{nullptr, std::free};
    int nC() const { return static_cast<int>(clusters.size()); }
};

Graph makeGraph(int n, int nC, bool scattered, bool withMask = true) {
    Graph g;
    g.n = n;
    std::mt19937 rng(2024);
    g.W.resize(static_cast<std::size_t>(n) * n);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // About a quarter of the weights become exactly zero, and the rest are uniform in [0, 1). Each
    // entry is drawn on its own, so W is not symmetric.
    for (double& w : g.W) w = (rng() % 4 == 0) ? 0.0 : u(rng);
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) order[static_cast<std::size_t>(v)] = v;
    // Without the shuffle, order stays 0, 1, 2, ..., which is what makes the clusters below runs
    // of consecutive vertices.
    if (scattered) std::shuffle(order.begin(), order.end(), rng);
    g.members.resize(static_cast<std::size_t>(nC));
    for (int v = 0; v < n; ++v) {
        // Scattered clusters deal the shuffled list out in turn. Runs take equal slices: with n =
        // 4000 and nC = 200, v = 19 gives 19 * 200 / 4000 = 0 and v = 20 gives 1, so each cluster
        // gets 20 vertices.
        const int k = scattered ? v % nC : static_cast<int>(static_cast<long long>(v) * nC / n);
        g.members[static_cast<std::size_t>(k)].push_back(order[static_cast<std::size_t>(v)] + 1.0);
    }
    // Starts only after every member list is full, because a later push_back could reallocate a
    // list and leave the stored m.data() dangling.
    for (auto& m : g.members) {
        g.clusters.push_back({m.data(), static_cast<std::int32_t>(m.size())});
        std::vector<std::int32_t> v;
        for (double x : m) v.push_back(reference::vertexOf(x));
        g.vertices.push_back(std::move(v));
    }
    for (auto& v : g.vertices) g.indexed.push_back({v.data(), static_cast<std::int32_t>(v.size())});
    g.block = linkseg::seedBlock(n, nC);
    // The buffer is sized with the same block that seedTablesOf later passes to fillSeedTables, so
    // the two must stay in step. It is allocated once per graph and reused by every production
    // kernel that takes scratch, which keeps allocation out of the timings.
    g.scratch.reset(std::malloc(linkseg::scratchBytes(n, g.indexed.data(), nC, g.block)));
    // The graphs from sizedGraph serve the seed tables alone, which read no mask, so the mean-link
    // pass and the sorting are skipped for them.
    if (!withMask) return g;
    // The mask rukFindKcCluster gives with Kc = 8: each cluster's 8 nearest by mean link.
    std::vector<double> table(static_cast<std::size_t>(nC) * nC);
    reference::fillMeanLinkTable(g.W.data(), n, g.clusters.data(), nC, table.data());
    g.nearMask.assign(table.size(), 0);
    for (int r = 0; r < nC; ++r) {
        std::vector<int> others;
        for (int c = 0; c < nC; ++c)
            if (c != r) others.push_back(c);
        // Reads row c of column r, so the candidates of cluster r are compared within one column
        // of the table.
        auto key = [&](int c) { return table[static_cast<std::size_t>(c + r * nC)]; };
        // Equal mean links keep their ascending cluster order, so the choice of the eight nearest
        // is the same on each run.
        std::stable_sort(others.begin(), others.end(), [&](int a, int b) { return key(a) < key(b); });
        // The second condition covers graphs with fewer than nine clusters, where all the others
        // are taken.
        for (std::size_t k = 0; k < 8 && k < others.size(); ++k) {
            const int c = others[k];
            // Stores the pair above the diagonal whichever cluster chose it. With nC = 200, r = 7
            // choosing 3 and r = 3 choosing 7 both set 3 + 7 * 200 = 1403. The 200 * 8 = 1600
            // choices therefore mark between 800 and 1600 pairs.
            g.nearMask[static_cast<std::size_t>(std::min(r, c) + std::max(r, c) * nC)] = 1;
        }
    }
    return g;
}

// The first call builds both graphs, whichever is asked for, and later calls reuse them. Each W
// takes 4000 * 4000 * 8 bytes, or 128 MB. Callers fetch the graph before their timing loop, so
// construction is not measured.
Graph& graph(bool scattered) {
    static Graph random = makeGraph(4000, 200, true);
    static Graph runs = makeGraph(4000, 200, false);
    return scattered ? random : runs;
}

// The further seed-table sizes, clusters scattered.
Graph& sizedGraph(int n, int nC) {
    // Holds pointers rather than graphs, so a reference returned earlier stays valid when the
    // vector grows.
    static std::vector<std::unique_ptr<Graph>> made;
    for (auto& g : made)
        if (g->n == n && g->nC() == nC) return *g;
    made.push_back(std::make_unique<Graph>(makeGraph(n, nC, true, false)));
    return *made.back();
}

void oneWayRow(benchmark::State& state, bool scattered, bool production) {
    Graph& g = graph(scattered);
    std::vector<double> row(static_cast<std::size_t>(g.nC()));
    int p = 0;
    for (auto _ : state) {
        if (production)
            linkseg::scoreOneWayRow(g.W.data(), g.n, g.indexed.data(), g.nC(), p, row.data(), g.scratch.get());
        else
            reference::scoreOneWayRow(g.W.data(), g.n, g.clusters.data(), g.nC(), p, row.data());
        benchmark::DoNotOptimize(row.data());
        // 37 shares no factor with 200, so p passes through all 200 clusters before it repeats.
        p = (p + 37) % g.nC();
    }
}

// Takes the graph as an argument so that the two wrappers below, for the fixed and the further
// sizes, time the same loop.
void seedTablesOf(benchmark::State& state, Graph& g, bool production) {
    std::vector<double> link(static_cast<std::size_t>(g.nC()) * g.nC()), oneWay(link.size());
    for (auto _ : state) {
        if (production)
            linkseg::fillSeedTables(g.W.data(), g.n, g.indexed.data(), g.nC(), 1, link.data(), oneWay.data(), g.block,
                                    g.scratch.get());
        else
            reference::fillSeedTables(g.W.data(), g.n, g.clusters.data(), g.nC(), 1, link.data(), oneWay.data());
        benchmark::DoNotOptimize(link.data());
        benchmark::DoNotOptimize(oneWay.data());
    }
}
void seedTables(benchmark::State& state, bool scattered, bool production) {
    seedTablesOf(state, graph(scattered), production);
}
void seedTablesSized(benchmark::State& state, int n, int nC, bool production) {
    seedTablesOf(state, sizedGraph(n, nC), production);
}

void meanLinkTable(benchmark::State& state, bool scattered, bool production) {
    Graph& g = graph(scattered);
    std::vector<double> table(static_cast<std::size_t>(g.nC()) * g.nC());
    for (auto _ : state) {
        if (production)
            linkseg::fillMeanLinkTable(g.W.data(), g.n, g.indexed.data(), g.nC(), table.data(), g.scratch.get());
        else
            reference::fillMeanLinkTable(g.W.data(), g.n, g.clusters.data(), g.nC(), table.data());
        benchmark::DoNotOptimize(table.data());
    }
}

// Times the pair pass alone, or together with the mean-link pass when withMeanPass is set. The
// pair pass takes link with the mean links already in it, so the table has to be filled anew
// before each call.
void nearTables(benchmark::State& state, bool scattered, bool production, bool withMeanPass) {
    Graph& g = graph(scattered);
    std::vector<double> link(static_cast<std::size_t>(g.nC()) * g.nC()), oneWay(link.size()), start(link.size());
    // Comes from the reference for both variants, so their pair passes start from identical
    // values.
    reference::fillMeanLinkTable(g.W.data(), g.n, g.clusters.data(), g.nC(), start.data());
    for (auto _ : state) {
        if (withMeanPass) {
            if (production)
                linkseg::fillMeanLinkTable(g.W.data(), g.n, g.indexed.data(), g.nC(), link.data(), g.scratch.get());
            else
                reference::fillMeanLinkTable(g.W.data(), g.n, g.clusters.data(), g.nC(), link.data());
        } else {
            // The copy of the starting table is excluded from the time. In the other branch the
            // mean-link pass refills link and is part of what is measured.
            state.PauseTiming();
            link = start;
            state.ResumeTiming();
        }
        if (production)
            linkseg::fillNearTables(g.W.data(), g.n, g.indexed.data(), g.nC(), g.nearMask.data(), link.data(),
                                    oneWay.data());
        else
            reference::fillNearTables(g.W.data(), g.n, g.clusters.data(), g.nC(), g.nearMask.data(), link.data(),
                                      oneWay.data());
        benchmark::DoNotOptimize(link.data());
        benchmark::DoNotOptimize(oneWay.data());
    }
}

void registerAll() {
    for (bool scattered : {true, false}) {
        const std::string c = scattered ? "n4000_c200_random" : "n4000_c200_runs";
        // The reference is registered before the production kernel, so the two results stand next
        // to each other in the output.
        for (bool production : {false, true}) {
            const std::string v = production ? "/production" : "/reference";
            benchmark::RegisterBenchmark(("scoreOneWayRow/" + c + v).c_str(), oneWayRow, scattered, production)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("fillSeedTables/" + c + v).c_str(), seedTables, scattered, production)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("fillMeanLinkTable/" + c + v).c_str(), meanLinkTable, scattered, production)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("fillNearTables/" + c + "_kc8" + v).c_str(), nearTables, scattered,
                                         production, false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("zelSeedGridNear/" + c + "_kc8" + v).c_str(), nearTables, scattered,
                                         production, true)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // The first pair gives clusters of 10 vertices. The other two keep 20 per cluster, like 4000
    // in 200, so they show growth with n at a fixed cluster size.
    const int sizes[][2] = {{3000, 300}, {1000, 50}, {2000, 100}};
    for (const auto& s : sizes)
        for (bool production : {false, true}) {
            const std::string c = "n" + std::to_string(s[0]) + "_c" + std::to_string(s[1]) + "_random";
            benchmark::RegisterBenchmark(("fillSeedTables/" + c + (production ? "/production" : "/reference")).c_str(),
                                         seedTablesSized, s[0], s[1], production)
                ->Unit(benchmark::kMillisecond);
        }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv. Anything left over, such as a mistyped
    // flag, ends the program with status 1 before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
