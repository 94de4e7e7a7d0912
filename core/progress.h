// core/progress.h -- how far a long call has got, reported while it runs.
// SPDX-License-Identifier: BSD-3-Clause
//
// Host-neutral, header only. A module that is asked to (its verbose option) sets
// up a Meter for the call (host/progress.h); without one, every function here is
// a look at a null pointer and nothing else.
//
// Kernels say how far they are: span(from, to, total) opens a stretch of the
// call's work, fractions from ... to of the whole, of `total` steps; at(done)
// (on the calling thread, in a loop of its own) or add(steps) (from any thread,
// in parts run by core/threads.h) says how many of its steps are done. Both sit
// at the poll points of core/interrupt.h, and the poll on the calling thread
// (pollInterrupt, which core/threads.h also runs while the workers work) looks
// at the clock: once the call has run `every` seconds (5), and at most every
// `every` seconds after that, it prints, on the calling thread, the line the
// toolbox's workflows print for their own long stages:
//     "  linkseg_knn: 42% (12.3 s, about 17 s left)"
// (the fraction done, the seconds so far and the seconds left at the pace so
// far; without the estimate while nothing is done). On a terminal the line is
// rewritten in place ("\r"), otherwise each report is a line of its own. A call
// that printed ends with its total time, "  linkseg_knn: 100% (T s)" (ending
// the line rewritten in place); a call shorter than `every` prints nothing.
// The fraction shown never goes back (a stage that runs again keeps it).
//
// Only counters are touched: results are the same bits with and without a meter.
//
// Test seam: the environment variable LINKSEG_TEST_PROGRESS_EVERY, a number of
// seconds of 0 or more read when a meter is set up, replaces the 5 seconds (0:
// a line at every poll), so that tests see the lines of a short call.
#ifndef LINKSEG_CORE_PROGRESS_H
#define LINKSEG_CORE_PROGRESS_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>

#if defined(__GNUC__) || defined(__clang__)
#define LINKSEG_PROGRESS_LOCAL __attribute__((visibility("hidden")))
#else
#define LINKSEG_PROGRESS_LOCAL
#endif

namespace linkseg {
namespace progress {

// The seconds between reports (and before the first one).
constexpr double kEvery = 5.0;

// The line of a report: "<label>: <percent>% (<seconds> s, about <left> s left)",
// without the estimate when final or while nothing is done.
inline std::string line(const std::string& label, double fraction, double seconds, bool final) {
    char text[160];
    const int percent = static_cast<int>(std::floor(100 * fraction));
    if (!final && fraction > 0)
        std::snprintf(text, sizeof text, ": %d%% (%.1f s, about %.0f s left)", percent, seconds,
                      seconds * (1 - fraction) / fraction);
    else
        std::snprintf(text, sizeof text, ": %d%% (%.1f s)", percent, seconds);
    return label + text;
}

// The seconds between reports: kEvery, or the test seam's value.
inline double everyFromEnvironment() {
    if (const char* v = std::getenv("LINKSEG_TEST_PROGRESS_EVERY")) {
        char* end = nullptr;
        const double s = std::strtod(v, &end);
        if (end != v && *end == '\0' && s >= 0) return s;
    }
    return kEvery;
}

// One call's progress. The span and the clock belong to the calling thread;
// add() may come from any thread.
class Meter {
public:
    using Print = void (*)(const char* text);

    Meter(std::string label, Print print, bool terminal, double every)
        : label_(std::move(label)), print_(print), terminal_(terminal), every_(every) {}
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

    // A new stretch of work (calling thread, while no part of the call runs on
    // another thread); one of no steps is done at once.
    void span(double from, double to, std::uint64_t total) {
        from_ = from;
        to_ = to;
        total_ = total;
        done_.store(0, std::memory_order_relaxed);
    }
    void add(std::uint64_t steps) { done_.fetch_add(steps, std::memory_order_relaxed); }
    void at(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }

    // The fraction of the whole call done, never less than one shown before.
    double fraction() {
        const std::uint64_t done = done_.load(std::memory_order_relaxed);
        const double part = total_ > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total_)) : 1.0;
        best_ = std::max(best_, std::min(1.0, std::max(0.0, from_ + (to_ - from_) * part)));
        return best_;
    }

    // At a poll of the calling thread, `seconds` into the call.
    void pollAt(double seconds) {
        if (seconds < every_ || seconds - last_ < every_) return;
        last_ = seconds;
        show(line(label_, fraction(), seconds, false), false);
    }
    // The call has ended: with its total time when it completed and something was
    // shown; an error ends a line rewritten in place, so that it starts a line.
    void endAt(double seconds, bool completed) {
        if (!shown_) return;
        if (completed) show(line(label_, fraction(), seconds, true), true);
        else if (terminal_) print_("\n");
    }
    bool shown() const { return shown_; }

private:
    void show(const std::string& text, bool final) {
        // On a terminal the spaces clear what a longer line left.
        const std::string out = terminal_ ? "\r" + text + (final ? "   \n" : "   ") : text + "\n";
        print_(out.c_str());
        shown_ = true;
    }

    std::string label_;
    Print print_;
    bool terminal_;
    double every_;
    double last_ = 0, best_ = 0;
    double from_ = 0, to_ = 0;
    std::uint64_t total_ = 0;
    std::atomic<std::uint64_t> done_{0};
    bool shown_ = false;
};

namespace detail {
// The meter of the call now running (null: none). Set by the calling thread
// before any worker starts and cleared after they have ended. Hidden: each
// module has its own.
LINKSEG_PROGRESS_LOCAL inline Meter*& current() {
    static Meter* meter = nullptr;
    return meter;
}
LINKSEG_PROGRESS_LOCAL inline std::chrono::steady_clock::time_point& started() {
    static std::chrono::steady_clock::time_point t;
    return t;
}
inline double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started()).count();
}
}  // namespace detail

// Kernel side (no-ops without a meter).
inline void span(double from, double to, std::uint64_t total) {
    if (Meter* m = detail::current()) m->span(from, to, total);
}
inline void add(std::uint64_t steps) {
    if (Meter* m = detail::current()) m->add(steps);
}
inline void at(std::uint64_t done) {
    if (Meter* m = detail::current()) m->at(done);
}

// The poll on the calling thread (core/interrupt.h): a report when one is due.
inline void poll() {
    if (Meter* m = detail::current()) m->pollAt(detail::seconds());
}

// Makes a meter the call's for the scope's lifetime, its clock starting now; at
// the end of the scope the meter ends its line (completed: no exception is
// leaving the scope).
class Scope {
public:
    explicit Scope(Meter* meter) : meter_(meter), exceptions_(std::uncaught_exceptions()) {
        if (!meter_) return;
        detail::started() = std::chrono::steady_clock::now();
        detail::current() = meter_;
    }
    ~Scope() {
        if (!meter_) return;
        detail::current() = nullptr;
        try {
            meter_->endAt(detail::seconds(), std::uncaught_exceptions() == exceptions_);
        } catch (...) {
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Meter* meter_;
    int exceptions_;
};

}  // namespace progress
}  // namespace linkseg

#endif
