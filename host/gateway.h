// gateway.h -- what every gateway includes: the host's mex.h (Octave's, MATLAB's
// or our standalone host's, chosen by the include path of the build) and the
// small helpers gateways share: ending a call with a message, checked narrowing
// of host sizes, class checks before data are read, views of inputs, outputs
// created with a null check, and the output-slot rule.
//
// Kernels never include this file; their libraries are compiled without any
// host include path, so a host call in a kernel does not compile.
#ifndef LINKSEG_GATEWAY_H
#define LINKSEG_GATEWAY_H

#include "mex.h"

#include "host/convert.h"
#include "host/views.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace linkseg {

static_assert(sizeof(mwIndex) == sizeof(std::size_t), "host index words must be pointer-sized");

// A gateway's error and check helpers, named after its module so that every
// error carries the identifier linkseg:<module>:<reason>.
class Gateway {
public:
    explicit Gateway(const char* module) : module_(module) {}
    const char* module() const { return module_; }

    // Ends the call with the exact message; the text is never used as a format.
    [[noreturn]] void fail(const char* reason, const char* message) const;

    // Input count at least / exactly; message as given.
    void requireInputsAtLeast(int nrhs, int count, const char* message) const {
        if (nrhs < count) fail("wrongInputCount", message);
    }
    void requireInputs(int nrhs, int count, const char* message) const {
        if (nrhs != count) fail("wrongInputCount", message);
    }

    // A host size as a 32-bit signed count; 2^31 or more is refused, never wrapped.
    std::int32_t narrow(std::size_t size, const char* what) const;

    // Class checks, each before any data of the array are read.
    void requireDouble(const mxArray* a, const char* what) const;      // double, full or sparse
    void requireFullDouble(const mxArray* a, const char* what) const;  // double, not sparse
    void requireRealFullDouble(const mxArray* a, const char* what) const;
    void requireNonEmpty(const mxArray* a, const char* what) const;

    // A full double matrix's view, m and n narrowed to 32 bits.
    FullMatrix fullMatrix(const mxArray* a, const char* what) const;

    // The members of a double array as one-based vertex numbers, every one checked to
    // address a vertex 0 ... n-1 (NaN and +-Inf refused).
    MemberVector memberVector(const mxArray* a, std::int32_t n, const char* what) const;

    // First element of a non-empty full double array, for arguments whose data are
    // read as doubles.
    double firstDouble(const mxArray* a, const char* what) const;
    // A scalar argument read as the host's scalar read reads it: the first element
    // of any numeric, logical or char array, full or sparse, converted to double.
    // Arrays of other kinds (cells, structs) and empty arrays are refused.
    double scalar(const mxArray* a, const char* what) const;

    // More outputs than the module has are refused with the host's usual words.
    void requireOutputsAtMost(int nlhs, int count) const {
        if (nlhs > count) fail("tooManyOutputs", "Too many output arguments.");
    }
    // A product of two counts that must stay below 2^31 (table sizes, offsets).
    void requireProductFits(std::int64_t a, std::int64_t b, const char* message) const {
        if (a > 0 && b > 0 && a > 2147483647 / b) fail("tooLarge", message);
    }
    // A one-based number converted to a zero-based index within 0 ... limit-1.
    std::int32_t oneBasedIndex(const mxArray* a, std::int32_t limit, const char* what) const;

    // Output creation; a null from the host (or a std::bad_alloc it throws) ends
    // the call with a clear message, or the one given.
    mxArray* newDouble(std::size_t m, std::size_t n) const;
    mxArray* newSparse(std::size_t m, std::size_t n, std::size_t nzmax, bool complex,
                       const char* message = nullptr) const;
    mxArray* newUint32(std::size_t m, std::size_t n, const char* message = nullptr) const;
    mxArray* newLogical(std::size_t m, std::size_t n) const;

private:
    const char* module_;
};

// A cell array of clusters: element k is cluster k. Checked before any output is
// created: a cell with at most 2^31-1 elements and, for every cluster the gateway
// reads, double data whose every member addresses a vertex 0 ... n-1. A gateway
// that reads every cluster checks them all at once; one that reads a few passes
// checkAll = false and takes each through checkedCluster().
class ClusterList {
public:
    ClusterList(const Gateway& g, const mxArray* cell, std::int32_t n, const char* notCellMessage,
                bool checkAll = true);
    std::int32_t size() const { return nC_; }
    MemberVector cluster(std::int32_t k) const;                             // already checked
    MemberVector checkedCluster(const Gateway& g, std::int32_t k) const;    // checks k first

private:
    const mxArray* cell_;
    std::int32_t n_;
    std::int32_t nC_;
};

// Scratch memory from the host's allocator (mxCalloc, zero-filled), released when
// the gateway returns or its call ends with an error. A count that overflows or a
// null from the host ends the call with the message given.
template <class T>
class HostScratch {
public:
    HostScratch(const Gateway& g, std::size_t count,
                const char* message = "Out of memory: cannot allocate scratch memory")
        : p_(nullptr) {
        if (count == 0) return;
        if (count <= SIZE_MAX / sizeof(T)) {
            try {
                p_ = static_cast<T*>(mxCalloc(count, sizeof(T)));
            } catch (const std::bad_alloc&) {
                p_ = nullptr;
            }
        }
        if (!p_) g.fail("outOfMemory", message);
    }
    ~HostScratch() {
        if (p_) mxFree(p_);
    }
    HostScratch(const HostScratch&) = delete;
    HostScratch& operator=(const HostScratch&) = delete;
    T* get() const { return p_; }

private:
    T* p_;
};

// Runs a gateway body so that an allocation failure inside C++ code
// (std::bad_alloc) ends the call with a message rather than leaving the module
// as an exception, which some hosts do not survive.
template <class Body>
void runGuarded(const Gateway& g, Body body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        g.fail("outOfMemory", "Out of memory: cannot complete the call");
    }
}

// Octave keeps a small allocation it never frees when a complex input is asked
// for its column count or dimensions before its data; asking for the data first
// costs nothing. Every gateway calls this on entry, before any other read.
inline void touchComplexInputs(int nrhs, const mxArray* prhs[]) {
    for (int k = 0; k < nrhs; ++k)
        if (prhs[k] && mxIsComplex(prhs[k])) (void)mxGetData(prhs[k]);
}

// A gateway writes only the slots the host provides: 0 ... max(nlhs, 1) - 1.
inline bool wantsOutput(int nlhs, int k) { return k < (nlhs > 1 ? nlhs : 1); }

// The host's sparse index words as the views' pointer-sized words.
inline const std::size_t* indexWords(const mwIndex* p) { return reinterpret_cast<const std::size_t*>(p); }
inline std::size_t* indexWords(mwIndex* p) { return reinterpret_cast<std::size_t*>(p); }

}  // namespace linkseg

#endif
