// SPDX-License-Identifier: BSD-3-Clause
// refusing_heap.h -- a replacement of the global operator new for test programs:
// while a limit is set, every allocation of at least that many bytes fails with
// std::bad_alloc. Modules loaded into the program allocate through it too.
#ifndef LINKSEG_TESTS_REFUSING_HEAP_H
#define LINKSEG_TESTS_REFUSING_HEAP_H

#include <cstddef>

// 0 lifts the limit. With onlyWhileAModuleRuns the limit holds only while a
// module's mexFunction runs, so the host's own bookkeeping is never refused.
void refuseHeapFrom(std::size_t bytes, bool onlyWhileAModuleRuns = false);

#endif
