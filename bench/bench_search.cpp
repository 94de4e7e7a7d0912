// SPDX-License-Identifier: BSD-3-Clause
// bench_search.cpp -- the search kernels against their literal references
// (tests/search/reference.h) on the sizes an agglomerative run and a
// nearest-neighbour ranking meet: score tables of a few thousand clusters, near
// tables of a few dozen candidates per cluster, matrices of a few million entries
// ranked for a handful of lowest entries per line.
#include "search/leastnear.h"
#include "search/leastupper.h"
#include "search/lowestranked.h"
#include "search/reference.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Draws m * n uniform values from [-1, 1). The product is formed in size_t, and the fixed seed
// makes the table repeatable from run to run.
std::vector<double> randomTable(std::int32_t m, std::int32_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> T(static_cast<std::size_t>(m) * n);
    for (double& t : T) t = u(rng);
    return T;
}

using LeastFn = void (*)(const double*, std::int32_t, std::int32_t, double*, std::int32_t*, std::int32_t*);

// upperOnly: the kernel reads rows 0 ... j-1 of column j, else the whole column.
void registerLeast(const char* kernel, LeastFn reference, LeastFn production, std::int32_t n, bool upperOnly,
                   bool withCopy) {
    // The table is built at registration, even for a case that a filter later leaves out. Each
    // lambda holds its own shared_ptr, which keeps the table alive after this function returns and
    // lets the copy and both kernels read the same memory.
    auto T = std::make_shared<std::vector<double>>(randomTable(n, n, 1));
    const std::string base = std::string(kernel) + "/n" + std::to_string(n) + "/";
    if (withCopy) {
        // The memory-bound limit: a plain copy of the bytes the kernel reads.
        benchmark::RegisterBenchmark((base + "copy").c_str(), [T, n, upperOnly](benchmark::State& s) {
            std::vector<double> out(T->size());
            for (auto _ : s) {
                double* o = out.data();
                for (std::int32_t j = 0; j < n; ++j) {
                    // For the upper triangle, column j contributes j doubles and column 0 none.
                    // With n = 2000 this adds up to 2000 * 1999 / 2 = 1999000 doubles, about 16 MB
                    // of the 32 MB table.
                    const std::size_t len = static_cast<std::size_t>(upperOnly ? j : n);
                    std::memcpy(o, T->data() + static_cast<std::size_t>(j) * n, len * sizeof(double));
                    // Packs the pieces end to end, so the destination is written as one stream
                    // while the source skips the unread part of each column.
                    o += len;
                }
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
        });
    }
    for (int v = 0; v < 2; ++v) {
        // Copied into a local so that the lambda captures the chosen function pointer by value; v
        // = 0 is the reference and v = 1 the production kernel.
        LeastFn f = v == 0 ? reference : production;
        benchmark::RegisterBenchmark((base + (v == 0 ? "reference" : "production")).c_str(),
                                     [T, f, n](benchmark::State& s) {
                                         for (auto _ : s) {
                                             // Left unset because the kernel delivers its result
                                             // through these three pointers. Passing results to
                                             // DoNotOptimize keeps the call from being removed.
                                             double best;
                                             std::int32_t r, c;
                                             f(T->data(), n, n, &best, &r, &c);
                                             benchmark::DoNotOptimize(best);
                                             benchmark::DoNotOptimize(r);
                                         }
                                     });
    }
}

using NearFn = void (*)(const double*, std::int32_t, std::int32_t, const double*, std::int32_t, double*,
                        std::int32_t*, std::int32_t*);

// Sets up a search restricted to candidates: an n-by-n score table and a list of K row numbers for
// each of the n columns. Both are shared by the two variants, so they do the same lookups.
void registerNear(std::int32_t n, std::int32_t K) {
    auto T = std::make_shared<std::vector<double>>(randomTable(n, n, 2));
    auto L = std::make_shared<std::vector<double>>(static_cast<std::size_t>(K) * n);
    std::mt19937 rng(3);
    // Row numbers are one-based and are stored as doubles in the list. They are drawn
    // independently, so a column can name the same row twice or the row equal to its own number.
    std::uniform_int_distribution<int> row(1, n);
    for (double& e : *L) e = row(rng);
    const std::string base = "findLeastAmongNear/n" + std::to_string(n) + "K" + std::to_string(K) + "/";
    for (int v = 0; v < 2; ++v) {
        NearFn f = v == 0 ? NearFn(reference::findLeastAmongNear) : NearFn(linkseg::findLeastAmongNear);
        benchmark::RegisterBenchmark((base + (v == 0 ? "reference" : "production")).c_str(),
                                     [T, L, f, n, K](benchmark::State& s) {
                                         for (auto _ : s) {
                                             double best;
                                             std::int32_t r, c;
                                             f(T->data(), n, n, L->data(), K, &best, &r, &c);
                                             benchmark::DoNotOptimize(best);
                                             benchmark::DoNotOptimize(r);
                                         }
                                     });
    }
}

using ValuesFn = void (*)(const double*, double*, std::int32_t, std::int32_t, std::int32_t);
using EntriesFn = void (*)(const double*, double*, double*, std::int32_t, std::int32_t, std::int32_t);

// Registers four rankings of one M-by-N matrix: by column or by row, each with and without
// positions. All of them share X, which the lambdas keep alive through their shared_ptr.
void registerRanking(std::int32_t M, std::int32_t N, std::int32_t k) {
    auto X = std::make_shared<std::vector<double>>(randomTable(M, N, 4));
    const std::string size = "/" + std::to_string(M) + "x" + std::to_string(N) + "k" + std::to_string(k) + "/";
    struct V {
        const char* name;
        ValuesFn ref, prod;
        bool byColumn;
    } values[] = {
        {"selectLowestByColumn", reference::selectLowestByColumn, linkseg::selectLowestByColumn, true},
        {"selectLowestByRow", reference::selectLowestByRow, linkseg::selectLowestByRow, false},
    };
    for (const V& c : values) {
        // The output has k values per line ranked. For 100000 by 20 with k = 5, ranking by column
        // needs 5 * 20 = 100 values and ranking by row 5 * 100000 = 500000.
        const std::size_t out = static_cast<std::size_t>(k) * (c.byColumn ? N : M);
        for (int v = 0; v < 2; ++v) {
            ValuesFn f = v == 0 ? c.ref : c.prod;
            benchmark::RegisterBenchmark((c.name + size + (v == 0 ? "reference" : "production")).c_str(),
                                         [X, f, M, N, k, out](benchmark::State& s) {
                                             // Allocated once per run outside the loop, so each
                                             // iteration overwrites the same buffer and allocation
                                             // is not timed.
                                             std::vector<double> Y(out);
                                             for (auto _ : s) {
                                                 f(X->data(), Y.data(), k, M, N);
                                                 benchmark::DoNotOptimize(Y.data());
                                             }
                                         });
        }
    }
    // A second case type is needed because these kernels take one more output array, which gives
    // them a different function type.
    struct E {
        const char* name;
        EntriesFn ref, prod;
        bool byColumn;
    } entries[] = {
        {"selectLowestByColumnWithPositions", reference::selectLowestByColumnWithPositions,
         linkseg::selectLowestByColumnWithPositions, true},
        {"selectLowestByRowWithPositions", reference::selectLowestByRowWithPositions,
         linkseg::selectLowestByRowWithPositions, false},
    };
    for (const E& c : entries) {
        const std::size_t out = static_cast<std::size_t>(k) * (c.byColumn ? N : M);
        for (int v = 0; v < 2; ++v) {
            EntriesFn f = v == 0 ? c.ref : c.prod;
            benchmark::RegisterBenchmark((c.name + size + (v == 0 ? "reference" : "production")).c_str(),
                                         [X, f, M, N, k, out](benchmark::State& s) {
                                             // P receives positions and has the same length as Y,
                                             // one for each value returned.
                                             std::vector<double> Y(out), P(out);
                                             for (auto _ : s) {
                                                 f(X->data(), Y.data(), P.data(), k, M, N);
                                                 benchmark::DoNotOptimize(Y.data());
                                             }
                                         });
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A table in cache, and one of 2000 clusters (32 MB) that is not.
    registerLeast("findLeastUpper", reference::findLeastUpper, linkseg::findLeastUpper, 500, true, false);
    // The copy is registered only for the 2000 case, where memory speed sets the limit. The 500
    // case holds 500 * 500 * 8 bytes, or 2 MB.
    registerLeast("findLeastUpper", reference::findLeastUpper, linkseg::findLeastUpper, 2000, true, true);
    registerLeast("findLeastInBlock", reference::findLeastInBlock, linkseg::findLeastInBlock, 500, false, false);
    registerLeast("findLeastInBlock", reference::findLeastInBlock, linkseg::findLeastInBlock, 2000, false, true);
    // The three cases look up 500 * 20 = 10000, 2000 * 20 = 40000 and 2000 * 200 = 400000
    // candidates, so they vary the table size and the list length separately.
    registerNear(500, 20);
    registerNear(2000, 20);
    registerNear(2000, 200);
    // Ten nearest of each of 2000 points, and five lowest of 20 scores per row of a tall matrix.
    registerRanking(2000, 2000, 10);
    // With 100000 rows of 20 entries, the by-row kernels handle many short lines and the by-column
    // kernels few long ones.
    registerRanking(100000, 20, 5);
    // Reads the command line after registration; the filter is applied to the registered names
    // when the benchmarks are run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
