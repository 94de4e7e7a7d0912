// SPDX-License-Identifier: BSD-3-Clause
// mxhost.h -- the test side of linkseg's standalone host.
//
// Tests (and fuzzers, and the 32-bit test program) build input arrays here, load a
// module's shipped gateway from its shared library, call it as a real host would
// and look at what came back: outputs, the exact error message and identifier,
// printed text, slots written, inputs left untouched, memory left behind. Faults
// can be injected: the k-th array creation or mxCalloc of a call returns null,
// mexCallMATLAB reports a failure, or the k-th poll for an interrupt finds one.
#ifndef LINKSEG_MXHOST_H
#define LINKSEG_MXHOST_H

#include "mex.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mxhost {

struct Destroy {
    void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using Array = std::unique_ptr<mxArray, Destroy>;

// ---- building inputs (the caller owns the result) ----
Array fullDouble(std::size_t m, std::size_t n, const std::vector<double>& re,
                 const std::vector<double>& im = {});
Array scalar(double v);
Array rowVector(const std::vector<double>& v);
Array columnVector(const std::vector<double>& v);
// Compressed-column sparse double; im non-empty makes it complex. nzmax defaults to
// the number of entries (at least 1, as hosts do).
Array sparseDouble(std::size_t m, std::size_t n, const std::vector<std::size_t>& jc,
                   const std::vector<std::size_t>& ir, const std::vector<double>& re,
                   const std::vector<double>& im = {}, std::size_t nzmax = 0);
Array sparseLogical(std::size_t m, std::size_t n, const std::vector<std::size_t>& jc,
                    const std::vector<std::size_t>& ir);
Array logical(std::size_t m, std::size_t n, const std::vector<std::uint8_t>& v);
Array uint32Column(const std::vector<std::uint32_t>& v);
// Any numeric class and shape; bytes are copied in (must match the element count).
Array numeric(mxClassID cls, const std::vector<std::size_t>& dims, const void* bytes = nullptr,
              bool complex = false);
Array cell(std::size_t m, std::size_t n, std::vector<Array> elements);
Array string(const std::string& s);
// Copy of an array, deep.
Array duplicate(const mxArray* a);

// ---- reading outputs ----
std::vector<double> values(const mxArray* a);   // real doubles, in stored order
std::vector<double> imagValues(const mxArray* a);
std::size_t rows(const mxArray* a);
std::size_t cols(const mxArray* a);

// ---- calling a module ----
struct Faults {
    long failArrayCreation = 0;  // 1-based: the k-th mxCreate* of the call returns null
    long failCalloc = 0;         // 1-based: the k-th mxCalloc/mxMalloc of the call returns null
    bool failCalls = false;      // every mexCallMATLAB reports a non-zero status
    // Creations and mxCalloc blocks larger than this many bytes return null, as a
    // host short of memory would (0: no limit). Lets fuzzing ask for huge but
    // valid results without exhausting the machine.
    std::size_t allocationLimit = 0;
    // 1-based: the k-th time a module asks whether the user has interrupted it
    // (utIsInterruptPending), the answer is yes.
    long interruptAtPoll = 0;
};

struct CallResult {
    bool ok = false;                 // returned normally
    bool escapedException = false;   // a C++ exception other than the host's error left the module
    std::string id;                  // error identifier given to mexErrMsgIdAndTxt
    std::string message;             // error text, exactly as passed
    std::string printed;             // everything mexPrintf wrote
    std::string evaluated;           // every mexEvalString command, each ending a line
    std::vector<Array> outputs;      // one per slot the host provided; null where unwritten
    bool wroteBeyondSlots = false;   // a slot past max(nlhs, 1) was written
    bool modifiedInputs = false;     // some input's data changed during the call
    std::size_t arraysLeftOver = 0;  // arrays the module created and neither returned nor freed
    std::size_t callocsLeftOver = 0; // mxCalloc blocks still held on a normal return
    long arraysCreated = 0;          // counts for fault-injection sweeps
    long callocs = 0;
    long calls = 0;                  // mexCallMATLAB calls made
    long polls = 0;                  // times the module asked for a pending interrupt
    mxArray* out(std::size_t k) const { return k < outputs.size() ? outputs[k].get() : nullptr; }
};

class Module {
public:
    // Loads <moduleDirectory()>/<name>.so, or the file itself when name is a path;
    // throws std::runtime_error when it cannot.
    explicit Module(const std::string& name);
    CallResult call(int nlhs, const std::vector<const mxArray*>& inputs,
                    const Faults& faults = Faults()) const;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    void (*entry_)(int, mxArray**, int, const mxArray**);
};

// Directory of the standalone module builds: LINKSEG_STANDALONE_DIR from the
// environment, else the one compiled in.
std::string moduleDirectory();

// True while a module's mexFunction runs (and no host-side function it called):
// lets a test's allocation hook fail only the module's own heap allocations.
bool inModuleCall();

// ---- host-side functions for mexCallMATLAB ----
using Function = std::function<int(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[])>;
void registerFunction(const std::string& name, Function f);
void clearFunctions();

}  // namespace mxhost

#endif
