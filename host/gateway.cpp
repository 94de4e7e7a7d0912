// SPDX-License-Identifier: BSD-3-Clause
// gateway.cpp -- the shared gateway helpers. Compiled into every module, once per
// host (Octave, MATLAB, standalone), against that host's mex.h.
#include "host/gateway.h"

#include <cstdio>
#include <new>
#include <string>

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

double Gateway::firstDouble(const mxArray* a, const char* what) const {
    // The two checks overlap so that the reasons stay distinct: a wrong class gives notDouble, a
    // sparse double gives notFullDouble. The empty check must come before element 0 is read.
    requireDouble(a, what);
    requireFullDouble(a, what);  // a double array that is sparse
    requireNonEmpty(a, what);
    return mxGetPr(a)[0];
}

double Gateway::scalar(const mxArray* a, const char* what) const {
    if (!mxIsNumeric(a) && !mxIsLogical(a) && !mxIsChar(a)) {
        std::string m = std::string(what) + " must be a number";
        fail("notNumber", m.c_str());
    }
    requireNonEmpty(a, what);
    return mxGetScalar(a);
}

namespace {
// A created output, or the end of the call with the message (the given one, else
// the default) when the host gave a null or threw std::bad_alloc.
template <class Create>
Output created(const Gateway& g, Create create, const char* message, const char* fallback) {
    // Only std::bad_alloc is folded into the null case; another exception from the host passes
    // through unchanged.
    mxArray* a = nullptr;
    try {
        a = create();
    } catch (const std::bad_alloc&) {
        a = nullptr;
    }
    // fail() does not return, so the Output below is never empty.
    if (!a) g.fail("outOfMemory", message ? message : fallback);
    return Output(a);
}
const char* const kNoMatrix = "Out of memory: cannot create the output matrix";
}  // namespace

Output Gateway::newDouble(std::size_t m, std::size_t n, const char* message) const {
    return created(*this, [&] { return mxCreateDoubleMatrix(m, n, mxREAL); }, message, kNoMatrix);
}

Output Gateway::newDoubleUnfilled(std::size_t m, std::size_t n, const char* message) const {
    return created(*this, [&] { return mxCreateUninitNumericMatrix(m, n, mxDOUBLE_CLASS, mxREAL); }, message,
                   kNoMatrix);
}

Output Gateway::newSparse(std::size_t m, std::size_t n, std::size_t nzmax, bool complex, const char* message) const {
    return created(*this, [&] { return mxCreateSparse(m, n, nzmax, complex ? mxCOMPLEX : mxREAL); }, message,
                   "Out of memory: cannot create the sparse output");
}

Output Gateway::newUint32Unfilled(std::size_t m, std::size_t n, const char* message) const {
    return created(*this, [&] { return mxCreateUninitNumericMatrix(m, n, mxUINT32_CLASS, mxREAL); }, message,
                   "Out of memory: cannot create the index output");
}

}  // namespace linkseg
