// SPDX-License-Identifier: BSD-3-Clause
// Image grid graph kernels against their literal loops.
//   listGridPairs     1000-by-1000 image at radius 5 without sampling (121M pairs):
//                     the literal scratch-table listing and packing against the
//                     rectangles written straight into the outputs, and a plain copy
//                     of the bytes written; a sampled 400-by-400 case at radius 3
//   weighPairsByEdges 512-by-512 (31.7M pairs) and 1000-by-1000 (121M pairs) edge
//                     maps over all pairs within radius 5: smooth regions
//                     (quantised phases, magnitudes with ties) and noise (random
//                     phases, nearly every step crosses an edge); noise with
//                     uniform magnitudes (nearly every pair its own exp) at 512
#include "imagegraph/edgeweights.h"
#include "imagegraph/gridpairs.h"
#include "imagegraph/reference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Grid {
    std::int32_t nr, nc, a, b;
    std::size_t npix() const { return static_cast<std::size_t>(nr) * static_cast<std::size_t>(nc); }
};

// The module's literal computation: a zero-filled table of (maxPartners + 1)*N cells
// from the allocator, the listing, the packing, the release.
void literalListing(const Grid& g, double f, std::uint32_t* idx, std::uint32_t* start, std::int32_t rows) {
    const bool sampling = f < 1.0;
    const std::int32_t W = (2 * g.b + 1) * (2 * g.a + 1);
    const std::int32_t N = g.nr * g.nc;
    const std::int32_t mp = static_cast<std::int32_t>(std::ceil((W < N ? W : N) * (sampling ? f : 1.0)));
    const std::int32_t t = sampling ? static_cast<std::int32_t>(std::ceil(f * 32767.0)) : 0;
    linkseg::SampleGenerator gen;
    linkseg::seedSampleGenerator(&gen, 42);
    auto* table = static_cast<std::uint32_t*>(std::calloc((static_cast<std::size_t>(rows) + 1) * g.npix(), 4));
    reference::listGridPairs(g.nr, g.nc, g.a, g.b, sampling, t, mp, table, &gen);
    reference::packIndexPair(table, N, idx, start);
    std::free(table);
}

void registerFullListing(const Grid& g) {
    const std::string base = "listGridPairs/" + std::to_string(g.nr) + "x" + std::to_string(g.nc) + "r" +
                             std::to_string(g.a) + "/";
    const std::size_t total = linkseg::countGridPairs(g.nr, g.nc, g.a, g.b);
    const std::int32_t W = (2 * g.b + 1) * (2 * g.a + 1);
    benchmark::RegisterBenchmark((base + "reference").c_str(), [=](benchmark::State& st) {
        std::vector<std::uint32_t> idx(total, 1), start(g.npix() + 1, 1);
        for (auto _ : st) {
            literalListing(g, 1.0, idx.data(), start.data(), W);
            benchmark::DoNotOptimize(idx.data());
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "production").c_str(), [=](benchmark::State& st) {
        std::vector<std::uint32_t> idx(total, 1), start(g.npix() + 1, 1);
        for (auto _ : st) {
            linkseg::writeGridRectangles(g.nr, g.nc, g.a, g.b, idx.data(), start.data());
            benchmark::DoNotOptimize(idx.data());
            benchmark::ClobberMemory();
        }
        st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * (total + g.npix() + 1) * 4));
    })->Unit(benchmark::kMillisecond);
    // The practical limit: a plain copy of as many bytes as the kernel writes.
    benchmark::RegisterBenchmark((base + "copy").c_str(), [=](benchmark::State& st) {
        std::vector<std::uint32_t> src(total + g.npix() + 1, 3), dst(total + g.npix() + 1, 1);
        for (auto _ : st) {
            std::memcpy(dst.data(), src.data(), dst.size() * 4);
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
        st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * dst.size() * 4));
    })->Unit(benchmark::kMillisecond);
}

void registerSampledListing(const Grid& g, double f) {
    const std::string base = "listGridPairs/" + std::to_string(g.nr) + "x" + std::to_string(g.nc) + "r" +
                             std::to_string(g.a) + "sampled/";
    const std::size_t total = linkseg::countGridPairs(g.nr, g.nc, g.a, g.b);
    const std::int32_t W = (2 * g.b + 1) * (2 * g.a + 1);
    const std::int32_t mp = static_cast<std::int32_t>(std::ceil(W * f));
    const std::int32_t t = static_cast<std::int32_t>(std::ceil(f * 32767.0));
    const std::int64_t rows = linkseg::countGridTableRows(g.nr, g.nc, g.a, g.b, mp);
    benchmark::RegisterBenchmark((base + "reference").c_str(), [=](benchmark::State& st) {
        std::vector<std::uint32_t> idx(total, 1), start(g.npix() + 1, 1);
        for (auto _ : st) {
            literalListing(g, f, idx.data(), start.data(), static_cast<std::int32_t>(rows));
            benchmark::DoNotOptimize(idx.data());
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "production").c_str(), [=](benchmark::State& st) {
        std::vector<std::uint32_t> idx(total, 1), start(g.npix() + 1, 1);
        for (auto _ : st) {
            linkseg::SampleGenerator gen;
            linkseg::seedSampleGenerator(&gen, 42);
            auto* table = static_cast<std::uint32_t*>(std::calloc((static_cast<std::size_t>(rows) + 1) * g.npix(), 4));
            linkseg::listGridPairs(g.nr, g.nc, g.a, g.b, 1, t, mp, table, &gen);
            linkseg::packIndexPair(table, g.nr * g.nc, idx.data(), start.data());
            std::free(table);
            benchmark::DoNotOptimize(idx.data());
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMillisecond);
}

// Edge maps. Smooth: regions of 8 quantised phases. Noise: random phases, so that
// nearly every step of a walk changes phase. Magnitudes on a grid of 1/64 (ties
// common), or with uniformMag uniform doubles, so that the strongest crossings
// of nearly all pairs differ and every pair needs an exp of its own.
enum class Map { smooth, noise, noiseUniformMag };
struct EdgeMap {
    std::vector<double> mag, phase;
};
EdgeMap edgeMap(std::int32_t nr, std::int32_t nc, Map kind) {
    EdgeMap e;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> uniform(0.0, 4.0);
    e.mag.resize(static_cast<std::size_t>(nr) * nc);
    e.phase.resize(e.mag.size());
    for (std::int32_t c = 0; c < nc; ++c)
        for (std::int32_t r = 0; r < nr; ++r) {
            const std::size_t p = static_cast<std::size_t>(c) * nr + r;
            if (kind == Map::smooth) {
                const double v = std::sin(r / 23.0) + std::cos(c / 31.0) + 0.5 * std::sin((r + c) / 17.0);
                e.phase[p] = std::floor(v * 2.7);
            } else {
                e.phase[p] = uniform(rng);
            }
            e.mag[p] = kind == Map::noiseUniformMag ? uniform(rng) : static_cast<double>(rng() % 256) / 64.0;
        }
    return e;
}

void registerWeights(std::int32_t nr, std::int32_t nc, std::int32_t radius, Map kind) {
    const char* const names[] = {"smooth/", "noise/", "noiseUniformMag/"};
    const std::string base = "weighPairsByEdges/" + std::to_string(nr) + "x" + std::to_string(nc) + "r" +
                             std::to_string(radius) + names[static_cast<int>(kind)];
    using Kernel = void (*)(const double*, const double*, std::int32_t, std::int32_t, const linkseg::IndexPair&,
                            double, double*, std::size_t*, std::size_t*);
    auto run = [=](benchmark::State& st, Kernel f) {
        const EdgeMap e = edgeMap(nr, nc, kind);
        const std::size_t N = static_cast<std::size_t>(nr) * nc;
        const std::size_t total = linkseg::countGridPairs(nr, nc, radius, radius);
        std::vector<std::uint32_t> idx(total), start(N + 1);
        linkseg::writeGridRectangles(nr, nc, radius, radius, idx.data(), start.data());
        const linkseg::IndexPair pairs{idx.data(), start.data(), nr * nc};
        std::vector<double> pr(total);
        std::vector<std::size_t> ir(total), jc(N + 1);
        for (auto _ : st) {
            f(e.mag.data(), e.phase.data(), nr, nc, pairs, 0.6, pr.data(), ir.data(), jc.data());
            benchmark::DoNotOptimize(pr.data());
            benchmark::ClobberMemory();
        }
    };
    benchmark::RegisterBenchmark((base + "reference").c_str(), run, &reference::weighPairsByEdges)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "production").c_str(), run, &linkseg::weighPairsByEdges)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    registerFullListing({1000, 1000, 5, 5});
    registerSampledListing({400, 400, 3, 3}, 0.5);
    for (const Map kind : {Map::smooth, Map::noise}) {
        registerWeights(512, 512, 5, kind);
        registerWeights(1000, 1000, 5, kind);
    }
    registerWeights(512, 512, 5, Map::noiseUniformMag);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
