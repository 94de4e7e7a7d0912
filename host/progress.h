// SPDX-License-Identifier: BSD-3-Clause
// progress.h -- the progress line of a long call, printed by the gateway frame.
//
//   const ProgressReport report(g, verbose);   // just before the kernel call
//
// With verbose set, the call's kernels report how far they are (core/progress.h)
// and the poll on the calling thread prints "  <module>: 42% (12.3 s, about 17 s
// left)" once the call has run 5 seconds and every 5 seconds after, with
// mexPrintf, flushed so that it shows while the call runs; the line is rewritten
// in place where Octave's output is a terminal, and a line of its own otherwise
// (MATLAB's command window takes no carriage return). A call that printed ends
// with "  <module>: 100% (T s)". Without verbose nothing is set up or printed.
#ifndef LINKSEG_HOST_PROGRESS_H
#define LINKSEG_HOST_PROGRESS_H

#include "host/gateway.h"

#include "core/progress.h"

#include <memory>
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace linkseg {

class ProgressReport {
public:
    ProgressReport(const Gateway& g, bool on)
        : meter_(on ? new progress::Meter(std::string("  ") + g.module(), &print, onTerminal(),
                                          progress::everyFromEnvironment())
                    : nullptr),
          scope_(meter_.get()) {}

private:
    // Octave (whose signal hooks the module found) flushes its output stream
    // with fflush(stdout); MATLAB's command window shows what was printed at drawnow.
    static bool inOctave() { return interrupt_detail::hooks().signalCaught != nullptr; }
    static bool onTerminal() {
#if !defined(_WIN32)
        return inOctave() && isatty(STDOUT_FILENO) == 1;
#else
        return false;
#endif
    }
    static void print(const char* text) {
        mexPrintf("%s", text);
        mexEvalString(inOctave() ? "fflush(stdout);" : "drawnow;");
    }

    std::unique_ptr<progress::Meter> meter_;
    progress::Scope scope_;
};

}  // namespace linkseg

#endif
