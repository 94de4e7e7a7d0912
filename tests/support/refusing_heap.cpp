// SPDX-License-Identifier: BSD-3-Clause
// refusing_heap.cpp -- see refusing_heap.h. Kept in its own file so that no
// caller sees (and inlines) these definitions.
#include "support/refusing_heap.h"

#include "mxhost.h"

#include <cstdlib>
#include <new>

namespace {
// Both are constant-initialized, because operator new may run before any constructor of a global
// object.
std::size_t g_limit = 0;
bool g_moduleOnly = false;
// The host is asked about a running module only when a limit is set and the request reaches it.
bool refuse(std::size_t n) { return g_limit && n >= g_limit && (!g_moduleOnly || mxhost::inModuleCall()); }
}  // namespace

void refuseHeapFrom(std::size_t bytes, bool onlyWhileAModuleRuns) {
    g_limit = bytes;
    g_moduleOnly = onlyWhileAModuleRuns;
}

void* operator new(std::size_t n) {
    if (refuse(n)) throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (refuse(n)) return nullptr;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// Each form of new gets its memory from malloc, so each form of delete can use free, which also
// accepts null.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
