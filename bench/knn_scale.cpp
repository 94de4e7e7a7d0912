// knn_scale.cpp -- linkseg_knn's kernel on 1 ... N threads beside a kd-tree
// peer (nanoflann, timed here through its public interface only; its queries
// shared among N threads, as a user would) for `make bench` (scripts/run-bench).
// SPDX-License-Identifier: BSD-3-Clause
//
//   knn_scale linkseg <case> <threads>     seconds of the exact search (k = 10)
//   knn_scale nanoflann <case> <threads>   seconds of nanoflann's build and queries
//   knn_scale write <case> <file>          the points, row after row, as doubles
//                                          (for the scikit-learn peer)
//   knn_scale cases                        the case names
//
// A case is <n>x<d>_<mixture|uniform>: a mixture of 10 Gaussian clusters
// (centres 4*N(0,1), unit spread) or uniform points in [0, 16]^d, the same
// points on every run. Each timing is one run in its own process, the best of
// `reps` runs for the short cases.
#include "search/knn.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<nanoflann.hpp>)
// A peer's header: its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <nanoflann.hpp>
#pragma GCC diagnostic pop
#define LINKSEG_HAVE_NANOFLANN 1
#else
#define LINKSEG_HAVE_NANOFLANN 0
#endif

namespace {

constexpr int kNeighbours = 10;

const char* const kCases[] = {"100000x3_mixture", "100000x10_mixture", "100000x10_uniform", "1000000x10_mixture",
                              "100000x64_uniform"};

struct Points {
    int n = 0, d = 0;
    std::vector<double> colMajor;  // as linkseg_knn takes them
};

bool parseCase(const std::string& name, int& n, int& d, bool& uniform) {
    char kind[32] = {0};
    if (std::sscanf(name.c_str(), "%dx%d_%31s", &n, &d, kind) != 3) return false;
    uniform = std::strcmp(kind, "uniform") == 0;
    return n > kNeighbours && d > 0 && (uniform || std::strcmp(kind, "mixture") == 0);
}

Points makePoints(const std::string& name) {
    Points p;
    bool uniform = false;
    if (!parseCase(name, p.n, p.d, uniform)) {
        std::fprintf(stderr, "knn_scale: unknown case %s\n", name.c_str());
        std::exit(2);
    }
    std::mt19937_64 g(12345);
    std::normal_distribution<double> N;
    std::uniform_real_distribution<double> U(0.0, 16.0);
    std::vector<double> centres(10 * static_cast<std::size_t>(p.d));
    for (double& c : centres) c = 4 * N(g);
    p.colMajor.resize(static_cast<std::size_t>(p.n) * p.d);
    for (int i = 0; i < p.n; ++i) {
        const int c = static_cast<int>(g() % 10);
        for (int t = 0; t < p.d; ++t)
            p.colMajor[i + static_cast<std::size_t>(t) * p.n] = uniform ? U(g) : centres[c * p.d + t] + N(g);
    }
    return p;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double timeLinkseg(const Points& p, int threads) {
    std::vector<double> D(static_cast<std::size_t>(p.n) * kNeighbours), I(D.size());
    std::vector<unsigned char> scratch(linkseg::knnScratchBytes(p.n, p.d, kNeighbours, linkseg::KnnMethod::Auto));
    const auto a = std::chrono::steady_clock::now();
    linkseg::findNearestNeighbours(p.colMajor.data(), p.n, p.d, kNeighbours, linkseg::KnnMethod::Auto, D.data(),
                                   I.data(), scratch.data(), threads, linkseg::KnnDistances::Euclidean);
    return seconds(a, std::chrono::steady_clock::now());
}

#if LINKSEG_HAVE_NANOFLANN
struct Cloud {
    std::vector<double> rows;  // row-major
    std::size_t n, d;
    std::size_t kdtree_get_point_count() const { return n; }
    double kdtree_get_pt(std::size_t i, std::size_t t) const { return rows[i * d + t]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};
using FlannTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, -1, std::size_t>;

// The build (counted once, whether the constructor or buildIndex() builds) and
// k + 1 neighbours of every point (itself among them), queries shared among
// `threads` threads in blocks.
double timeNanoflann(const Points& p, int threads) {
    Cloud cloud{std::vector<double>(p.colMajor.size()), static_cast<std::size_t>(p.n), static_cast<std::size_t>(p.d)};
    for (int i = 0; i < p.n; ++i)
        for (int t = 0; t < p.d; ++t)
            cloud.rows[static_cast<std::size_t>(i) * p.d + t] = p.colMajor[i + static_cast<std::size_t>(t) * p.n];
    const auto a = std::chrono::steady_clock::now();
    FlannTree tree(p.d, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    const auto b = std::chrono::steady_clock::now();
    tree.buildIndex();
    const auto c = std::chrono::steady_clock::now();
    std::vector<std::size_t> idx(static_cast<std::size_t>(p.n) * (kNeighbours + 1));
    std::vector<double> dist(idx.size());
    std::vector<std::thread> team;
    const int blocks = 64 * threads;
    std::atomic<int> taken{0};
    auto work = [&] {
        for (;;) {
            const int blk = taken.fetch_add(1);
            if (blk >= blocks) return;
            const int i0 = static_cast<int>(static_cast<long long>(blk) * p.n / blocks);
            const int i1 = static_cast<int>(static_cast<long long>(blk + 1) * p.n / blocks);
            for (int i = i0; i < i1; ++i) {
                nanoflann::KNNResultSet<double, std::size_t> result(kNeighbours + 1);
                result.init(&idx[static_cast<std::size_t>(i) * (kNeighbours + 1)],
                            &dist[static_cast<std::size_t>(i) * (kNeighbours + 1)]);
                tree.findNeighbors(result, &cloud.rows[static_cast<std::size_t>(i) * p.d], nanoflann::SearchParams());
            }
        }
    };
    for (int w = 1; w < threads; ++w) team.emplace_back(work);
    work();
    for (std::thread& t : team) t.join();
    const auto e = std::chrono::steady_clock::now();
    return std::max(seconds(a, b), seconds(b, c)) + seconds(c, e);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "cases") {
        for (const char* c : kCases) std::printf("%s\n", c);
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: knn_scale linkseg|nanoflann <case> <threads> | write <case> <file> | cases\n");
        return 2;
    }
    const Points p = makePoints(argv[2]);
    if (what == "write") {
        std::FILE* f = std::fopen(argv[3], "wb");
        if (!f) return 1;
        std::vector<double> row(static_cast<std::size_t>(p.d));
        for (int i = 0; i < p.n; ++i) {
            for (int t = 0; t < p.d; ++t) row[t] = p.colMajor[i + static_cast<std::size_t>(t) * p.n];
            std::fwrite(row.data(), sizeof(double), row.size(), f);
        }
        return std::fclose(f) == 0 ? 0 : 1;
    }
    const int threads = std::max(1, std::atoi(argv[3]));
    // Short cases: the best of three runs (the machine is shared).
    const int reps = static_cast<double>(p.n) * p.d <= 2e6 ? 3 : 1;
    double best = 1e300;
    for (int r = 0; r < reps; ++r) {
        double t = -1;
        if (what == "linkseg") t = timeLinkseg(p, threads);
#if LINKSEG_HAVE_NANOFLANN
        else if (what == "nanoflann") t = timeNanoflann(p, threads);
#endif
        else {
            std::fprintf(stderr, "knn_scale: %s is not available\n", what.c_str());
            return 3;
        }
        best = std::min(best, t);
    }
    std::printf("%.4f\n", best);
    return 0;
}
