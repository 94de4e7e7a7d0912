// SPDX-License-Identifier: BSD-3-Clause
// gateway.cpp -- the shared gateway helpers. Compiled into every module, once per
// host (Octave, MATLAB, standalone), against that host's mex.h.
#include "host/gateway.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace linkseg {

// Checks a module's inputs and creates its outputs, turning each refusal into a host error whose
// identifier names the module and the reason. Every check ends in fail(), which hands the text to
// the host as an argument of "%s", so a percent sign in it is printed as it stands. Checks with a
// worse outcome than a wrong class, such as reading element 0, run only after the class has been
// established. Creations pass through created(), so a caller always receives an Output that holds
// an array.
void Gateway::fail(const char* reason, const char* message) const {
    char id[128];
    std::snprintf(id, sizeof id, "linkseg:%s:%s", module_, reason);
    // Set before the host call, which does not come back. While it is set, runGateway rethrows
    // what it catches instead of replacing the message with its own.
    failing_ = true;
    mexErrMsgIdAndTxt(id, "%s", message);
    // mexErrMsgIdAndTxt does not return; this keeps [[noreturn]] honest if a host's does.
    for (;;) {
    }
}

std::int32_t Gateway::narrow(std::size_t size, const char* what) const {
    // 2147483647 still passes and 2147483648 is refused, so the cast below cannot change the
    // value.
    if (size > 2147483647u) {
        std::string m = std::string(what) + " is too large: sizes of 2^31 or more are not supported";
        fail("tooLarge", m.c_str());
    }
    return static_cast<std::int32_t>(size);
}

void Gateway::requireDouble(const mxArray* a, const char* what) const {
    if (!mxIsDouble(a)) {
        std::string m = std::string(what) + " must be a double array";
        fail("notDouble", m.c_str());
    }
}

void Gateway::requireFullDouble(const mxArray* a, const char* what) const {
    // The class is not enough: a sparse double array also answers true to mxIsDouble, but stores
    // only some of its elements.
    if (!mxIsDouble(a) || mxIsSparse(a)) {
        std::string m = std::string(what) + " must be a full double array";
        fail("notFullDouble", m.c_str());
    }
}

void Gateway::requireNonEmpty(const mxArray* a, const char* what) const {
    if (mxGetNumberOfElements(a) == 0) {
        std::string m = std::string(what) + " must not be empty";
        fail("empty", m.c_str());
    }
}

FullMatrix Gateway::fullMatrix(const mxArray* a, const char* what) const {
    requireFullDouble(a, what);
    FullMatrix v;
    // The view borrows the array's data and copies nothing, so it is valid only as long as the
    // array is.
    v.m = narrow(mxGetM(a), what);
    v.n = narrow(mxGetN(a), what);
    v.pr = mxGetPr(a);
    v.pi = mxIsComplex(a) ? mxGetPi(a) : nullptr;
    return v;
}

SparseMatrix Gateway::sparseMatrix(const mxArray* a, const char* what) const {
    SparseMatrix v;
    v.m = narrow(mxGetM(a), what);
    v.n = narrow(mxGetN(a), what);
    const std::size_t nzmax = mxGetNzmax(a);
    v.nzmax = static_cast<std::int32_t>(nzmax < 2147483647u ? nzmax : 2147483647u);
    v.pr = mxGetPr(a);
    v.pi = mxIsComplex(a) ? mxGetPi(a) : nullptr;
    v.ir = indexWords(mxGetIr(a));
    v.jc = indexWords(mxGetJc(a));
    return v;
}

CellArray Gateway::cellArray(const mxArray* a, const char* what, const char* notCellMessage) const {
    if (!mxIsCell(a)) fail("notCell", notCellMessage);
    return CellArray{a, narrow(mxGetNumberOfElements(a), what)};
}

bool Gateway::flag(const mxArray* a, const char* what) const {
    if (!mxIsLogical(a) && !mxIsNumeric(a)) {
        std::string m = std::string(what) + " must be a logical or numeric array";
        fail("notLogical", m.c_str());
    }
    requireNonEmpty(a, what);
    if (mxIsSparse(a)) {
        const mwIndex* jc = mxGetJc(a);
        const mwIndex* ir = mxGetIr(a);
        if (jc[1] == 0 || ir[0] != 0) return false;
        return mxIsLogical(a) ? mxGetLogicals(a)[0] != 0 : mxGetPr(a)[0] != 0.0;
    }
    return mxIsLogical(a) ? mxGetLogicals(a)[0] != 0 : mxGetScalar(a) != 0.0;
}

double Gateway::firstDouble(const mxArray* a, const char* what) const {
    // The two checks overlap so that the reasons stay distinct: a wrong class gives notDouble, a
    // sparse double gives notFullDouble. The empty check must come before element 0 is read.
    requireDouble(a, what);
    requireFullDouble(a, what);  // a double array that is sparse
    requireNonEmpty(a, what);
    return mxGetPr(a)[0];
}

void Gateway::twoDoubles(const mxArray* a, const char* what, double out[2]) const {
    requireFullDouble(a, what);
    requireNonEmpty(a, what);
    const double* d = mxGetPr(a);
    out[0] = d[0];
    out[1] = (mxGetM(a) > 1 || mxGetN(a) > 1) ? d[1] : d[0];
}

std::int32_t Gateway::indexWithin(double number, std::int32_t count, const char* what) const {
    const std::int64_t k = indexFromOneBasedWide(number);
    if (k < 0 || k >= count) {
        const std::string m = std::string(what) + " must be a number within 1 ... " + std::to_string(count);
        fail("indexOutOfRange", m.c_str());
    }
    return static_cast<std::int32_t>(k);
}

double Gateway::scalar(const mxArray* a, const char* what) const {
    if (!mxIsNumeric(a) && !mxIsLogical(a) && !mxIsChar(a)) {
        std::string m = std::string(what) + " must be a number";
        fail("notNumber", m.c_str());
    }
    requireNonEmpty(a, what);
    return mxGetScalar(a);
}

double Gateway::realScalar(const mxArray* a, const char* what) const {
    if (mxIsChar(a)) {
        const std::string m = std::string(what) + " must be a number";
        fail("notNumber", m.c_str());
    }
    const double v = scalar(a, what);
    if (mxGetNumberOfElements(a) != 1) {
        const std::string m = std::string(what) + " must be a single number";
        fail("notScalar", m.c_str());
    }
    if (mxIsComplex(a)) {
        const std::string m = std::string(what) + " must be real";
        fail("notReal", m.c_str());
    }
    return v;
}

std::int64_t Gateway::roundedCount(const mxArray* a) const { return countFromDoubleWide(mxGetScalar(a)); }

namespace {
const char* const kNoMatrix = "Out of memory: cannot create the output matrix";
const char* const kNoSparse = "Out of memory: cannot create the sparse output";
const char* const kUnaddressable = "Too large: the memory this call needs cannot be addressed on this host";

// Blocks below this size are asked of the host without a look first.
constexpr std::uint64_t kProbeFrom = std::uint64_t{64} << 20;

#if defined(HAVE_OCTAVE)
constexpr bool kHostCopiesResults = true;  // Octave copies every result it is handed
#else
constexpr bool kHostCopiesResults = false;
#endif

// Whether the process can have `bytes` more bytes now: a mapping of that size,
// asked of the system and given back untouched (no page of it is ever used), is
// refused exactly when the address-space limit (ulimit -v) or the system's
// commit limit would refuse the allocation itself.
bool canMap(std::uint64_t bytes) {
    if (bytes < kProbeFrom) return true;
    if (bytes > SIZE_MAX) return false;
    const std::size_t size = static_cast<std::size_t>(bytes);
#if defined(_WIN32)
    void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) return false;
    VirtualFree(p, 0, MEM_RELEASE);
#else
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    munmap(p, size);
#endif
    return true;
}

// What the host's allocator gave: its null, and anything it throws (Octave's
// error for a failed allocation, a std::bad_alloc), are a failure.
template <class Allocate>
auto hostAllocation(Allocate allocate) -> decltype(allocate()) {
    try {
        return allocate();
    } catch (...) {
        return nullptr;
    }
}

// A created output, or the end of the call with the message (the given one, else
// the default) when the host cannot give it.
template <class Create>
Output created(const Gateway& g, std::uint64_t bytes, Create create, const char* message, const char* fallback) {
    const char* m = message ? message : fallback;
    g.makeRoom(bytes, true, m);
    mxArray* a = hostAllocation(create);
    if (!a) g.fail("outOfMemory", m);
    return Output(a);
}

// Frees the host blocks it holds unless they were handed on.
struct HostBlocks {
    void* block[4] = {nullptr, nullptr, nullptr, nullptr};
    ~HostBlocks() {
        for (void* p : block)
            if (p) mxFree(p);
    }
};
}  // namespace

std::uint64_t Gateway::bytesOf(std::uint64_t count, std::uint64_t size) const {
    if (size != 0 && count > SIZE_MAX / size) fail("tooLarge", kUnaddressable);
    return count * size;
}

void Gateway::makeRoom(std::uint64_t bytes, bool output, const char* message) const {
    std::uint64_t need = bytes;
    if (output && kHostCopiesResults) {
        outputBytes_ += bytes;
        need += outputBytes_;
    }
    if (!canMap(need)) fail("outOfMemory", message);
}

void* Gateway::scratchBlock(std::size_t count, std::size_t size, const char* message) const {
    makeRoom(bytesOf(count, size), false, message);
    void* p = hostAllocation([&] { return mxCalloc(count, size); });
    if (!p) fail("outOfMemory", message);
    return p;
}

Output Gateway::newDouble(std::size_t m, std::size_t n, const char* message) const {
    const std::uint64_t bytes = bytesOf(bytesOf(m, n), sizeof(double));
    return created(*this, bytes, [&] { return mxCreateDoubleMatrix(m, n, mxREAL); }, message, kNoMatrix);
}

Output Gateway::newDoubleUnfilled(std::size_t m, std::size_t n, const char* message) const {
    const std::uint64_t bytes = bytesOf(bytesOf(m, n), sizeof(double));
    return created(*this, bytes, [&] { return mxCreateUninitNumericMatrix(m, n, mxDOUBLE_CLASS, mxREAL); },
                   message, kNoMatrix);
}

Output Gateway::newSparse(std::size_t m, std::size_t n, std::size_t nzmax, bool complex, const char* message) const {
    const char* msg = message ? message : kNoSparse;
    // Hosts give a sparse array room for at least one entry.
    const std::size_t cap = nzmax > 0 ? nzmax : 1;
    if (n == SIZE_MAX) fail("tooLarge", kUnaddressable);
    const std::uint64_t starts = bytesOf(n + 1, sizeof(mwIndex));
    const std::uint64_t rows = bytesOf(cap, sizeof(mwIndex));
    const std::uint64_t values = bytesOf(cap, sizeof(double));
    const std::uint64_t total = starts + rows + values * (complex ? 2 : 1);
    if (total < starts || total > SIZE_MAX) fail("tooLarge", kUnaddressable);
    makeRoom(total, true, msg);
    // The empty array first (a few bytes), then its blocks one by one.
    Output a(hostAllocation([&] { return mxCreateSparse(0, 0, 1, complex ? mxCOMPLEX : mxREAL); }));
    if (!a.get()) fail("outOfMemory", msg);
    HostBlocks b;
    b.block[0] = hostAllocation([&] { return mxCalloc(n + 1, sizeof(mwIndex)); });
    if (!b.block[0]) fail("outOfMemory", msg);
    b.block[1] = hostAllocation([&] { return mxCalloc(cap, sizeof(mwIndex)); });
    if (!b.block[1]) fail("outOfMemory", msg);
    b.block[2] = hostAllocation([&] { return mxCalloc(cap, sizeof(double)); });
    if (!b.block[2]) fail("outOfMemory", msg);
    if (complex) {
        b.block[3] = hostAllocation([&] { return mxCalloc(cap, sizeof(double)); });
        if (!b.block[3]) fail("outOfMemory", msg);
    }
    // Every block is there: the array takes them over and its own first blocks go.
    mxArray* s = a.get();
    void* old[4] = {mxGetJc(s), mxGetIr(s), mxGetPr(s), complex ? mxGetPi(s) : nullptr};
    mxSetJc(s, static_cast<mwIndex*>(b.block[0]));
    mxSetIr(s, static_cast<mwIndex*>(b.block[1]));
    mxSetPr(s, static_cast<double*>(b.block[2]));
    if (complex) mxSetPi(s, static_cast<double*>(b.block[3]));
    std::memset(b.block, 0, sizeof b.block);
    for (void* p : old)
        if (p) mxFree(p);
    mxSetNzmax(s, cap);
    mxSetM(s, m);
    mxSetN(s, n);
    return a;
}

namespace {

template <typename T>
void widen(const void* data, double* out, std::size_t count) {
    const T* p = static_cast<const T*>(data);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<double>(p[i]);
}

// The real data of a numeric array of a class other than double, as doubles.
void widenToDouble(const mxArray* a, double* out, std::size_t count) {
    const void* p = mxGetData(a);
    switch (mxGetClassID(a)) {
    case mxSINGLE_CLASS: widen<float>(p, out, count); break;
    case mxINT8_CLASS: widen<std::int8_t>(p, out, count); break;
    case mxUINT8_CLASS: widen<std::uint8_t>(p, out, count); break;
    case mxINT16_CLASS: widen<std::int16_t>(p, out, count); break;
    case mxUINT16_CLASS: widen<std::uint16_t>(p, out, count); break;
    case mxINT32_CLASS: widen<std::int32_t>(p, out, count); break;
    case mxUINT32_CLASS: widen<std::uint32_t>(p, out, count); break;
    case mxINT64_CLASS: widen<std::int64_t>(p, out, count); break;
    case mxUINT64_CLASS: widen<std::uint64_t>(p, out, count); break;
    default: break;  // not reached: only numeric classes get here
    }
}

}  // namespace

void putScalars(const Gateway& g, Outputs& out, const double* values, int count) {
    for (int k = 0; k < count; ++k) {
        if (!out.wanted(k)) continue;
        Output r = g.newDoubleUnfilled(1, 1);
        r.pr()[0] = values[k];
        out.put(k, std::move(r));
    }
}

RealAsDouble::RealAsDouble(const Gateway& g, const mxArray* a, const char* message)
    : scratch_(g, mxIsDouble(a) ? 0 : mxGetNumberOfElements(a), message),
      data_(mxIsDouble(a) ? mxGetPr(a) : scratch_.get()) {
    if (!mxIsDouble(a)) widenToDouble(a, scratch_.get(), mxGetNumberOfElements(a));
}

Output Gateway::newUint32Unfilled(std::size_t m, std::size_t n, const char* message) const {
    const std::uint64_t bytes = bytesOf(bytesOf(m, n), sizeof(std::uint32_t));
    return created(*this, bytes, [&] { return mxCreateUninitNumericMatrix(m, n, mxUINT32_CLASS, mxREAL); },
                   message, "Out of memory: cannot create the index output");
}

}  // namespace linkseg
