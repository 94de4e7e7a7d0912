// SPDX-License-Identifier: BSD-3-Clause
// cpu_levels.h -- the instruction-set levels this machine runs, for tests that
// check every variant of a kernel family against its literal loops.
#ifndef LINKSEG_TESTS_CPU_LEVELS_H
#define LINKSEG_TESTS_CPU_LEVELS_H

#include "cpu/dispatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace linkseg {

// Plain, and every wider level the processor runs, lowest first.
inline std::vector<cpu::Level> runnableLevels() {
    std::vector<cpu::Level> levels;
    for (cpu::Level l : {cpu::Level::Plain, cpu::Level::Avx2, cpu::Level::Avx512})
        if (cpu::runs(l)) levels.push_back(l);
    return levels;
}

// Runs f(level) with the kernels forced to each runnable level in turn (a
// failure names the level), then lets them run at the detected level again.
template <class F>
void atEveryLevel(F f) {
    for (cpu::Level l : runnableLevels()) {
        SCOPED_TRACE(cpu::name(l));
        if (!cpu::force(l)) {
            ADD_FAILURE() << "the kernels cannot be forced to " << cpu::name(l);
            continue;
        }
        f(l);
    }
    cpu::release();
}

}  // namespace linkseg

#endif
