// SPDX-License-Identifier: BSD-3-Clause
// bench_sparse.cpp -- the sparse kernels against their literal references and
// against a plain copy of the bytes each one reads and writes (they are memory
// bound: the copy is the practical limit).
//
// Inputs are beyond the last-level cache: a 3000-by-3000 affinity-like matrix for
// the threshold conversion, and the pixel graph of a 256-by-256 image with a
// 7-by-7 neighbourhood (65536 vertices, about 3.1 million entries) for the scaling
// and the symmetric product.
#include "sparse/reference.h"
#include "sparse/sparseops.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace linkseg;

namespace {

// Owns a full matrix with both parts always filled. The view borrows the vectors' memory, so the
// object must outlive every view, and a null imaginary pointer presents the same data as real.
struct Full {
    std::int32_t m, n;
    std::vector<double> re, im;
    FullMatrix view(bool complex) const { return FullMatrix{re.data(), complex ? im.data() : nullptr, m, n}; }
};

// Owns a matrix in compressed columns: the entries of column j sit at positions jc[j] up to but
// not including jc[j + 1] of ir, re and im. As with Full, views borrow the memory and pass a null
// im for the real case.
struct Sparse {
    std::int32_t m = 0, n = 0;
    std::vector<double> re, im;
    std::vector<std::size_t> ir, jc;
    SparseMatrix view(bool complex) const {
        return SparseMatrix{re.data(), complex ? im.data() : nullptr, ir.data(), jc.data(), m, n,
                            static_cast<std::int32_t>(re.size())};
    }
};

struct Out {
    std::vector<double> pr, pi;
    std::vector<std::size_t> ir, jc;
    // Needs room for every entry that will be written, plus n + 1 column starts, the last of which
    // marks the end of the final column.
    Out(std::size_t capacity, std::int32_t n) : pr(capacity), pi(capacity), ir(capacity), jc(static_cast<std::size_t>(n) + 1) {}
    SparseOutput view(bool complex) { return SparseOutput{pr.data(), complex ? pi.data() : nullptr, ir.data(), jc.data()}; }
};

Full affinity(std::int32_t m, std::int32_t n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Full f{m, n, std::vector<double>(static_cast<std::size_t>(m) * n), std::vector<double>(static_cast<std::size_t>(m) * n)};
    // Real magnitudes are thus uniform on [0, 1), so 0.9 is exceeded by about 10% of them. For
    // complex entries, a magnitude above 1 means lying outside the unit disc in a square of area
    // 4: 1 - pi / 4, about 21%.
    for (double& v : f.re) v = u(rng);
    for (double& v : f.im) v = u(rng);
    return f;
}

// Pixel graph of an nr-by-nc image: every pixel linked to the others in the
// (2*radius+1)-square around it; lowerOnly keeps the diagonal and the entries below.
Sparse pixelGraph(std::int32_t nr, std::int32_t nc, std::int32_t radius, bool lowerOnly) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Sparse s;
    s.m = s.n = nr * nc;
    s.jc.push_back(0);
    for (std::int32_t j = 0; j < nc; ++j)
        for (std::int32_t i = 0; i < nr; ++i) {
            // Pixels are numbered down the columns of the image, and pixel p is also column p of
            // the matrix.
            const std::int32_t p = i + j * nr;
            // The window is clipped at the image border: at radius 3 an inner pixel has 49 entries
            // and a corner pixel 16. Walking jj outside and ii inside makes q rise, so the row
            // indices within each matrix column come out sorted.
            for (std::int32_t jj = std::max(0, j - radius); jj <= std::min(nc - 1, j + radius); ++jj)
                for (std::int32_t ii = std::max(0, i - radius); ii <= std::min(nr - 1, i + radius); ++ii) {
                    const std::int32_t q = ii + jj * nr;
                    // Skips before drawing random numbers, so the lower graph is not the lower
                    // part of the full one value for value; only the positions agree.
                    if (lowerOnly && q < p) continue;
                    s.ir.push_back(static_cast<std::size_t>(q));
                    // The diagonal is 1. The weights at (p, q) and (q, p) are separate draws, so
                    // the full graph is symmetric in pattern but not in value.
                    s.re.push_back(q == p ? 1.0 : u(rng));
                    s.im.push_back(u(rng) - 0.5);
                }
            // Closes column p. For 256 by 256 at radius 3 the full graph ends at 1780 * 1780 =
            // 3168400 entries, where 1780 = 256 * 7 - 12 counts the clipped neighbours along one
            // side.
            s.jc.push_back(s.ir.size());
        }
    return s;
}

// Copies buffers of the given sizes from sources into destinations.
struct CopyJob {
    std::vector<std::vector<char>> from, to;
    // Duplicates the bytes at once, so the caller's buffer may disappear after the call. The
    // destination is allocated here too, which leaves only the memcpy calls inside run.
    void add(const void* p, std::size_t bytes) {
        from.emplace_back(static_cast<const char*>(p), static_cast<const char*>(p) + bytes);
        to.emplace_back(bytes);
    }
    void run() {
        for (std::size_t k = 0; k < from.size(); ++k) std::memcpy(to[k].data(), from[k].data(), from[k].size());
        benchmark::ClobberMemory();
    }
};

// Wraps a parameterless body as a benchmark. The body is copied into the lambda, so whatever it
// captures by value or by shared_ptr lives as long as the registration.
void reg(const std::string& name, std::function<void()> body) {
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& st) {
        for (auto _ : st) {
            body();
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMicrosecond);
}

void registerKeep() {
    // Static because the views captured below hold raw pointers into these matrices, and the
    // benchmarks run after this function has returned.
    static const Full f = affinity(3000, 3000);
    static const Sparse g = pixelGraph(256, 256, 3, false);
    struct Case {
        const char* name;
        bool sparse, complex;
        double thres;
    };
    static const Case cases[] = {
        {"full_real_10pct", false, false, 0.9},
        {"full_complex_20pct", false, true, 1.0},
        {"full_real_50pct", false, false, 0.5},
        {"sparse_real_30pct", true, false, 0.7},
    };
    for (const Case& c : cases) {
        const FullMatrix fv = f.view(c.complex);
        const SparseMatrix sv = g.view(c.complex);
        // Counting has to come first: its result is the exact capacity of the output that fillKept
        // writes. The reference and production fills share that one buffer.
        const std::int32_t count = c.sparse ? countKept(sv, c.thres) : countKept(fv, c.thres);
        const std::int32_t n = c.sparse ? sv.n : fv.n;
        auto out = std::make_shared<Out>(static_cast<std::size_t>(count), n);
        const std::string base = c.name;
        const double t = c.thres;

        // The bytes read (values, and the structure of a sparse input) and written.
        auto copyIn = std::make_shared<CopyJob>(), copyAll = std::make_shared<CopyJob>();
        // Both jobs start with the values. copyIn stops there and is the limit for countKept;
        // copyAll also gets the sparse structure and the output bytes and is the limit for
        // fillKept.
        for (CopyJob* job : {copyIn.get(), copyAll.get()}) {
            if (c.sparse) {
                job->add(g.re.data(), g.re.size() * 8);
                if (c.complex) job->add(g.im.data(), g.im.size() * 8);
            } else {
                job->add(f.re.data(), f.re.size() * 8);
                if (c.complex) job->add(f.im.data(), f.im.size() * 8);
            }
        }
        if (c.sparse) {
            copyAll->add(g.ir.data(), g.ir.size() * 8);
            copyAll->add(g.jc.data(), g.jc.size() * 8);
        }
        // A kept entry takes 8 bytes of value and 8 of row index, or 24 with an imaginary part.
        // With 900000 real entries kept and n = 3000 this gives 14400000 + 24008 bytes.
        const std::size_t outBytes = static_cast<std::size_t>(count) * (c.complex ? 24 : 16) + (static_cast<std::size_t>(n) + 1) * 8;
        // Only the number of bytes matters here. The temporary vector lives until add returns, by
        // which time its contents have been duplicated.
        copyAll->add(std::vector<char>(outBytes).data(), outBytes);

        if (c.sparse) {
            reg("countKept/" + base + "/reference", [=] { benchmark::DoNotOptimize(reference::countKept(sv, t)); });
            reg("countKept/" + base + "/production", [=] { benchmark::DoNotOptimize(countKept(sv, t)); });
            reg("fillKept/" + base + "/reference", [=] { reference::fillKept(sv, t, out->view(c.complex)); });
            reg("fillKept/" + base + "/production", [=] { fillKept(sv, t, out->view(c.complex)); });
        } else {
            reg("countKept/" + base + "/reference", [=] { benchmark::DoNotOptimize(reference::countKept(fv, t)); });
            reg("countKept/" + base + "/production", [=] { benchmark::DoNotOptimize(countKept(fv, t)); });
            reg("fillKept/" + base + "/reference", [=] { reference::fillKept(fv, t, out->view(c.complex)); });
            reg("fillKept/" + base + "/production", [=] { fillKept(fv, t, out->view(c.complex)); });
        }
        reg("countKept/" + base + "/copy", [=] { copyIn->run(); });
        reg("fillKept/" + base + "/copy", [=] { copyAll->run(); });
    }
}

void registerScale() {
    static const Sparse g = pixelGraph(256, 256, 3, false);
    // Static for the same reason as the graph: rf and cf are raw pointers that are used only when
    // the benchmarks run.
    static std::vector<double> rowF, colF;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.1, 2.0);
    rowF.resize(static_cast<std::size_t>(g.m));
    colF.resize(static_cast<std::size_t>(g.n));
    for (double& v : rowF) v = u(rng);
    for (double& v : colF) v = u(rng);
    struct Case {
        const char* name;
        bool rows, cols, complex;
    };
    static const Case cases[] = {
        {"both_real", true, true, false},
        {"rows_real", true, false, false},
        {"columns_real", false, true, false},
        {"both_complex", true, true, true},
    };
    for (const Case& c : cases) {
        const SparseMatrix sv = g.view(c.complex);
        // One output slot per input entry, since scaling is given as many places as the graph has
        // entries.
        auto out = std::make_shared<Out>(g.re.size(), g.n);
        // A null pointer stands for the side that a case does not scale.
        const double* rf = c.rows ? rowF.data() : nullptr;
        const double* cf = c.cols ? colF.data() : nullptr;
        auto copy = std::make_shared<CopyJob>();
        copy->add(g.re.data(), g.re.size() * 8);
        if (c.complex) copy->add(g.im.data(), g.im.size() * 8);
        copy->add(g.ir.data(), g.ir.size() * 8);
        copy->add(g.jc.data(), g.jc.size() * 8);
        // A factor vector joins the copy only when the case passes it to the kernel, so the limit
        // matches what is read.
        if (rf) copy->add(rf, rowF.size() * 8);
        if (cf) copy->add(cf, colF.size() * 8);
        const std::string base = std::string("scaleRowsAndColumns/") + c.name;
        const bool cx = c.complex;
        reg(base + "/reference", [=] { reference::scaleRowsAndColumns(sv, rf, cf, out->view(cx)); });
        reg(base + "/production", [=] { scaleRowsAndColumns(sv, rf, cf, out->view(cx)); });
        reg(base + "/copy", [=] { copy->run(); });
    }
}

void registerProduct() {
    static const Sparse lower = pixelGraph(256, 256, 3, true);
    static const Sparse both = pixelGraph(256, 256, 3, false);
    static std::vector<double> x, y;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    x.resize(static_cast<std::size_t>(lower.n));
    // Both graphs have 65536 vertices, so one x and one y fit either case. Each run writes to the
    // same y.
    y.resize(x.size());
    for (double& v : x) v = u(rng);
    struct Case {
        const char* name;
        const Sparse* w;
    };
    // The lower graph has (3168400 + 65536) / 2 = 1616968 entries, a little over half of the full
    // one, so the pair shows what the entries above the diagonal cost.
    static const Case cases[] = {{"pixel_graph_lower", &lower}, {"pixel_graph_both", &both}};
    for (const Case& c : cases) {
        const Sparse* w = c.w;
        auto copy = std::make_shared<CopyJob>();
        copy->add(w->re.data(), w->re.size() * 8);
        copy->add(w->ir.data(), w->ir.size() * 8);
        copy->add(w->jc.data(), w->jc.size() * 8);
        copy->add(x.data(), x.size() * 8);
        const std::string base = std::string("multiplySymmetricLower/") + c.name;
        reg(base + "/reference", [=] {
            reference::multiplySymmetricLower(w->n, w->re.data(), w->ir.data(), w->jc.data(), x.data(), y.data());
        });
        reg(base + "/production", [=] {
            multiplySymmetricLower(w->n, w->re.data(), w->ir.data(), w->jc.data(), x.data(), y.data());
        });
        reg(base + "/copy", [=] { copy->run(); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The three registrations build their graphs, outputs and copy buffers immediately, and
    // registerKeep also counts the kept entries, so this work is done even when a filter then
    // selects few benchmarks.
    registerKeep();
    registerScale();
    registerProduct();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
