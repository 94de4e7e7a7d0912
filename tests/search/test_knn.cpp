// linkseg_knn: the kernel against a literal brute force, bit for bit, for every
// method and instruction-set level on random, duplicated, collinear and clustered
// points; then the shipped gateway through the standalone host (outputs, exact
// messages and identifiers, failing creations).
// SPDX-License-Identifier: BSD-3-Clause
#include "mxhost.h"
#include "core/threads.h"
#include "search/knn.h"
#include "search/reference.h"
#include "support/cpu_levels.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

using namespace linkseg;
using namespace mxhost;
using namespace support;

namespace {

// Both matrices are n-by-k, column-major: entry i + q * n belongs to point i and its neighbour of
// rank q, nearest first. D2 holds squared distances and IDX the one-based indices of the points
// they were measured to.
struct Neighbours {
    std::vector<double> D2, IDX;
};

// The documented loops (reference.h).
Neighbours literalNeighbours(const std::vector<double>& X, int n, int d, int k) {
    Neighbours r{std::vector<double>(static_cast<std::size_t>(n) * k), std::vector<double>(static_cast<std::size_t>(n) * k)};
    reference::nearestNeighbours(X.data(), n, d, k, r.D2.data(), r.IDX.data());
    return r;
}

Neighbours kernelNeighbours(const std::vector<double>& X, int n, int d, int k, KnnMethod method, int threads = 1) {
    Neighbours r{std::vector<double>(static_cast<std::size_t>(n) * k, -1), std::vector<double>(static_cast<std::size_t>(n) * k, -1)};
    std::vector<unsigned char> scratch(knnScratchBytes(n, d, k, method) + 1);
    findNearestNeighbours(X.data(), n, d, k, method, r.D2.data(), r.IDX.data(), scratch.data(), threads);
    return r;
}

// Runs f(threads) for 1, 2, 3 and 8 threads, every call split among all of them
// however small (the break-even is set aside).
template <class F>
void atThreadCounts(F f) {
    threads::splitAlways(true);
    for (int t : {1, 2, 3, 8}) {
        SCOPED_TRACE("threads " + std::to_string(t));
        f(t);
    }
    threads::splitAlways(false);
}

// Point sets, column-major n-by-d.
std::vector<double> randomPoints(int n, int d, unsigned seed) {
    // The sequence a normal_distribution draws from a seed depends on the standard library, so the
    // points can differ between platforms. Tests built on them must compare two results for the
    // same X, not stored numbers.
    std::mt19937 g(seed);
    std::normal_distribution<double> N;
    std::vector<double> X(static_cast<std::size_t>(n) * d);
    for (double& v : X) v = N(g);
    return X;
}
std::vector<double> clusteredPoints(int n, int d, unsigned seed) {
    std::mt19937 g(seed);
    std::normal_distribution<double> N;
    // Five centres, stored one after another with d coordinates each (c * d + t), unlike X, which
    // is column-major. Centres spread with a deviation of 8 and points around them with 0.3, so
    // most neighbours come from a point's own cluster.
    std::vector<double> centres(5 * static_cast<std::size_t>(d));
    for (double& v : centres) v = 8 * N(g);
    std::vector<double> X(static_cast<std::size_t>(n) * d);
    for (int i = 0; i < n; ++i) {
        const int c = static_cast<int>(g() % 5);
        for (int t = 0; t < d; ++t) X[i + static_cast<std::size_t>(t) * n] = centres[c * d + t] + 0.3 * N(g);
    }
    return X;
}
// Few distinct points, each many times over, on a coarse grid (many equal distances).
std::vector<double> duplicatedPoints(int n, int d, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<double> X(static_cast<std::size_t>(n) * d);
    for (int i = 0; i < n; ++i) {
        // The coordinates depend only on which modulo 4, so the seven draws give at most four
        // distinct points. With d = 2, which = 1 gives (3, 0), and which = 5 gives (15 % 4, 20 %
        // 4) = (3, 0) again.
        const int which = static_cast<int>(g() % 7);
        for (int t = 0; t < d; ++t) X[i + static_cast<std::size_t>(t) * n] = (which * (t + 3)) % 4;
    }
    return X;
}
// On one line through the origin, at whole steps: ties between both sides.
std::vector<double> collinearPoints(int n, int d, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<double> X(static_cast<std::size_t>(n) * d);
    for (int i = 0; i < n; ++i) {
        // s takes one of 64 values from -16 to 15.5 in steps of 0.5. A set of more than 64 points
        // must therefore repeat positions, which adds zero distances to the ties between the two
        // sides.
        const double s = static_cast<double>(g() % 64) * 0.5 - 16;
        for (int t = 0; t < d; ++t) X[i + static_cast<std::size_t>(t) * n] = s * (t + 1) * 0.1;
    }
    return X;
}

}  // namespace

TEST(KnnKernel, EqualsTheLiteralBruteForceBitForBit) {
    struct Set {
        const char* name;
        std::vector<double> (*make)(int, int, unsigned);
    } sets[] = {{"random", randomPoints},
                {"clustered", clusteredPoints},
                {"duplicated", duplicatedPoints},
                {"collinear", collinearPoints}};
    // Shapes around the leaf sizes (64, 128, 256), the blocks of 16 points and the
    // groups of 4 queries, no coordinate up to many.
    struct Shape {
        int n, d, k;
    } shapes[] = {{2, 1, 1}, {17, 3, 16}, {300, 2, 5}, {700, 3, 10}, {1100, 1, 7}, {600, 10, 10}, {400, 40, 3},
                  {333, 64, 10}, {1500, 12, 3}, {300, 0, 4}};
    atEveryLevel([&](cpu::Level) {
        for (const Set& s : sets) {
            for (const Shape& sh : shapes) {
                SCOPED_TRACE(std::string(s.name) + " n " + std::to_string(sh.n) + " d " + std::to_string(sh.d) +
                             " k " + std::to_string(sh.k));
                const std::vector<double> X = s.make(sh.n, sh.d, 7u + static_cast<unsigned>(sh.n));
                const Neighbours want = literalNeighbours(X, sh.n, sh.d, sh.k);
                atThreadCounts([&](int threads) {
                    for (KnnMethod m : {KnnMethod::Auto, KnnMethod::Tree, KnnMethod::Brute}) {
                        const Neighbours got = kernelNeighbours(X, sh.n, sh.d, sh.k, m, threads);
                        EXPECT_TRUE(sameValues(got.D2, want.D2, NaNs::Strict)) << "method " << static_cast<int>(m);
                        EXPECT_TRUE(sameValues(got.IDX, want.IDX, NaNs::Strict)) << "method " << static_cast<int>(m);
                    }
                });
            }
        }
    });
}

TEST(KnnKernel, IdenticalPointsListTheLowestOtherIndices) {
    // All distances 0: every point's neighbours are the k lowest indices but its
    // own, and the tree does not need to look at every point to find them.
    const int n = 2000, d = 2, k = 4;
    const std::vector<double> X(static_cast<std::size_t>(n) * d, 3.5);
    for (KnnMethod m : {KnnMethod::Auto, KnnMethod::Tree, KnnMethod::Brute}) {
        const Neighbours got = kernelNeighbours(X, n, d, k, m);
        // Points 0 to 4 straddle the place where skipping oneself stops mattering. In one-based
        // indices, point 0 expects 2, 3, 4, 5 and point 3 expects 1, 2, 3, 5, while point 4 and
        // the last point both expect 1, 2, 3, 4.
        for (int i : {0, 1, 2, 3, 4, 1999}) {
            int q = 0;
            for (int j = 0; q < k; ++j) {
                if (j == i) continue;
                EXPECT_EQ(got.IDX[i + static_cast<std::size_t>(q) * n], j + 1.0) << "point " << i;
                // Comparing bits asks for +0 exactly; a -0 would pass an ordinary equality.
                EXPECT_EQ(bitsOf(got.D2[i + static_cast<std::size_t>(q) * n]), 0u);
                ++q;
            }
        }
    }
}

TEST(KnnKernel, ExtremeMagnitudesKeepTheirOrder) {
    // Tiny coordinates whose squares underflow to 0 tie by index; huge ones
    // overflow to Inf and still come in index order after every finite distance.
    std::vector<double> X = {1e-170, 2e-170, 4e-170, 0, 1e200, -1e200, 3e-170, 1.5e-170};
    // k = n - 1 lists all other points, so the infinite distances must appear as well. From point
    // 1 the differences to 2, 3, 4, 7 and 8 square to 0 and those to 5 and 6 to Inf, which gives
    // the order 2, 3, 4, 7, 8, 5, 6.
    const int n = 8, d = 1, k = 7;
    const Neighbours want = literalNeighbours(X, n, d, k);
    for (KnnMethod m : {KnnMethod::Tree, KnnMethod::Brute}) {
        const Neighbours got = kernelNeighbours(X, n, d, k, m);
        EXPECT_TRUE(sameValues(got.D2, want.D2, NaNs::Strict));
        EXPECT_TRUE(sameValues(got.IDX, want.IDX, NaNs::Strict));
    }
}

// ---------------- the gateway ----------------

TEST(LinksegKnn, ReturnsTheHelpExample) {
    Module m("linkseg_knn");
    auto X = fullDouble(4, 2, {0, 1, 0, 0, 0, 0, 2, 0});
    auto k = scalar(2);
    CallResult r = m.call(2, {X.get(), k.get()});
    ASSERT_TRUE(r.ok) << r.message;
    expectCleanCall(r);
    EXPECT_EQ(values(r.outputs[0].get()), (std::vector<double>{4, 1, 1, 1, 2, 4, 4, 2}));
    EXPECT_EQ(values(r.outputs[1].get()), (std::vector<double>{0, 1, 2, 0, 1, 1, 2, 1}));
    // k of another class; the indices alone.
    auto k8 = numeric(mxINT8_CLASS, {1, 1});
    static_cast<std::int8_t*>(mxGetData(k8.get()))[0] = 1;
    for (int nlhs : {0, 1}) {
        CallResult one = m.call(nlhs, {X.get(), k8.get()});
        ASSERT_TRUE(one.ok) << one.message;
        expectCleanCall(one);
        EXPECT_EQ(values(one.outputs[0].get()), (std::vector<double>{4, 1, 1, 1}));
    }
}

TEST(LinksegKnn, DistancesAreTheRootsOfTheSquaredSumsOrTheSumsThemselves) {
    // Sums that are no perfect squares: the root of each, correctly rounded, and
    // with 'squared' the sums the kernel gives, bit for bit.
    Module m("linkseg_knn");
    const int n = 300, d = 5, k = 6;
    const std::vector<double> pts = randomPoints(n, d, 11);
    const Neighbours want = literalNeighbours(pts, n, d, k);
    auto X = fullDouble(n, d, pts);
    auto kk = scalar(k);
    std::vector<double> roots(want.D2.size());
    for (std::size_t e = 0; e < roots.size(); ++e) roots[e] = std::sqrt(want.D2[e]);
    struct Case {
        std::vector<Array> options;
        const std::vector<double>* D;
    };
    std::vector<Case> cases;
    cases.push_back({{}, &roots});
    cases.push_back({{}, &roots});
    cases.back().options.push_back(string("Squared"));
    cases.back().options.push_back(scalar(0));
    cases.push_back({{}, &want.D2});
    cases.back().options.push_back(string("squared"));
    cases.back().options.push_back(logical(1, 1, {1}));
    cases.push_back({{}, &want.D2});  // a prefix, and options in any order
    cases.back().options.push_back(string("METRIC"));
    cases.back().options.push_back(string("Euclidean"));
    cases.back().options.push_back(string("sq"));
    cases.back().options.push_back(scalar(1));
    for (const Case& c : cases) {
        std::vector<const mxArray*> args = {X.get(), kk.get()};
        for (const Array& a : c.options) args.push_back(a.get());
        CallResult r = m.call(2, args);
        ASSERT_TRUE(r.ok) << r.message;
        expectCleanCall(r);
        EXPECT_TRUE(sameValues(values(r.outputs[0].get()), want.IDX, NaNs::Strict)) << args.size();
        EXPECT_TRUE(sameValues(values(r.outputs[1].get()), *c.D, NaNs::Strict)) << args.size();
    }
}

TEST(LinksegKnn, CosineSearchesTheRowsScaledToUnitLength) {
    // Rows of every magnitude, some parallel to each other: the search on the rows
    // scaled as documented (largest |x| first, then the root of the sum), and
    // rows that differ only in length are at distance 0.
    Module m("linkseg_knn");
    const int n = 200, d = 4, k = 5;
    std::vector<double> pts = randomPoints(n, d, 5);
    for (int i = 0; i < n; ++i)
        for (int t = 0; t < d; ++t) pts[i + static_cast<std::size_t>(t) * n] *= std::ldexp(1.0, (i % 9) * 120 - 480);
    for (int t = 0; t < d; ++t) pts[7 + static_cast<std::size_t>(t) * n] = std::ldexp(pts[3 + static_cast<std::size_t>(t) * n], 600);
    std::vector<double> unit(pts.size());
    for (int i = 0; i < n; ++i) {
        double big = 0, s = 0;
        for (int t = 0; t < d; ++t) big = std::max(big, std::fabs(pts[i + static_cast<std::size_t>(t) * n]));
        for (int t = 0; t < d; ++t) {
            const double y = pts[i + static_cast<std::size_t>(t) * n] / big;
            s = s + y * y;
        }
        for (int t = 0; t < d; ++t)
            unit[i + static_cast<std::size_t>(t) * n] = pts[i + static_cast<std::size_t>(t) * n] / big / std::sqrt(s);
    }
    const Neighbours want = literalNeighbours(unit, n, d, k);
    auto X = fullDouble(n, d, pts);
    auto kk = scalar(k), metric = string("metric"), cosine = string("Cosine"), squared = string("squared"),
         yes = scalar(1);
    CallResult r = m.call(2, {X.get(), kk.get(), metric.get(), cosine.get(), squared.get(), yes.get()});
    ASSERT_TRUE(r.ok) << r.message;
    expectCleanCall(r);
    EXPECT_TRUE(sameValues(values(r.outputs[0].get()), want.IDX, NaNs::Strict));
    EXPECT_TRUE(sameValues(values(r.outputs[1].get()), want.D2, NaNs::Strict));
    EXPECT_EQ(values(r.outputs[0].get())[7], 4.0);  // row 8 is row 4 times 2^600
    EXPECT_EQ(values(r.outputs[1].get())[7], 0.0);
}

TEST(LinksegKnn, RefusesWhatItCannotServe) {
    Module m("linkseg_knn");
    auto X = fullDouble(3, 2, {0, 1, 2, 0, 0, 0});
    auto one = scalar(1), three = scalar(3), half = scalar(1.5), zero = scalar(0), nan = scalar(kNaN);
    auto inf = scalar(kInf), empty = fullDouble(0, 0, {});
    auto withNaN = fullDouble(2, 2, {1, kNaN, 2, 3}), withInf = fullDouble(2, 2, {1, 2, -kInf, 3});
    auto single = numeric(mxSINGLE_CLASS, {3, 2}), cube = numeric(mxDOUBLE_CLASS, {2, 2, 2});
    auto sp = sparseDouble(3, 2, {0, 1, 1}, {0}, {1});
    auto z = fullDouble(3, 1, {1, 2, 3}, {0, 0, 1});
    auto text = string("k"), c = cell(0, 0, {});
    auto lone = fullDouble(1, 2, {1, 2});
    auto pair = rowVector({1, 2}), complexK = fullDouble(1, 1, {2}, {1});
    auto squared = string("squared"), metric = string("metric"), cosine = string("cosine"), bogus = string("bogus");
    auto two = scalar(2), city = string("cityblock"), textColumn = fullDouble(1, 1, {1});
    auto flags = logical(1, 2, {1, 1}), nameColumn = string("m");
    auto withZero = fullDouble(3, 2, {1, 0, 2, 1, 0, 2});
    const std::string badK2 = "k must be a whole number within 1 ... n-1 = 2";
    const std::string pairs = "options come as name, value pairs";
    const std::string unknown = "unknown option 'bogus'; the options are: squared, metric, verbose";
    const std::string count = "At least two inputs are needed: X and k, then any options";
    expectRefusals(m, {
        {2, {}, "wrongInputCount", count},
        {2, {X.get()}, "wrongInputCount", count},
        {3, {X.get(), one.get()}, "tooManyOutputs", "Too many output arguments."},
        {1, {single.get(), one.get()}, "badX", "X must be a full real double n-by-d matrix"},
        {1, {sp.get(), one.get()}, "badX", "X must be a full real double n-by-d matrix"},
        {1, {z.get(), one.get()}, "badX", "X must be a full real double n-by-d matrix"},
        {1, {cube.get(), one.get()}, "badX", "X must be a full real double n-by-d matrix"},
        {1, {text.get(), one.get()}, "badX", "X must be a full real double n-by-d matrix"},
        {1, {withNaN.get(), one.get()}, "notFinite", "X must hold finite values only (no NaN or Inf)"},
        {1, {withInf.get(), one.get()}, "notFinite", "X must hold finite values only (no NaN or Inf)"},
        {1, {X.get(), c.get()}, "notNumber", "k must be a number"},
        {1, {X.get(), empty.get()}, "empty", "k must not be empty"},
        {1, {X.get(), pair.get()}, "notScalar", "k must be a single number"},
        {1, {X.get(), complexK.get()}, "notReal", "k must be real"},
        {1, {X.get(), three.get()}, "badK", badK2},
        {1, {X.get(), half.get()}, "badK", badK2},
        {1, {X.get(), zero.get()}, "badK", badK2},
        {1, {X.get(), nan.get()}, "badK", badK2},
        {1, {X.get(), inf.get()}, "badK", badK2},
        {1, {lone.get(), one.get()}, "tooFewPoints", "X must have at least 2 rows (points)"},
        {1, {X.get(), three.get(), bogus.get()}, "badK", badK2},  // k before the options
        {1, {X.get(), one.get(), squared.get()}, "badOption", pairs},
        {1, {X.get(), one.get(), squared.get(), one.get(), metric.get()}, "badOption", pairs},
        {1, {X.get(), one.get(), one.get(), one.get()}, "badOption", pairs},
        {1, {X.get(), one.get(), bogus.get(), one.get()}, "unknownOption", unknown},
        {1, {X.get(), one.get(), squared.get(), two.get()}, "badOption", "squared must be true or false"},
        {1, {X.get(), one.get(), squared.get(), flags.get()}, "badOption", "squared must be true or false"},
        {1, {X.get(), one.get(), squared.get(), text.get()}, "badOption", "squared must be true or false"},
        {1, {X.get(), one.get(), metric.get(), city.get()}, "badOption", "metric must be 'euclidean' or 'cosine'"},
        {1, {X.get(), one.get(), metric.get(), textColumn.get()}, "badOption", "metric must be 'euclidean' or 'cosine'"},
        {1, {withZero.get(), one.get(), metric.get(), cosine.get()}, "zeroRow",
         "with metric 'cosine' every row of X needs a direction: row 2 is all zeros"},
    });
    (void)nameColumn;
}

TEST(LinksegKnn, FailedCreationsEndTheCallCleanly) {
    Module m("linkseg_knn");
    auto X = fullDouble(4, 2, {0, 1, 0, 0, 0, 0, 2, 0});
    auto k = scalar(2);
    // The second round fails after the first output already exists, so a count of 0 left-over
    // arrays shows that the finished one was given back too.
    for (long a = 1; a <= 2; ++a) {
        Faults f;
        f.failArrayCreation = a;
        CallResult r = m.call(2, {X.get(), k.get()}, f);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.id, "linkseg:linkseg_knn:outOfMemory");
        EXPECT_EQ(r.message, "Out of memory: cannot create the output matrix");
        EXPECT_EQ(r.arraysLeftOver, 0u);
    }
    Faults f;
    // Here the output arrays can be created and the scratch allocation is what fails, hence the
    // different message.
    f.failCalloc = 1;
    CallResult r = m.call(2, {X.get(), k.get()}, f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Out of memory: cannot allocate scratch memory");
    EXPECT_EQ(r.arraysLeftOver, 0u);
}

TEST(LinksegKnn, AThreadedCallStopsAtTheUsersInterruptAndTheNextCallAnswers) {
    // Four threads on a search of several blocks of work: the calling thread's
    // poll sees the interrupt, every thread stops, and nothing is left behind.
    Module m("linkseg_knn");
    const int n = 6000, d = 24, k = 5;
    const std::vector<double> pts = randomPoints(n, d, 3);
    auto X = fullDouble(n, d, pts);
    auto kk = scalar(k);
    ASSERT_EQ(setenv("LINKSEG_THREADS", "1", 1), 0);
    CallResult one = m.call(2, {X.get(), kk.get()});
    ASSERT_TRUE(one.ok) << one.message;
    ASSERT_EQ(setenv("LINKSEG_THREADS", "4", 1), 0);
    CallResult four = m.call(2, {X.get(), kk.get()});
    ASSERT_TRUE(four.ok) << four.message;
    EXPECT_TRUE(sameValues(values(four.outputs[0].get()), values(one.outputs[0].get()), NaNs::Strict));
    EXPECT_TRUE(sameValues(values(four.outputs[1].get()), values(one.outputs[1].get()), NaNs::Strict));
    // (How often the calling thread polls depends on how the parts fell to the
    // threads; it polls before each part it takes, and there are hundreds.)
    ASSERT_GT(four.polls, 3);
    for (long at : {1L, 2L, 3L}) {
        Faults f;
        f.interruptAtPoll = at;
        CallResult r = m.call(2, {X.get(), kk.get()}, f);
        EXPECT_FALSE(r.ok) << "poll " << at;
        EXPECT_EQ(r.id, "linkseg:linkseg_knn:interrupted");
        EXPECT_EQ(r.message, "Interrupted: the call was stopped before it completed");
        EXPECT_EQ(r.arraysLeftOver, 0u);
        EXPECT_FALSE(r.escapedException);
    }
    CallResult again = m.call(2, {X.get(), kk.get()});
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_TRUE(sameValues(values(again.outputs[0].get()), values(one.outputs[0].get()), NaNs::Strict));
    ASSERT_EQ(unsetenv("LINKSEG_THREADS"), 0);
}

TEST(Threads, CountFollowsTheEnvironmentAndTheAffinityMask) {
    struct Case {
        const char* value;
        bool taken;
        int count;
    } cases[] = {{"3", true, 3}, {"1", true, 1}, {"100000", true, threads::kMost}, {"0", false, 0},
                 {"-2", false, 0}, {" 4", false, 0}, {"4x", false, 0}, {"", false, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(setenv("LINKSEG_THREADS", c.value, 1), 0);
        EXPECT_EQ(threads::threadCount(), c.taken ? c.count : threads::available()) << "'" << c.value << "'";
    }
    ASSERT_EQ(unsetenv("LINKSEG_THREADS"), 0);
    EXPECT_EQ(threads::threadCount(), threads::available());
#if defined(__linux__)
    // Held to two processors (as taskset -c would), the default is two at most.
    cpu_set_t all, two;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) >= 2) {
        CPU_ZERO(&two);
        int taken = 0;
        for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c)
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &two);
                ++taken;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
        EXPECT_LE(threads::available(), 2);
        EXPECT_GE(threads::available(), 1);
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
#endif
}

TEST(Threads, EveryPartRunsOnceAndTheFirstFailureComesBack) {
    // Parts that each write their own slot; one that throws ends the call with
    // its exception once every thread has stopped, from any thread count.
    for (int count : {1, 2, 3, 8}) {
        std::vector<int> hits(1000, 0);
        threads::forEachPart(1000, count, [&](std::int64_t p, int) { ++hits[static_cast<std::size_t>(p)]; });
        EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 1000) << count;
        bool thrown = false;
        try {
            threads::forEachPart(1000, count, [&](std::int64_t p, int) {
                if (p == 500) throw std::bad_alloc();
            });
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown) << count;
    }
}

TEST(Threads, NoPartOfARoundBeginsBeforeTheRoundsBeforeItHaveEnded) {
    // Each part records how many parts had ended when it began: never fewer than
    // all parts of the earlier rounds. A part that throws ends the call (the
    // others do not wait for it forever).
    const std::vector<std::int64_t> ends = {5, 9, 30, 31, 60};
    for (int count : {1, 2, 3, 8}) {
        std::atomic<std::int64_t> ended{0};
        std::vector<std::int64_t> seen(60, -1);
        threads::forEachPartInRounds(ends, count, [&](std::int64_t p, int) {
            seen[static_cast<std::size_t>(p)] = ended.load();
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (p % 3)));
            ended.fetch_add(1);
        });
        for (std::int64_t p = 0; p < 60; ++p) {
            const auto r = std::upper_bound(ends.begin(), ends.end(), p);
            const std::int64_t before = r == ends.begin() ? 0 : *(r - 1);
            EXPECT_GE(seen[static_cast<std::size_t>(p)], before) << "part " << p << ", " << count << " threads";
        }
        bool thrown = false;
        try {
            threads::forEachPartInRounds(ends, count, [&](std::int64_t p, int) {
                if (p == 6) throw std::bad_alloc();
            });
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown) << count;
    }
}
