// SPDX-License-Identifier: BSD-3-Clause
// mxhost.cpp -- linkseg's standalone host: mxArray storage, the gateway library
// operations modules call, and the call wrapper tests use.
//
// An error raised by a module (mexErrMsgTxt, mexErrMsgIdAndTxt) throws HostError,
// which the call wrapper catches, as a real host ends the call. Everything the
// call created and did not hand back is released then, like a real host does.
#include "mxhost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

// Provides arrays, memory and errors to extension modules, and runs a module's entry point under
// observation. Module::call snapshots the inputs, resets the global g_call, installs the faults
// and calls the entry; meanwhile the creation and allocation functions count their uses and record
// what the module owns. Afterwards the outputs are taken out of that record and the rest is
// counted and freed. The builders on the test side use newFull and newSparse directly, so their
// arrays are neither counted nor tracked. All of this rests on one unguarded global, so calls must
// not nest or overlap.
struct mxArray_tag {
    mxClassID cls = mxDOUBLE_CLASS;
    bool complex = false;
    bool sparse = false;
    // Holds at least two entries: newFull pads shorter shapes and newSparse sets exactly two.
    // mxGetM reads dims[0] without a check.
    std::vector<mwSize> dims{0, 0};
    void* re = nullptr;  // element data (for a cell: mxArray* per element)
    // Null for a real array; snapshot, duplicate and imagValues rely on that.
    void* im = nullptr;
    // Null in a full array. In a sparse one, ir has nzmax entries and jc has one more entry than
    // there are columns.
    mwIndex* ir = nullptr;
    mwIndex* jc = nullptr;
    // The capacity of a sparse array, not its fill: the number of stored entries is the last
    // element of jc.
    mwSize nzmax = 0;
    bool inCell = false;  // owned by a cell array
};

namespace {

// Has no base class, so the std::bad_alloc and std::logic_error handlers in runGateway do not
// match it and it reaches Module::call.
struct HostError {
    std::string id, message;
};

// State of the call in progress (the host runs one call at a time).
struct CallState {
    bool active = false;
    bool inEntry = false;           // the module's own code is running
    mxhost::Faults faults;
    long arraysCreated = 0;
    long callocs = 0;
    long calls = 0;
    long polls = 0;
    bool interruptPending = false;  // set by the injected poll, cleared by utSetInterruptPending
    int suspended = 0;              // >0 while a host-side function runs
    std::set<mxArray*> arrays;      // arrays the module created during the call
    std::set<void*> blocks;         // mxCalloc blocks still held
    std::string printed;
    std::string evaluated;
};
CallState g_call;

std::map<std::string, mxhost::Function>& functions() {
    // Built on first use, so a registration made while other static objects are being initialised
    // still finds a constructed map.
    static std::map<std::string, mxhost::Function> f;
    return f;
}

std::size_t elementSize(mxClassID c) {
    switch (c) {
    case mxDOUBLE_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
    case mxSINGLE_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
    case mxINT16_CLASS: case mxUINT16_CLASS: case mxCHAR_CLASS: return 2;
    case mxINT8_CLASS: case mxUINT8_CLASS: case mxLOGICAL_CLASS: return 1;
    case mxCELL_CLASS: return sizeof(mxArray*);
    // Classes without element storage here, such as structs and function handles, get size 0;
    // zeroed() then still allocates one byte.
    default: return 0;
    }
}

std::size_t countOf(const std::vector<mwSize>& dims) {
    // Any zero dimension makes the count 0, so a 0-by-5 array has no elements.
    std::size_t n = 1;
    for (mwSize d : dims) n *= d;
    return n;
}

// Counts a creation of `bytes` bytes; true when this one is to fail.
bool creationFails(double bytes) {
    // Arrays made by a host-side function do not advance the count, so fault ordinals depend on
    // the module's own creations alone.
    if (!g_call.active || g_call.suspended) return false;
    ++g_call.arraysCreated;
    // A limit of 0 means no limit. Sizes are compared as doubles because a size_t product can
    // wrap: 2^32 by 2^32 elements would come out as 0 and slip under the limit.
    if (g_call.faults.allocationLimit && bytes > static_cast<double>(g_call.faults.allocationLimit)) return true;
    // Ordinals start at 1: a value of 3 fails the third creation, and 0 matches none.
    return g_call.faults.failArrayCreation == g_call.arraysCreated;
}
double bytesOf(double count, mxClassID cls, bool complex) {
    return count * static_cast<double>(elementSize(cls)) * (complex ? 2.0 : 1.0);
}
double sparseBytes(mwSize n, mwSize nzmax, mxClassID cls, bool complex) {
    // Column pointers, row indices, then values. With 8-byte index words, 3 columns and room for 5
    // real doubles take 32 + 40 + 40 = 112 bytes.
    return (static_cast<double>(n) + 1.0) * sizeof(mwIndex) + static_cast<double>(nzmax) * sizeof(mwIndex) +
           bytesOf(static_cast<double>(nzmax), cls, complex);
}

mxArray* track(mxArray* a) {
    if (a && g_call.active && !g_call.suspended) g_call.arrays.insert(a);
    return a;
}

void* zeroed(std::size_t count, std::size_t size) {
    // Asks for at least one byte, since calloc may return null for an empty request and null has
    // to mean failure here.
    void* p = std::calloc(count ? count : 1, size ? size : 1);
    // Reaches a gateway as std::bad_alloc, which created() treats like a null array.
    if (!p) throw std::bad_alloc();
    return p;
}

mxArray* newFull(std::vector<mwSize> dims, mxClassID cls, bool complex) {
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();  // trailing singletons
    while (dims.size() < 2) dims.push_back(1);
    // The shape is normalised by now: {2, 3, 1} has become {2, 3}, and {4} has become {4, 1}.
    mxArray* a = new mxArray_tag;
    a->cls = cls;
    a->complex = complex;
    a->dims = dims;
    std::size_t n = countOf(dims);
    // In a cell array the zero fill leaves every element a null pointer, which release, snapshot
    // and duplicate accept as an unset cell.
    a->re = zeroed(n, elementSize(cls));
    if (complex) a->im = zeroed(n, elementSize(cls));
    return a;
}

mxArray* newSparse(mwSize m, mwSize n, mwSize nzmax, mxClassID cls, bool complex) {
    // There is always room for one entry, so mxGetNzmax reports 1 when 0 was asked for.
    if (nzmax == 0) nzmax = 1;
    mxArray* a = new mxArray_tag;
    a->cls = cls;
    a->complex = complex;
    a->sparse = true;
    a->dims = {m, n};
    a->nzmax = nzmax;
    // One entry per column plus the end. All zeros already describe a valid matrix with nothing
    // stored.
    a->jc = static_cast<mwIndex*>(zeroed(n + 1, sizeof(mwIndex)));
    a->ir = static_cast<mwIndex*>(zeroed(nzmax, sizeof(mwIndex)));
    a->re = zeroed(nzmax, elementSize(cls));
    if (complex) a->im = zeroed(nzmax, elementSize(cls));
    return a;
}

void release(mxArray* a) {
    if (!a) return;
    // A cell array owns its elements, so they go first, to any depth of nesting. This function
    // leaves g_call.arrays alone; callers must drop a tracked pointer themselves.
    if (a->cls == mxCELL_CLASS) {
        mxArray** e = static_cast<mxArray**>(a->re);
        for (std::size_t i = 0, n = countOf(a->dims); i < n; ++i) release(e[i]);
    }
    std::free(a->re);
    std::free(a->im);
    std::free(a->ir);
    std::free(a->jc);
    delete a;
}

// Bytes of an array's contents, for the check that inputs stay untouched.
void snapshot(const mxArray* a, std::string& out) {
    if (!a) return;
    auto put = [&out](const void* p, std::size_t n) {
        if (p && n) out.append(static_cast<const char*>(p), n);
    };
    std::size_t es = elementSize(a->cls);
    // For a sparse array the whole capacity is compared, so a write to an unused entry also counts
    // as a change.
    std::size_t n = a->sparse ? a->nzmax : countOf(a->dims);
    // Follows the elements instead of recording their pointers, so a change inside a nested array
    // is noticed.
    if (a->cls == mxCELL_CLASS) {
        mxArray* const* e = static_cast<mxArray* const*>(a->re);
        for (std::size_t i = 0; i < n; ++i) snapshot(e[i], out);
        return;
    }
    put(a->re, n * es);
    put(a->im, n * es);
    if (a->sparse) {
        put(a->ir, a->nzmax * sizeof(mwIndex));
        put(a->jc, (a->dims[1] + 1) * sizeof(mwIndex));
    }
}

void endCall() {
    // Frees memory blocks only. Module::call releases the tracked arrays before its closing
    // endCall, because the reset below forgets them.
    for (void* p : g_call.blocks) std::free(p);
    g_call = CallState();
}

}  // namespace

// ======================= gateway library =======================
extern "C" {

void mexErrMsgTxt(const char* msg) { throw HostError{"", msg ? msg : ""}; }

void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 4095 characters is cut off, not written past the buffer.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // The text is copied into the exception, as buf is gone once the stack unwinds.
    throw HostError{id ? id : "", buf};
}

// Output is collected instead of shown; Module::call passes it on in CallResult::printed.
void mexWarnMsgTxt(const char* msg) { g_call.printed += std::string("Warning: ") + msg + "\n"; }

int mexPrintf(const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    // n is the full formatted length, even when the stored text was cut to fit buf.
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_call.printed += buf;
    return n;
}

// Commands are recorded, not run (modules evaluate only a flush of the output).
int mexEvalString(const char* command) {
    g_call.evaluated += std::string(command ? command : "") + "\n";
    return 0;
}

int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
    ++g_call.calls;
    // An injected failure or an unknown name is reported by the status 1, not thrown, so the
    // module has to test the result. The attempt has been counted either way.
    if (g_call.faults.failCalls) return 1;
    auto it = functions().find(name ? name : "");
    if (it == functions().end()) return 1;
    ++g_call.suspended;  // arrays the function makes are not the module's creations
    int status;
    try {
        status = it->second(nlhs, plhs, nrhs, prhs);
    } catch (...) {
        // Without this, an error thrown by the function would leave the rest of the call uncounted
        // and untracked.
        --g_call.suspended;
        throw;
    }
    --g_call.suspended;
    // Only after success are the output slots looked at. Tracking must follow the decrement above,
    // since track() does nothing while suspended.
    if (status == 0)
        for (int k = 0; k < nlhs; ++k) track(plhs[k]);  // now the module's to free
    return status;
}

// The host's pending-interrupt query, under MATLAB's name (modules look it up at
// run time): the poll the faults name finds an interrupt.
bool utIsInterruptPending() {
    if (!g_call.active) return false;
    ++g_call.polls;
    if (g_call.faults.interruptAtPoll == g_call.polls) g_call.interruptPending = true;
    return g_call.interruptPending;
}
void utSetInterruptPending(bool pending) { g_call.interruptPending = pending; }

// ---- queries ----
size_t mxGetM(const mxArray* a) { return a->dims[0]; }
size_t mxGetN(const mxArray* a) {
    // Folds all dimensions after the first into columns: a 2-by-3-by-4 array reports 12.
    std::size_t n = 1;
    for (std::size_t k = 1; k < a->dims.size(); ++k) n *= a->dims[k];
    return n;
}
size_t mxGetNumberOfElements(const mxArray* a) { return countOf(a->dims); }
mwSize mxGetNumberOfDimensions(const mxArray* a) { return a->dims.size(); }
const mwSize* mxGetDimensions(const mxArray* a) { return a->dims.data(); }
size_t mxGetElementSize(const mxArray* a) { return elementSize(a->cls); }
mxClassID mxGetClassID(const mxArray* a) { return a->cls; }
// Relies on the enumeration order, where the classes from double to uint64 are contiguous; logical
// and char come earlier and are therefore not numeric.
bool mxIsNumeric(const mxArray* a) { return a->cls >= mxDOUBLE_CLASS && a->cls <= mxUINT64_CLASS; }
bool mxIsCell(const mxArray* a) { return a->cls == mxCELL_CLASS; }
bool mxIsSparse(const mxArray* a) { return a->sparse; }
bool mxIsComplex(const mxArray* a) { return a->complex; }
bool mxIsDouble(const mxArray* a) { return a->cls == mxDOUBLE_CLASS; }
bool mxIsSingle(const mxArray* a) { return a->cls == mxSINGLE_CLASS; }
bool mxIsLogical(const mxArray* a) { return a->cls == mxLOGICAL_CLASS; }
bool mxIsChar(const mxArray* a) { return a->cls == mxCHAR_CLASS; }
bool mxIsUint32(const mxArray* a) { return a->cls == mxUINT32_CLASS; }
bool mxIsEmpty(const mxArray* a) { return countOf(a->dims) == 0; }

// ---- data: like a real host, the data pointers are handed out whatever the class ----
double* mxGetPr(const mxArray* a) { return a->cls == mxCELL_CLASS ? nullptr : static_cast<double*>(a->re); }
double* mxGetPi(const mxArray* a) { return a->cls == mxCELL_CLASS ? nullptr : static_cast<double*>(a->im); }
void* mxGetData(const mxArray* a) { return a->cls == mxCELL_CLASS ? nullptr : a->re; }
void* mxGetImagData(const mxArray* a) { return a->im; }
mxLogical* mxGetLogicals(const mxArray* a) {
    return a->cls == mxCELL_CLASS ? nullptr : static_cast<mxLogical*>(a->re);
}

double mxGetScalar(const mxArray* a) {
    // A sparse array may have elements but no stored entries; the last column pointer gives the
    // stored count, and 0 then yields 0.0. Otherwise the first stored value is read.
    std::size_t n = a->sparse ? a->jc[a->dims[1]] : countOf(a->dims);
    if (n == 0 || a->cls == mxCELL_CLASS) return 0.0;
    const void* p = a->re;
    switch (a->cls) {
    case mxDOUBLE_CLASS: return *static_cast<const double*>(p);
    case mxSINGLE_CLASS: return *static_cast<const float*>(p);
    case mxINT8_CLASS: return *static_cast<const std::int8_t*>(p);
    case mxUINT8_CLASS: case mxLOGICAL_CLASS: return *static_cast<const std::uint8_t*>(p);
    case mxINT16_CLASS: return *static_cast<const std::int16_t*>(p);
    case mxUINT16_CLASS: case mxCHAR_CLASS: return *static_cast<const std::uint16_t*>(p);
    case mxINT32_CLASS: return *static_cast<const std::int32_t*>(p);
    case mxUINT32_CLASS: return *static_cast<const std::uint32_t*>(p);
    // Integers beyond 2^53 in magnitude may be rounded by the conversion to double.
    case mxINT64_CLASS: return static_cast<double>(*static_cast<const std::int64_t*>(p));
    case mxUINT64_CLASS: return static_cast<double>(*static_cast<const std::uint64_t*>(p));
    default: return 0.0;
    }
}

mxArray* mxGetCell(const mxArray* a, mwIndex i) {
    // A wrong class or an index past the end gives null, the same answer as an unset cell.
    if (a->cls != mxCELL_CLASS || i >= countOf(a->dims)) return nullptr;
    return static_cast<mxArray**>(a->re)[i];
}

void mxSetCell(mxArray* a, mwIndex i, mxArray* value) {
    if (a->cls != mxCELL_CLASS || i >= countOf(a->dims)) return;
    mxArray** e = static_cast<mxArray**>(a->re);
    // The previous element belongs to the cell, so replacing it frees it; pointers to it obtained
    // through mxGetCell are dead afterwards.
    release(e[i]);
    e[i] = value;
    if (value) {
        value->inCell = true;
        // The cell now owns the value. Left in the set, it would be freed once with the cell and
        // again at the end of the call.
        g_call.arrays.erase(value);
    }
}

// The array takes the block over: it is no longer a block the call holds.
static void* adopted(void* p) {
    if (p) g_call.blocks.erase(p);
    return p;
}
void mxSetPr(mxArray* a, double* pr) { a->re = adopted(pr); }
void mxSetPi(mxArray* a, double* pi) {
    a->im = adopted(pi);
    a->complex = pi != nullptr;
}
void mxSetIr(mxArray* a, mwIndex* ir) { a->ir = static_cast<mwIndex*>(adopted(ir)); }
void mxSetJc(mxArray* a, mwIndex* jc) { a->jc = static_cast<mwIndex*>(adopted(jc)); }
void mxSetNzmax(mxArray* a, mwSize nzmax) { a->nzmax = nzmax; }
void mxSetM(mxArray* a, mwSize m) { a->dims[0] = m; }
void mxSetN(mxArray* a, mwSize n) { a->dims.assign({a->dims[0], n}); }

mwIndex* mxGetIr(const mxArray* a) { return a->ir; }
mwIndex* mxGetJc(const mxArray* a) { return a->jc; }
mwSize mxGetNzmax(const mxArray* a) { return a->nzmax; }

// ---- creation ----
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity c) {
    // The fault and size test precedes the allocation, so a request over the limit never reaches
    // the allocator.
    if (creationFails(bytesOf(static_cast<double>(m) * static_cast<double>(n), mxDOUBLE_CLASS, c == mxCOMPLEX))) return nullptr;
    return track(newFull({m, n}, mxDOUBLE_CLASS, c == mxCOMPLEX));
}
// Octave and MATLAB leave these elements as the allocator gives them; here every
// byte is 0xA5, so an element a module forgets to write shows up in any test that
// compares its output (as a double it is about -1.4e-130, as a uint32 0xA5A5A5A5).
mxArray* mxCreateUninitNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity c) {
    // Built on the zero-filled creation, so it is counted and tracked exactly once.
    mxArray* a = mxCreateNumericMatrix(m, n, cls, c);
    if (!a) return nullptr;
    const std::size_t bytes = countOf(a->dims) * elementSize(cls);
    std::memset(a->re, 0xA5, bytes);
    if (a->im) std::memset(a->im, 0xA5, bytes);
    return a;
}
mxArray* mxCreateDoubleScalar(double v) {
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    if (a) *static_cast<double*>(a->re) = v;
    return a;
}
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity c) {
    if (creationFails(bytesOf(static_cast<double>(m) * static_cast<double>(n), cls, c == mxCOMPLEX))) return nullptr;
    return track(newFull({m, n}, cls, c == mxCOMPLEX));
}
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity c) {
    // Multiplied as doubles for the size test, so huge dimensions cannot wrap. With ndim 0 the
    // product is 1, matching the 1-by-1 array newFull makes of an empty shape.
    double count = 1;
    for (mwSize k = 0; k < ndim; ++k) count *= static_cast<double>(dims[k]);
    if (creationFails(bytesOf(count, cls, c == mxCOMPLEX))) return nullptr;
    return track(newFull(std::vector<mwSize>(dims, dims + ndim), cls, c == mxCOMPLEX));
}
mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n) {
    if (creationFails(static_cast<double>(m) * static_cast<double>(n))) return nullptr;
    return track(newFull({m, n}, mxLOGICAL_CLASS, false));
}
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity c) {
    if (creationFails(sparseBytes(n, nzmax, mxDOUBLE_CLASS, c == mxCOMPLEX))) return nullptr;
    return track(newSparse(m, n, nzmax, mxDOUBLE_CLASS, c == mxCOMPLEX));
}
mxArray* mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax) {
    // The values of a logical sparse array take one byte per entry, not the eight of a double.
    if (creationFails(sparseBytes(n, nzmax, mxLOGICAL_CLASS, false))) return nullptr;
    return track(newSparse(m, n, nzmax, mxLOGICAL_CLASS, false));
}
mxArray* mxCreateCellMatrix(mwSize m, mwSize n) {
    if (creationFails(bytesOf(static_cast<double>(m) * static_cast<double>(n), mxCELL_CLASS, false))) return nullptr;
    return track(newFull({m, n}, mxCELL_CLASS, false));
}
mxArray* mxCreateString(const char* s) {
    std::size_t n = std::strlen(s);
    if (creationFails(bytesOf(static_cast<double>(n), mxCHAR_CLASS, false))) return nullptr;
    mxArray* a = newFull({1, n}, mxCHAR_CLASS, false);
    // Widened through unsigned char, so byte 0xE9 becomes 0x00E9 and is not sign-extended to
    // 0xFFE9. The terminating zero is not stored.
    for (std::size_t i = 0; i < n; ++i) static_cast<mxChar*>(a->re)[i] = static_cast<unsigned char>(s[i]);
    return track(a);
}

void mxDestroyArray(mxArray* a) {
    if (!a) return;
    // Forgotten first, so the clean-up at the end of the call does not free it again.
    g_call.arrays.erase(a);
    release(a);
}

void* mxCalloc(size_t n, size_t size) {
    if (g_call.active && !g_call.suspended) {
        // Counted apart from array creations: failCalloc is an ordinal, from 1, among these
        // allocations only.
        ++g_call.callocs;
        if (g_call.faults.failCalloc == g_call.callocs) return nullptr;
        if (g_call.faults.allocationLimit &&
            static_cast<double>(n) * static_cast<double>(size) > static_cast<double>(g_call.faults.allocationLimit))
            return nullptr;
    }
    // Refuses a request whose byte count does not fit in size_t.
    if (size && n > SIZE_MAX / size) return nullptr;
    void* p = std::calloc(n ? n : 1, size ? size : 1);
    // Unlike arrays, blocks are recorded even while a host-side function runs, so they too are
    // freed when the call ends.
    if (p && g_call.active) g_call.blocks.insert(p);
    return p;
}
// Shares the counter and faults of mxCalloc, and its memory is zero-filled as well.
void* mxMalloc(size_t n) { return mxCalloc(n, 1); }
void mxFree(void* p) {
    if (!p) return;
    g_call.blocks.erase(p);
    std::free(p);
}

}  // extern "C"

// ======================= test side =======================
namespace mxhost {

namespace {
Array adopt(mxArray* a) { return Array(a); }
template <class T>
void copyInto(void* dst, const std::vector<T>& v) {
    // Copies without a bounds check; the callers compare or derive the element count first.
    if (!v.empty()) std::memcpy(dst, v.data(), v.size() * sizeof(T));
}
}  // namespace

Array fullDouble(std::size_t m, std::size_t n, const std::vector<double>& re,
                 const std::vector<double>& im) {
    // An empty im means a real array. The check runs before anything is allocated, so a refused
    // shape leaves nothing behind.
    if (re.size() != m * n || (!im.empty() && im.size() != m * n))
        throw std::invalid_argument("fullDouble: element count does not match the shape");
    mxArray* a = newFull({m, n}, mxDOUBLE_CLASS, !im.empty());
    copyInto(a->re, re);
    if (!im.empty()) copyInto(a->im, im);
    return adopt(a);
}
Array scalar(double v) { return fullDouble(1, 1, {v}); }
Array rowVector(const std::vector<double>& v) { return fullDouble(1, v.size(), v); }
Array columnVector(const std::vector<double>& v) { return fullDouble(v.size(), 1, v); }

Array sparseDouble(std::size_t m, std::size_t n, const std::vector<std::size_t>& jc,
                   const std::vector<std::size_t>& ir, const std::vector<double>& re,
                   const std::vector<double>& im, std::size_t nzmax) {
    if (jc.size() != n + 1 || ir.size() != re.size() || (!im.empty() && im.size() != re.size()))
        throw std::invalid_argument("sparseDouble: inconsistent arrays");
    // The capacity is never below the number of entries given: 3 entries with nzmax 10 get room
    // for 10, and with nzmax 0 room for 3.
    mxArray* a = newSparse(m, n, std::max(nzmax, ir.size()), mxDOUBLE_CLASS, !im.empty());
    // Runs to n inclusive, since the last pointer holds the stored count that values() and
    // mxGetScalar read.
    for (std::size_t k = 0; k <= n; ++k) a->jc[k] = jc[k];
    for (std::size_t k = 0; k < ir.size(); ++k) a->ir[k] = ir[k];
    copyInto(a->re, re);
    if (!im.empty()) copyInto(a->im, im);
    return adopt(a);
}

Array sparseLogical(std::size_t m, std::size_t n, const std::vector<std::size_t>& jc,
                    const std::vector<std::size_t>& ir) {
    if (jc.size() != n + 1) throw std::invalid_argument("sparseLogical: jc needs n+1 entries");
    mxArray* a = newSparse(m, n, ir.size(), mxLOGICAL_CLASS, false);
    for (std::size_t k = 0; k <= n; ++k) a->jc[k] = jc[k];
    for (std::size_t k = 0; k < ir.size(); ++k) {
        a->ir[k] = ir[k];
        // Each listed position is stored as true; no values are passed in.
        static_cast<mxLogical*>(a->re)[k] = 1;
    }
    return adopt(a);
}

Array logical(std::size_t m, std::size_t n, const std::vector<std::uint8_t>& v) {
    if (v.size() != m * n) throw std::invalid_argument("logical: element count does not match");
    mxArray* a = newFull({m, n}, mxLOGICAL_CLASS, false);
    copyInto(a->re, v);
    return adopt(a);
}

Array uint32Column(const std::vector<std::uint32_t>& v) {
    mxArray* a = newFull({v.size(), 1}, mxUINT32_CLASS, false);
    copyInto(a->re, v);
    return adopt(a);
}

Array numeric(mxClassID cls, const std::vector<std::size_t>& dims, const void* bytes, bool complex) {
    mxArray* a = newFull(std::vector<mwSize>(dims.begin(), dims.end()), cls, complex);
    // The caller's buffer must cover every element of the shape. Null leaves the zeros, and an
    // imaginary part stays zero in either case.
    if (bytes) std::memcpy(a->re, bytes, countOf(a->dims) * elementSize(cls));
    return adopt(a);
}

Array cell(std::size_t m, std::size_t n, std::vector<Array> elements) {
    if (elements.size() != m * n) throw std::invalid_argument("cell: element count does not match");
    mxArray* a = newFull({m, n}, mxCELL_CLASS, false);
    mxArray** e = static_cast<mxArray**>(a->re);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Ownership moves from the Array to the cell, which frees the element from now on.
        e[i] = elements[i].release();
        if (e[i]) e[i]->inCell = true;
    }
    return adopt(a);
}

Array string(const std::string& s) {
    mxArray* a = newFull({1, s.size()}, mxCHAR_CLASS, false);
    for (std::size_t i = 0; i < s.size(); ++i) static_cast<mxChar*>(a->re)[i] = static_cast<unsigned char>(s[i]);
    return adopt(a);
}

Array duplicate(const mxArray* src) {
    // This copies the source's pointers too. Each one must be replaced below, or both arrays would
    // free the same memory.
    mxArray* a = new mxArray_tag(*src);
    a->inCell = false;
    std::size_t es = elementSize(src->cls);
    std::size_t n = src->sparse ? src->nzmax : countOf(src->dims);
    auto copy = [](const void* p, std::size_t bytes) -> void* {
        // Null stays null, so the copy of a real array has no imaginary part and the copy of a
        // full one no index arrays.
        if (!p) return nullptr;
        void* q = zeroed(bytes ? bytes : 1, 1);
        std::memcpy(q, p, bytes);
        return q;
    };
    a->re = copy(src->re, n * es);
    a->im = copy(src->im, n * es);
    if (src->sparse) {
        a->ir = static_cast<mwIndex*>(copy(src->ir, src->nzmax * sizeof(mwIndex)));
        a->jc = static_cast<mwIndex*>(copy(src->jc, (src->dims[1] + 1) * sizeof(mwIndex)));
    }
    if (src->cls == mxCELL_CLASS) {
        // Until the loop has passed them, these slots still point to the source's elements; each
        // is exchanged for a deep copy.
        mxArray** e = static_cast<mxArray**>(a->re);
        for (std::size_t i = 0; i < n; ++i)
            if (e[i]) { e[i] = duplicate(e[i]).release(); e[i]->inCell = true; }
    }
    return adopt(a);
}

std::vector<double> values(const mxArray* a) {
    if (!a || a->cls != mxDOUBLE_CLASS) throw std::invalid_argument("values: not a double array");
    // A sparse array yields just its stored values in storage order, without the zeros between
    // them.
    std::size_t n = a->sparse ? a->jc[a->dims[1]] : countOf(a->dims);
    const double* p = static_cast<const double*>(a->re);
    return std::vector<double>(p, p + n);
}
std::vector<double> imagValues(const mxArray* a) {
    // A real array gives an empty vector, and so does null or another class, where values()
    // throws.
    if (!a || a->cls != mxDOUBLE_CLASS || !a->im) return {};
    std::size_t n = a->sparse ? a->jc[a->dims[1]] : countOf(a->dims);
    const double* p = static_cast<const double*>(a->im);
    return std::vector<double>(p, p + n);
}
std::size_t rows(const mxArray* a) { return mxGetM(a); }
std::size_t cols(const mxArray* a) { return mxGetN(a); }

std::string moduleDirectory() {
    // The environment variable wins over the directory compiled in, which wins over the current
    // directory.
    if (const char* d = std::getenv("LINKSEG_STANDALONE_DIR")) return d;
#ifdef LINKSEG_STANDALONE_MODULE_DIR
    return LINKSEG_STANDALONE_MODULE_DIR;
#else
    return ".";
#endif
}

// Loading happens here, so a missing library or entry point throws at construction and call() can
// rely on entry_.
Module::Module(const std::string& name) : name_(name), entry_(nullptr) {
    // A bare name is a standalone build of that module; a path is loaded as given.
    std::string path = name.find('/') == std::string::npos ? moduleDirectory() + "/" + name + ".so" : name;
    // RTLD_NODELETE: modules stay mapped, so leak reports can still name their code.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) throw std::runtime_error("cannot load " + path + ": " + dlerror());
    entry_ = reinterpret_cast<void (*)(int, mxArray**, int, const mxArray**)>(dlsym(h, "mexFunction"));
    if (!entry_) throw std::runtime_error(path + " exports no mexFunction");
}

CallResult Module::call(int nlhs, const std::vector<const mxArray*>& inputs, const Faults& faults) const {
    CallResult r;
    const std::size_t slots = static_cast<std::size_t>(std::max(nlhs, 1));
    const std::size_t guard = 4;
    std::vector<mxArray*> plhs(slots + guard, nullptr);
    std::vector<std::string> before(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) snapshot(inputs[k], before[k]);

    endCall();
    g_call.active = true;
    g_call.faults = faults;
    const mxArray** prhs = inputs.empty() ? nullptr : const_cast<const mxArray**>(inputs.data());
    try {
        g_call.inEntry = true;
        entry_(nlhs, plhs.data(), static_cast<int>(inputs.size()), prhs);
        g_call.inEntry = false;
        r.ok = true;
    } catch (const HostError& e) {
        r.id = e.id;
        r.message = e.message;
    } catch (...) {
        r.escapedException = true;
    }
    g_call.inEntry = false;
    for (std::size_t k = slots; k < plhs.size(); ++k)
        if (plhs[k]) r.wroteBeyondSlots = true;

    r.printed = g_call.printed;
    r.evaluated = g_call.evaluated;
    r.arraysCreated = g_call.arraysCreated;
    r.callocs = g_call.callocs;
    r.calls = g_call.calls;
    r.polls = g_call.polls;
    if (r.ok) {
        // Hand the outputs over; whatever else the call created is left over.
        for (std::size_t k = 0; k < slots; ++k) {
            if (plhs[k]) g_call.arrays.erase(plhs[k]);
            r.outputs.emplace_back(plhs[k]);
        }
        r.arraysLeftOver = g_call.arrays.size();
        r.callocsLeftOver = g_call.blocks.size();
    } else {
        // An ended call delivers nothing: the host frees every array it made.
        r.outputs.resize(slots);
    }
    for (mxArray* a : g_call.arrays) release(a);
    g_call.arrays.clear();
    endCall();

    for (std::size_t k = 0; k < inputs.size(); ++k) {
        std::string after;
        snapshot(inputs[k], after);
        if (after != before[k]) r.modifiedInputs = true;
    }
    return r;
}

// False inside a function run by mexCallMATLAB, even though the module's entry has not returned
// yet.
bool inModuleCall() { return g_call.inEntry && g_call.suspended == 0; }

// Registering a name again replaces the earlier function.
void registerFunction(const std::string& name, Function f) { functions()[name] = std::move(f); }
void clearFunctions() { functions().clear(); }

}  // namespace mxhost
