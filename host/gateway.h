// SPDX-License-Identifier: BSD-3-Clause
// gateway.h -- what every gateway includes: the host's mex.h (Octave's, MATLAB's
// or our standalone host's, chosen by the include path of the build) and the one
// frame every gateway runs in:
//
//   void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
//       runGateway("module", nlhs, plhs, nrhs, prhs, [&](const Gateway& g, Outputs& out) {
//           checks, in the documented order     (g.fail ends the call)
//           views of the inputs                 (g.fullMatrix, g.scalar, ...)
//           outputs                             (Output y = g.newDouble(m, n))
//           scratch                             (HostScratch<T> s(g, count))
//           one kernel call
//           out.put(0, std::move(y));
//       });
//   }
//
// The frame reads complex inputs' data first (see touchComplexInputs), turns a
// C++ allocation failure into the module's message, owns every output until the
// body returns (an output of a call that ends early is freed), and hands the
// outputs to the host only in the slots it provides. Gateways never create,
// allocate or free anything themselves.
//
// Kernels never include this file, nor anything else of host/: what they share
// with the gateways (views, conversion rules, dispatch) lives in core/, and
// tests/structure/check_layers.sh holds the folders to that. Their libraries are
// compiled without any host include path, so a host call in a kernel does not
// compile either.
#ifndef LINKSEG_GATEWAY_H
#define LINKSEG_GATEWAY_H

#include "mex.h"

#include "core/convert.h"
#include "core/interrupt.h"
#include "core/views.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace linkseg {

static_assert(sizeof(mwIndex) == sizeof(std::size_t), "host index words must be pointer-sized");

// The host's sparse index words as the views' pointer-sized words.
inline const std::size_t* indexWords(const mwIndex* p) { return reinterpret_cast<const std::size_t*>(p); }
inline std::size_t* indexWords(mwIndex* p) { return reinterpret_cast<std::size_t*>(p); }

// An array the call has created and owns: freed when the call ends before the
// array is handed to the host, moved into its output slot when the call succeeds.
class Output {
public:
    Output() = default;
    explicit Output(mxArray* a) : a_(a) {}
    Output(Output&& o) noexcept : a_(o.a_) { o.a_ = nullptr; }
    Output& operator=(Output&& o) noexcept {
        if (this != &o) {
            reset();
            a_ = o.a_;
            o.a_ = nullptr;
        }
        return *this;
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { reset(); }

    mxArray* get() const { return a_; }
    double* pr() const { return mxGetPr(a_); }
    // The writable arrays of a sparse output (pi only when it was created complex).
    SparseOutput sparse() const {
        return SparseOutput{mxGetPr(a_), mxIsComplex(a_) ? mxGetPi(a_) : nullptr, indexWords(mxGetIr(a_)),
                            indexWords(mxGetJc(a_))};
    }
    template <class T>
    T* data() const { return static_cast<T*>(mxGetData(a_)); }
    mxArray* release() {
        mxArray* a = a_;
        a_ = nullptr;
        return a;
    }

private:
    void reset() {
        if (a_) mxDestroyArray(a_);
        a_ = nullptr;
    }
    mxArray* a_ = nullptr;
};

// The output slots of one call: slots 0 ... max(nlhs, 1) - 1 exist (slot 0 also
// when the caller asks for none, where the host's answer variable goes). An
// output put in a slot the host does not provide is freed at once.
class Outputs {
public:
    static constexpr int kMost = 3;  // the most outputs a module has
    explicit Outputs(int nlhs) : provided_(nlhs > 1 ? nlhs : 1) {}
    bool wanted(int k) const { return k < provided_; }
    void put(int k, Output o) {
        if (wanted(k) && k < kMost) slots_[k] = std::move(o);
    }
    // Hands every filled slot to the host; the call owns nothing afterwards.
    void deliver(mxArray* plhs[]) {
        for (int k = 0; k < kMost && k < provided_; ++k)
            if (slots_[k].get()) plhs[k] = slots_[k].release();
    }

private:
    Output slots_[kMost];
    int provided_;
};

// A cell array argument: the array and its element count.
struct CellArray {
    const mxArray* cell;
    std::int32_t count;
    // Element k, or null for an element never set (MATLAB's cell()).
    const mxArray* element(std::int32_t k) const { return mxGetCell(cell, static_cast<mwIndex>(k)); }
};

// A gateway's error and check helpers, named after its module so that every
// error carries the identifier linkseg:<module>:<reason>.
class Gateway {
public:
    explicit Gateway(const char* module) : module_(module) {}
    const char* module() const { return module_; }

    // Ends the call with the exact message; the text is never used as a format.
    [[noreturn]] void fail(const char* reason, const char* message) const;
    // Whether fail() has been called: the host's error is then on its way out.
    bool failing() const { return failing_; }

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
    void requireNonEmpty(const mxArray* a, const char* what) const;

    // graphW-like arguments: two dimensions, as many rows as columns; the message
    // as given (reason notSquare).
    void requireSquare(const mxArray* a, const char* message) const {
        if (mxGetNumberOfDimensions(a) != 2 || mxGetN(a) != mxGetM(a)) fail("notSquare", message);
    }

    // A full double matrix's view, m and n narrowed to 32 bits.
    FullMatrix fullMatrix(const mxArray* a, const char* what) const;
    // A sparse array's view as it is stored, m and n narrowed to 32 bits; the
    // caller has checked its class and checks what its kernels rely on (column
    // starts, row indices). nzmax is the capacity, read as 2^31-1 when larger:
    // a caller whose kernel reads every value slot narrows the capacity itself.
    SparseMatrix sparseMatrix(const mxArray* a, const char* what) const;
    // A cell array argument, its element count narrowed to 32 bits; anything but a
    // cell is refused with the message given (reason notCell).
    CellArray cellArray(const mxArray* a, const char* what, const char* notCellMessage) const;

    // A flag argument: a non-empty logical or numeric array whose first element,
    // non-zero, sets it. For a sparse array the first element is (1,1), stored or not.
    bool flag(const mxArray* a, const char* what) const;

    // First element of a non-empty full double array, for arguments whose data are
    // read as doubles.
    double firstDouble(const mxArray* a, const char* what) const;
    // Elements 1 and 2 of a non-empty full double array (element 1 twice when the
    // array is a single element), for size-like arguments [rows columns].
    void twoDoubles(const mxArray* a, const char* what, double out[2]) const;
    // A one-based number, already read as a double, as a zero-based index within
    // 0 ... count-1; NaN and out-of-range values are refused (reason indexOutOfRange).
    std::int32_t indexWithin(double number, std::int32_t count, const char* what) const;
    // A scalar argument read as the host's scalar read reads it: the first element
    // of any numeric, logical or char array, full or sparse, converted to double.
    // Arrays of other kinds (cells, structs) and empty arrays are refused.
    double scalar(const mxArray* a, const char* what) const;
    // One real number: as scalar(), but text (notNumber), more than one element
    // (notScalar) and complex values (notReal) are refused, for the modules whose
    // scalars are never read from a longer array.
    double realScalar(const mxArray* a, const char* what) const;
    // A numeric scalar's value (the host's scalar read) plus 0.5, truncated toward
    // zero into 64 bits: NaN gives kNaNWide, below every count; beyond +-2^62 saturates.
    std::int64_t roundedCount(const mxArray* a) const;

    // More outputs than the module has are refused, with the host's usual words
    // unless the module documents others.
    void requireOutputsAtMost(int nlhs, int count, const char* message = "Too many output arguments.") const {
        if (nlhs > count) fail("tooManyOutputs", message);
    }
    // A product of two counts that must stay below 2^31 (table sizes, offsets).
    void requireProductFits(std::int64_t a, std::int64_t b, const char* message) const {
        if (a > 0 && b > 0 && a > 2147483647 / b) fail("tooLarge", message);
    }

    // Output creation. The bytes an output needs are counted first: a count that
    // cannot be addressed ends the call with tooLarge, and a block the process
    // cannot have now (see makeRoom) with outOfMemory before the host is asked. A
    // null from the host, or anything it throws (Octave raises its own error, a
    // std::bad_alloc, when an allocation fails), ends the call with outOfMemory,
    // with a clear message or the one given. The call owns the result.
    Output newDouble(std::size_t m, std::size_t n, const char* message = nullptr) const;
    // The same without the zero fill, for a result whose kernel writes every
    // element (the host's fill and first touch of the pages are then the kernel's).
    Output newDoubleUnfilled(std::size_t m, std::size_t n, const char* message = nullptr) const;
    // A sparse output is created empty and its column starts, row indices and
    // values attached as blocks of its own, each allocated in turn: a failure frees
    // what was allocated before it (a host's sparse creation may keep its first
    // block when its second fails).
    Output newSparse(std::size_t m, std::size_t n, std::size_t nzmax, bool complex,
                     const char* message = nullptr) const;
    Output newUint32Unfilled(std::size_t m, std::size_t n, const char* message = nullptr) const;

    // Before a block of `bytes` bytes is asked of the host: ends the call with
    // outOfMemory (the message given) when the process cannot have that many bytes
    // now. For an output the host's own copy of it on return is counted too, where
    // the host copies results (Octave copies every result it is handed): the
    // output, and the copies of every output created so far, must fit.
    void makeRoom(std::uint64_t bytes, bool output, const char* message) const;
    // Zero-filled scratch from the host's allocator, checked as above; never null
    // for count > 0 (the call ends instead). Released with mxFree.
    void* scratchBlock(std::size_t count, std::size_t size, const char* message) const;
    // A byte count formed from element counts, refused with tooLarge when it
    // exceeds what this host can address.
    std::uint64_t bytesOf(std::uint64_t count, std::uint64_t size) const;

private:
    const char* module_;
    mutable bool failing_ = false;
    mutable std::uint64_t outputBytes_ = 0;  // bytes of the outputs created so far
};

// Scratch memory from the host's allocator (mxCalloc, zero-filled), released when
// the gateway returns or its call ends with an error. A count that cannot be
// addressed ends the call with tooLarge; a block the process cannot have, or a
// failure of the host's allocator, with outOfMemory and the message given.
template <class T>
class HostScratch {
public:
    HostScratch(const Gateway& g, std::size_t count,
                const char* message = "Out of memory: cannot allocate scratch memory")
        : p_(count == 0 ? nullptr : static_cast<T*>(g.scratchBlock(count, sizeof(T), message))) {}
    ~HostScratch() {
        if (p_) mxFree(p_);
    }
    HostScratch(const HostScratch&) = delete;
    HostScratch& operator=(const HostScratch&) = delete;
    T* get() const { return p_; }

private:
    T* p_;
};

// One 1-by-1 double output holding values[k] in each slot k < count that the
// host provides.
void putScalars(const Gateway& g, Outputs& out, const double* values, int count);

// A full numeric array's real data as doubles: a double array's own data, and
// the data of any other numeric class converted once into host scratch (the
// message given when that scratch cannot be had). The caller has checked that
// the array is numeric and full.
class RealAsDouble {
public:
    RealAsDouble(const Gateway& g, const mxArray* a, const char* message);
    const double* get() const { return data_; }

private:
    HostScratch<double> scratch_;
    const double* data_;
};

// Octave keeps a small allocation it never frees when a complex input is asked
// for its column count or dimensions before its data; asking for the data first
// costs nothing. Every gateway calls this on entry, before any other read.
inline void touchComplexInputs(int nrhs, const mxArray* prhs[]) {
    for (int k = 0; k < nrhs; ++k)
        if (prhs[k] && mxIsComplex(prhs[k])) (void)mxGetData(prhs[k]);
}

// Runs one call of a module (see the top of this file). A std::bad_alloc, or a
// logic error from the C++ library, ends the call with the module's message
// instead of leaving the module as an exception, and a kernel's Interrupted (see
// core/interrupt.h) with linkseg:<module>:interrupted; the host's own errors (ours
// through fail(), or one raised by a function the module calls) pass through.
template <class Body>
void runGateway(const char* module, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Body body) {
    const Gateway g(module);
    touchComplexInputs(nrhs, prhs);
    Outputs out(nlhs);
    try {
        body(g, out);
    } catch (const std::bad_alloc&) {
        if (g.failing()) throw;
        g.fail("outOfMemory", "Out of memory: cannot complete the call");
    } catch (const std::logic_error&) {
        if (g.failing()) throw;
        g.fail("internalError", "Internal error: the call could not be completed");
    } catch (const Interrupted&) {
        g.fail("interrupted", "Interrupted: the call was stopped before it completed");
    }
    out.deliver(plhs);
}

}  // namespace linkseg

#endif
