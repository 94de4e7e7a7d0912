// core/threads.h -- running a kernel's independent parts on several threads.
// SPDX-License-Identifier: BSD-3-Clause
//
// Host-neutral, header only. A kernel hands forEachPart() a count of parts and a
// function of one part; each part writes output elements no other part writes,
// and computes each of them in the order its kernel documents, so which thread
// runs a part, and when, never changes a bit of the result. There are no shared
// reductions.
//
// Threads live for one call: forEachPart() starts them, the calling thread works
// beside them, and all are joined before it returns (a module can be unloaded
// between calls without a thread of it still running). The calling thread is the
// only one that asks the host anything: it polls for the user's interrupt between
// its parts (and, once it has no part left, every few milliseconds while the
// others finish). Workers never call the host: pollInterrupt() on a worker only
// looks at the call's own stop flag (see core/interrupt.h), so kernel code that
// polls runs unchanged on either kind of thread. An interrupt, or an exception
// thrown by any part (std::bad_alloc, Interrupted), stops the parts not yet begun;
// the first such exception is rethrown on the calling thread once every thread
// has stopped.
//
// How many threads (threadCount()): the LINKSEG_THREADS environment variable when
// it holds a whole number >= 1 (read at every call; linkseg_threads(n) sets it),
// otherwise the processors this process may run on: its affinity mask (taskset,
// cpusets), bounded by the cgroup's CPU quota (cpu.max, containers), rounded up.
#ifndef LINKSEG_CORE_THREADS_H
#define LINKSEG_CORE_THREADS_H

#include "core/interrupt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define LINKSEG_THREADS_LOCAL __attribute__((visibility("hidden")))
#else
#define LINKSEG_THREADS_LOCAL
#endif

namespace linkseg {
namespace threads {

// The most threads a call starts, whatever is asked.
constexpr int kMost = 256;

// The processors this process may run on: the affinity mask, bounded by the
// cgroup (v2 cpu.max, then v1 cfs quota) quota; at least 1.
inline int available() {
    int count = 0;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
#endif
    if (count <= 0) {
        const unsigned h = std::thread::hardware_concurrency();
        count = h > 0 ? static_cast<int>(h) : 1;
    }
#if defined(__linux__)
    double quota = -1, period = -1;
    if (std::FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
        char word[32] = {0};
        if (std::fscanf(f, "%31s %lf", word, &period) == 2 && word[0] != 'm') quota = std::atof(word);
        std::fclose(f);
    } else if (std::FILE* q = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "r")) {
        if (std::fscanf(q, "%lf", &quota) != 1) quota = -1;
        std::fclose(q);
        if (std::FILE* p = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_period_us", "r")) {
            if (std::fscanf(p, "%lf", &period) != 1) period = -1;
            std::fclose(p);
        }
    }
    if (quota > 0 && period > 0) {
        const double share = quota / period;
        const int cap = share >= kMost ? kMost : std::max(1, static_cast<int>(share + 0.999999));
        count = std::min(count, cap);
    }
#endif
    return std::max(1, std::min(count, kMost));
}

// The threads a call may use: LINKSEG_THREADS when it is a whole number >= 1
// (at most kMost), else available().
inline int threadCount() {
    if (const char* v = std::getenv("LINKSEG_THREADS")) {
        // Digits only (no sign, no spaces), as linkseg_threads writes them.
        long n = 0;
        const char* c = v;
        for (; *c >= '0' && *c <= '9'; ++c) n = std::min<long>(n * 10 + (*c - '0'), kMost);
        if (c != v && *c == '\0' && n >= 1) return static_cast<int>(n);
    }
    return available();
}

namespace detail {
// Test seam: when set, worthStarting() always gives `most`, so that small problems
// run split too. Hidden: each module and test program has its own.
LINKSEG_THREADS_LOCAL inline bool& splitAlways() {
    static bool always = false;
    return always;
}
}  // namespace detail

// Test seam: split every call among all the threads it is given (true), or only
// the calls large enough to gain (false, the default).
inline void splitAlways(bool always) { detail::splitAlways() = always; }

// The threads worth starting for `work` units when one thread should have at
// least `perThread` of them (below that, starting a thread costs more than it
// saves): between 1 and `most`.
inline int worthStarting(double work, double perThread, int most) {
    if (most <= 1) return 1;
    if (detail::splitAlways()) return most;
    if (!(work >= 2 * perThread)) return 1;
    const double t = work / perThread;
    return t >= most ? most : std::max(1, static_cast<int>(t));
}

namespace detail {

struct Shared {
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable done;
    int running = 0;  // workers not yet finished
    std::exception_ptr error;

    void record(std::exception_ptr e) {
        std::lock_guard<std::mutex> lock(m);
        if (!error) error = e;
        stop.store(true);
    }
};

}  // namespace detail

// Runs part(p, worker) for every p in 0 ... parts-1, on at most `count` threads
// (the calling thread one of them); worker is 0 for the calling thread and
// 1 ... count-1 for the others, so a kernel can give each thread its own scratch.
// Parts are handed out in ascending order as threads become free. With count 1,
// or a single part, everything runs on the calling thread, in order, as a plain
// loop would.
template <class Part>
void forEachPart(std::int64_t parts, int count, Part part) {
    if (parts <= 0) return;
    count = static_cast<int>(std::min<std::int64_t>(std::max(count, 1), parts));
    if (count == 1) {
        for (std::int64_t p = 0; p < parts; ++p) part(p, 0);
        return;
    }
    detail::Shared shared;
    auto work = [&](int worker) {
        for (;;) {
            if (shared.stop.load(std::memory_order_relaxed)) return;
            const std::int64_t p = shared.next.fetch_add(1);
            if (p >= parts) return;
            part(p, worker);
        }
    };
    std::vector<std::thread> team;
    team.reserve(static_cast<std::size_t>(count - 1));
    try {
        for (int w = 1; w < count; ++w) {
            {
                std::lock_guard<std::mutex> lock(shared.m);
                ++shared.running;
            }
            team.emplace_back([&shared, &work, w] {
                interrupt_detail::WorkerScope scope(&shared.stop);
                try {
                    work(w);
                } catch (...) {
                    shared.record(std::current_exception());
                }
                std::lock_guard<std::mutex> lock(shared.m);
                --shared.running;
                shared.done.notify_all();
            });
        }
    } catch (...) {
        // A thread could not be started: those that were finish the work.
        std::lock_guard<std::mutex> lock(shared.m);
        --shared.running;
    }
    // The calling thread's share; it polls the host between its parts.
    try {
        for (;;) {
            if (shared.stop.load(std::memory_order_relaxed)) break;
            pollInterrupt();
            const std::int64_t p = shared.next.fetch_add(1);
            if (p >= parts) break;
            part(p, 0);
        }
        // Waiting for the others, still answering the user's interrupt.
        std::unique_lock<std::mutex> lock(shared.m);
        while (shared.running > 0) {
            if (shared.done.wait_for(lock, std::chrono::milliseconds(5)) == std::cv_status::timeout) {
                lock.unlock();
                pollInterrupt();
                lock.lock();
            }
        }
    } catch (...) {
        shared.record(std::current_exception());
    }
    for (std::thread& t : team) t.join();
    if (shared.error) std::rethrow_exception(shared.error);
}

// Parts in rounds: round r holds the parts ends[r-1] ... ends[r]-1 (ends ascending,
// ends[-1] read as 0), and no part of a round begins before every part of the
// rounds before it has ended, so parts of one round may write what parts of the
// next read. part(p, worker) receives the part's number across all rounds.
// Threads that reach a round early wait for it (the calling thread polling the
// host meanwhile, as forEachPart does).
template <class Part>
void forEachPartInRounds(const std::vector<std::int64_t>& ends, int count, Part part) {
    if (ends.empty() || ends.back() <= 0) return;
    const std::int64_t parts = ends.back();
    if (std::min<std::int64_t>(std::max(count, 1), parts) == 1) {
        for (std::int64_t p = 0; p < parts; ++p) part(p, 0);
        return;
    }
    std::atomic<std::int64_t> finished{0};
    // A part counts as ended however it ends (a part that throws must not hold
    // the next round's threads waiting: they go on and see the call stopping).
    struct Ended {
        std::atomic<std::int64_t>& finished;
        ~Ended() { finished.fetch_add(1, std::memory_order_acq_rel); }
    };
    // The round of part p: the first whose end lies beyond p.
    auto startOf = [&ends](std::int64_t p) {
        const auto r = std::upper_bound(ends.begin(), ends.end(), p);
        return r == ends.begin() ? std::int64_t{0} : *(r - 1);
    };
    forEachPart(parts, count, [&](std::int64_t p, int worker) {
        const Ended ended{finished};
        const std::int64_t start = startOf(p);
        // Parts are handed out in order, so every part before `start` has begun;
        // wait until they have all ended.
        unsigned spins = 0;
        while (finished.load(std::memory_order_acquire) < start) {
            if (++spins % 64 == 0) pollInterrupt();  // the host on the calling thread, the stop flag on a worker
            std::this_thread::yield();
        }
        part(p, worker);
    });
}

}  // namespace threads
}  // namespace linkseg

#endif
