// SPDX-License-Identifier: BSD-3-Clause
// cpu/dispatch.h -- how a kernel family picks its instruction-set variant at run
// time: one detection function, one set of level names, one test seam.
//
// Levels are cumulative: Plain (portable C++; SSE2 on x86-64), Avx2 (AVX2 and
// everything below it), Avx512 (AVX-512F as well). A variant is named after the
// level it needs (countValuesPlain, countValuesAvx2, productAvx512) and carries
// that level as a function attribute, LINKSEG_TARGET_AVX2 or LINKSEG_TARGET_AVX512,
// on every function that touches its vector types: no file is compiled with
// instruction-set flags, so every build of the sources, however plain its flags,
// carries every variant. A family's entry point asks cpu::level() on each call and
// runs the widest variant it has at or below that level; every variant gives the
// same bits as the plain one.
//
// Header only (the portable builds compile each subsystem's sources and no
// others). The one piece of state, the level forced by a test, has hidden
// visibility: each module and each test program has its own, never shared with
// another module loaded into the same host.
#ifndef LINKSEG_CPU_DISPATCH_H
#define LINKSEG_CPU_DISPATCH_H

// Variants exist where the compiler can build x86 code for a wider set per
// function and test the processor for it (GCC and Clang on x86-64 and 32-bit x86);
// elsewhere only the plain code is built and cpu::level() is always Plain.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define LINKSEG_CPU_VARIANTS 1
// FMA stays off in both: the variants multiply and add as separate steps, as the
// plain code does (contraction is off project-wide as well).
#define LINKSEG_TARGET_AVX2 __attribute__((target("avx2")))
#define LINKSEG_TARGET_AVX512 __attribute__((target("avx512f")))
#else
#define LINKSEG_CPU_VARIANTS 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define LINKSEG_CPU_LOCAL __attribute__((visibility("hidden")))
#else
#define LINKSEG_CPU_LOCAL
#endif

namespace linkseg {
namespace cpu {

enum class Level { Plain, Avx2, Avx512 };

inline const char* name(Level level) {
    switch (level) {
    case Level::Avx2: return "avx2";
    case Level::Avx512: return "avx512";
    default: return "plain";
    }
}

// The widest level this processor and its operating system run (the support
// tests include the operating system's saving of the wider registers).
inline Level detected() {
#if LINKSEG_CPU_VARIANTS
    __builtin_cpu_init();  // idempotent; needed when called before constructors ran
    if (!__builtin_cpu_supports("avx2")) return Level::Plain;
    return __builtin_cpu_supports("avx512f") ? Level::Avx512 : Level::Avx2;
#else
    return Level::Plain;
#endif
}

namespace detail {
// The level a test forced; Avx512 (the top) when none was, so detection rules.
LINKSEG_CPU_LOCAL inline Level& ceiling() {
    static Level forced = Level::Avx512;
    return forced;
}
}  // namespace detail

// The level kernels run at: the detected one, or a lower one forced by a test.
inline Level level() {
    const Level d = detected(), c = detail::ceiling();
    return c < d ? c : d;
}

// Whether this machine runs the given level.
inline bool runs(Level l) { return l <= detected(); }

// Test seam: kernels run at most at the given level from now on, until forced
// again or released. Returns false, changing nothing, for a level this machine
// does not run.
inline bool force(Level l) {
    if (!runs(l)) return false;
    detail::ceiling() = l;
    return true;
}

// Ends a forced level: kernels run at the detected level again.
inline void release() { detail::ceiling() = Level::Avx512; }

}  // namespace cpu
}  // namespace linkseg

#endif
