// arena.h -- typed carve-outs over one block of caller scratch.
// SPDX-License-Identifier: BSD-3-Clause
//
// A kernel that takes its scratch from the caller lays it out once, in one
// function, as a run of takes: an Arena over null measures the block (used()
// after the takes is the byte count to ask for), an Arena over the caller's block
// hands out the same pieces at the same places. Each piece starts on a 64-byte
// boundary of the block (a cache line), so pieces never share a line. The arena
// only counts: it neither allocates nor checks the block's size, which the
// caller sized with the measuring run.
#ifndef LINKSEG_LINKAGE_ARENA_H
#define LINKSEG_LINKAGE_ARENA_H

#include <cstddef>

namespace linkseg {

class Arena {
public:
    static constexpr std::size_t kAlign = 64;

    // Over the caller's block, or over null to measure.
    explicit Arena(void* block) : base_(static_cast<unsigned char*>(block)) {}

    // The next piece of count Ts (null when measuring).
    template <class T>
    T* take(std::size_t count) {
        T* p = base_ ? reinterpret_cast<T*>(base_ + used_) : nullptr;
        used_ += roundUp(count * sizeof(T));
        return p;
    }

    // Bytes taken so far, each piece rounded up to kAlign.
    std::size_t used() const { return used_; }

    static std::size_t roundUp(std::size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

private:
    unsigned char* base_;
    std::size_t used_ = 0;
};

}  // namespace linkseg

#endif
