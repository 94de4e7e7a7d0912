// SPDX-License-Identifier: BSD-3-Clause
// fuzz_module.cpp -- libFuzzer target for one module (LINKSEG_FUZZ_MODULE), driven
// through the standalone host. The input bytes decode into a call: input and
// output counts, each input's class, shape and values (NaN, +-Inf, -0, huge,
// fractional, values at the edges of index ranges), and optionally an injected
// fault. Any call must either return or end with a message; it must not write
// past its output slots, change its inputs, leave arrays or mxCalloc blocks
// behind, or let a C++ exception escape. Sanitizers catch the rest.
#include "mxhost.h"
#include "fuzz/decode.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace mxhost;

namespace {

using fuzzdecode::Reader;

// With LINKSEG_FUZZ_STATS set, how many calls returned and how many ended with
// which message, printed at exit: shows which paths a corpus reaches.
struct Stats {
    long calls = 0, returned = 0;
    std::vector<std::pair<std::string, long>> messages;
    void add(const CallResult& r) {
        ++calls;
        if (r.ok) { ++returned; return; }
        for (auto& m : messages)
            if (m.first == r.message) { ++m.second; return; }
        messages.emplace_back(r.message, 1);
    }
    ~Stats() {
        if (!std::getenv("LINKSEG_FUZZ_STATS")) return;
        std::fprintf(stderr, "%s: %ld calls, %ld returned\n", LINKSEG_FUZZ_MODULE, calls, returned);
        for (auto& m : messages) std::fprintf(stderr, "  %8ld  %s\n", m.second, m.first.c_str());
    }
};
Stats g_stats;

[[noreturn]] void finding(const char* what, const CallResult& r) {
    std::fprintf(stderr, "FINDING in %s: %s (message \"%s\")\n", LINKSEG_FUZZ_MODULE, what, r.message.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Module module(LINKSEG_FUZZ_MODULE);
    static bool registered = false;
    if (!registered) {
        // A host-side near-cluster function that marks every pair, as a host would.
        registerFunction("rukFindKcCluster", [](int, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
            std::size_t n = nrhs > 0 ? mxGetM(prhs[0]) : 0;
            plhs[0] = mxCreateLogicalMatrix(n, n);
            mxLogical* p = mxGetLogicals(plhs[0]);
            for (std::size_t k = 0; k < n * n; ++k) p[k] = 1;
            return 0;
        });
        registered = true;
    }
    Reader in(data, size);
    fuzzdecode::Call c = fuzzdecode::decodeCall(in);
    std::vector<const mxArray*> views;
    for (const Array& a : c.inputs) views.push_back(a.get());
    CallResult r = module.call(c.nlhs, views, c.faults);
    g_stats.add(r);
    if (r.escapedException) finding("a C++ exception escaped the module", r);
    if (!r.ok && r.message.empty()) finding("the call ended without a message", r);
    if (r.wroteBeyondSlots) finding("an output slot past max(nlhs,1) was written", r);
    if (r.modifiedInputs) finding("an input was modified", r);
    if (r.ok && r.arraysLeftOver) finding("arrays left over after a normal return", r);
    if (r.ok && r.callocsLeftOver) finding("mxCalloc memory left held after a normal return", r);
    if (r.ok && !r.out(0)) finding("a normal return without output 1", r);
    return 0;
}
