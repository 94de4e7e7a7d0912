// SPDX-License-Identifier: BSD-3-Clause
// Element-wise kernels against their literal loops, and the row and column
// operators against a plain copy of the bytes they read and write.
//   sumMaxProduct, sumMaxProductUpper   n = 256 and 1024, random data with ties
//   addRowCol, multiplyRowCol           2048-by-2048 (32 MiB in, 32 MiB out)
#include "elementwise/rowcol.h"
#include "elementwise/summax.h"
#include "elementwise/reference.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Integers from 0 to 999 are divided by 100, which leaves 1000 possible values from 0.00 to 9.99.
// With n = 256 the 65536 entries repeat each value about 65 times. The fixed seed gives the
// reference and the production run the same data.
std::vector<double> randomData(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> d(0, 999);
    std::vector<double> v(count);
    for (double& x : v) x = d(rng) / 100.0;  // values repeat: ties are common
    return v;
}

using SquareKernel = void (*)(const double*, const double*, double*, std::int32_t);
using RowColKernel = void (*)(const double*, const double*, const double*, double*, std::int32_t, std::int32_t);

void registerSquare(const std::string& kernel, std::int32_t n, SquareKernel reference, SquareKernel production) {
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    // Captures by value, because the benchmark runs after registerSquare has returned. The kernel
    // arrives as the extra argument given to RegisterBenchmark, so one body serves both variants.
    // The inputs are built ahead of the loop and stay out of the measured time.
    auto run = [n, nn](benchmark::State& st, SquareKernel f) {
        const auto A = randomData(nn, 1), B = randomData(nn, 2);
        std::vector<double> C(nn);
        for (auto _ : st) {
            f(A.data(), B.data(), C.data(), n);
            // Makes the address of C visible to the optimiser; together with the clobber below,
            // this keeps the kernel's stores from being dropped as unused.
            benchmark::DoNotOptimize(C.data());
            benchmark::ClobberMemory();
        }
    };
    const std::string base = kernel + "/n" + std::to_string(n) + "/";
    benchmark::RegisterBenchmark((base + "reference").c_str(), run, reference)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "production").c_str(), run, production)->Unit(benchmark::kMillisecond);
}

void registerRowCol(const std::string& kernel, std::int32_t m, std::int32_t n, RowColKernel reference,
                    RowColKernel production) {
    const std::size_t mn = static_cast<std::size_t>(m) * n;
    struct Data {
        std::vector<double> X, r, c, Y;
    };
    auto make = [=]() {
        // r has one entry per column (n) and c one per row (m). Y is zero-filled here, so its
        // pages are already touched when timing starts.
        Data d{randomData(mn, 3), randomData(n, 4), randomData(m, 5), std::vector<double>(mn)};
        return d;
    };
    auto run = [=](benchmark::State& st, RowColKernel f) {
        Data d = make();
        for (auto _ : st) {
            f(d.X.data(), d.r.data(), d.c.data(), d.Y.data(), m, n);
            benchmark::DoNotOptimize(d.Y.data());
            benchmark::ClobberMemory();
        }
        // Counts 8 bytes read from X and 8 written to Y per entry, leaving out r and c. For 2048
        // by 2048 that is 4194304 * 16 = 67108864 bytes per iteration.
        st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(mn) * 16);
    };
    const std::string base = kernel + "/" + std::to_string(m) + "x" + std::to_string(n) + "/";
    benchmark::RegisterBenchmark((base + "reference").c_str(), run, reference)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "production").c_str(), run, production)->Unit(benchmark::kMillisecond);
    // The practical limit: a plain copy of the bytes the kernel reads and writes.
    benchmark::RegisterBenchmark((base + "copy").c_str(), [=](benchmark::State& st) {
        Data d = make();
        for (auto _ : st) {
            std::memcpy(d.Y.data(), d.X.data(), mn * sizeof(double));
            benchmark::DoNotOptimize(d.Y.data());
            benchmark::ClobberMemory();
        }
        // Uses the kernels' formula, so the reported rates can be compared directly.
        st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(mn) * 16);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    for (std::int32_t n : {256, 1024}) {
        registerSquare("sumMaxProduct", n, reference::sumMaxProduct, linkseg::sumMaxProduct);
        registerSquare("sumMaxProductUpper", n, reference::sumMaxProductUpper, linkseg::sumMaxProductUpper);
    }
    registerRowCol("addRowCol", 2048, 2048, reference::addRowCol, linkseg::addRowCol);
    registerRowCol("multiplyRowCol", 2048, 2048, reference::multiplyRowCol, linkseg::multiplyRowCol);
    // Registration stores only names and functions. The matrices are allocated inside the run
    // bodies, so a case excluded by a filter flag costs no memory.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
