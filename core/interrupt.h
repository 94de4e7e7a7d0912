// core/interrupt.h -- noticing the user's interrupt (Ctrl-C) while a kernel runs.
// SPDX-License-Identifier: BSD-3-Clause
//
// Host-neutral: no host header. Kernels call pollInterrupt() between blocks of
// their work (each block well under 50 ms); when the host has an interrupt
// pending it throws Interrupted, which unwinds the kernel (kernels hold no
// resources of their own) up to the gateway frame, which ends the call with
// linkseg:<module>:interrupted and frees what the call created.
//
// Neither host documents a call for this in its module interface, so the module
// looks up, once, at run time, what the loaded host offers, and stays loadable
// where a host offers nothing (then no call is ever interrupted):
//   MATLAB       utIsInterruptPending() (and utSetInterruptPending(false), which
//                clears it: the call ends with its own error instead);
//   Octave       the flag octave_signal_caught that its signal handler sets for
//                every signal it catches, and octave_handle_signal(), which acts
//                on the pending signals as the interpreter would and throws its
//                interrupt exception for Ctrl-C (its header quit.h declares both).
// The standalone host defines utIsInterruptPending, so tests inject an interrupt.
#ifndef LINKSEG_CORE_INTERRUPT_H
#define LINKSEG_CORE_INTERRUPT_H

#include "core/progress.h"

#include <atomic>
#include <csignal>
#include <cstddef>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace linkseg {

// What pollInterrupt throws; runGateway turns it into the module's error.
struct Interrupted {};

namespace interrupt_detail {

struct HostHooks {
    bool (*isPending)() = nullptr;  // MATLAB's
    void (*setPending)(bool) = nullptr;
    volatile std::sig_atomic_t* signalCaught = nullptr;  // Octave's
    std::sig_atomic_t* interruptState = nullptr;
    void (*handleSignal)() = nullptr;
};

inline HostHooks lookUpHooks() {
    HostHooks h;
#if !defined(_WIN32)
    h.isPending = reinterpret_cast<bool (*)()>(dlsym(RTLD_DEFAULT, "utIsInterruptPending"));
    h.setPending = reinterpret_cast<void (*)(bool)>(dlsym(RTLD_DEFAULT, "utSetInterruptPending"));
    if (!h.isPending) {
        h.signalCaught = static_cast<volatile std::sig_atomic_t*>(dlsym(RTLD_DEFAULT, "octave_signal_caught"));
        h.interruptState = static_cast<std::sig_atomic_t*>(dlsym(RTLD_DEFAULT, "octave_interrupt_state"));
        h.handleSignal = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "octave_handle_signal"));
        if (!h.signalCaught || !h.interruptState || !h.handleSignal) h = HostHooks();
    }
#endif
    return h;
}

inline const HostHooks& hooks() {
    static const HostHooks h = lookUpHooks();
    return h;
}

// On a worker thread of core/threads.h: the stop flag of the call it works for
// (null on the calling thread). Workers never ask the host.
inline const std::atomic<bool>*& workerStop() {
    static thread_local const std::atomic<bool>* stop = nullptr;
    return stop;
}

// Marks the current thread as a worker of a call for its lifetime.
class WorkerScope {
public:
    explicit WorkerScope(const std::atomic<bool>* stop) { workerStop() = stop; }
    ~WorkerScope() { workerStop() = nullptr; }
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;
};

}  // namespace interrupt_detail

// Whether the user has interrupted the call; a pending interrupt is taken (the
// host will not act on it again).
inline bool interruptPending() {
    const interrupt_detail::HostHooks& h = interrupt_detail::hooks();
    if (h.isPending) {
        if (!h.isPending()) return false;
        if (h.setPending) h.setPending(false);
        return true;
    }
    if (h.signalCaught && *h.signalCaught) {
        // As the interpreter does between statements: clear the flag, then let
        // Octave act on what it caught. Ctrl-C comes back as its exception.
        *h.signalCaught = 0;
        try {
            h.handleSignal();
        } catch (...) {
            return true;
        }
        return *h.interruptState > 0;
    }
    return false;
}

// Between two blocks of a kernel's work. On a worker thread (core/threads.h) it
// only looks whether the call is stopping (the calling thread, which polls the
// host, saw an interrupt, or another part failed) and then ends the part. On the
// calling thread it also prints the call's progress when a report is due (see
// core/progress.h; nothing unless the call was asked to report).
inline void pollInterrupt() {
    if (const std::atomic<bool>* stop = interrupt_detail::workerStop()) {
        if (stop->load(std::memory_order_relaxed)) throw Interrupted{};
        return;
    }
    if (interruptPending()) throw Interrupted{};
    progress::poll();
}

// For loops whose steps differ in size (a column of any length, a pixel with any
// number of partners): polls at the first step (unless told not to: a kernel
// called once per pair of a table, whose caller polls) and then once the steps
// counted with add() reach `every` elements of work, so that small steps do not
// each pay for a poll and a large step is followed by one. 2^18 elements take
// well under a millisecond.
class PollEvery {
public:
    static constexpr std::size_t kWork = std::size_t{1} << 18;
    explicit PollEvery(std::size_t every = kWork, bool atFirst = true) : every_(every), left_(atFirst ? 0 : every) {}
    void add(std::size_t work) {
        if (work < left_) {
            left_ -= work;
            return;
        }
        left_ = every_;
        pollInterrupt();
    }

private:
    std::size_t every_, left_;
};

}  // namespace linkseg

#endif
