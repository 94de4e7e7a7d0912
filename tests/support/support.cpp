// SPDX-License-Identifier: BSD-3-Clause
// support.cpp -- see support.h.
#include "support/support.h"

#include "support/valid_calls.h"

namespace support {

::testing::AssertionResult sameValues(const std::vector<double>& got, const std::vector<double>& want, NaNs nans) {
    // Lengths are compared first because firstDifference answers 0 for unequal lengths, and an
    // empty vector has no value 0 to print.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " values, expected " << want.size();
    const long k = firstDifference(got, want, nans);
    if (k >= 0)
        return ::testing::AssertionFailure() << "value " << k << " is " << got[static_cast<std::size_t>(k)]
                                             << ", expected " << want[static_cast<std::size_t>(k)];
    return ::testing::AssertionSuccess();
}

// The directory goes first, so a dot in a directory name does no harm; the rest is cut at its
// first dot. For example build.d/peaktotal.mexa64 gives peaktotal.
std::string moduleName(const mxhost::Module& m) {
    std::string name = m.name();
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

namespace {

// Everything a call gave back, bit for bit, for comparing two runs of one call.
struct Answer {
    // Empty when the call succeeded, otherwise the identifier and the message.
    std::string error;
    // A slot adds one entry if it is empty, two for a full array and three for a sparse one.
    std::vector<std::size_t> shapes;                // rows, columns, stored entries of each slot
    std::vector<std::vector<std::uint64_t>> data;   // real then imaginary bits, or the raw bytes
    bool operator==(const Answer& o) const { return error == o.error && shapes == o.shapes && data == o.data; }
};

// Flattens a result into plain vectors that own their contents, so that it can be compared after
// the result and its arrays are gone.
Answer answerOf(const mxhost::CallResult& r) {
    Answer a;
    if (!r.ok) a.error = r.id + ": " + r.message;
    for (const auto& o : r.outputs) {
        std::vector<std::uint64_t> bits;
        // An empty slot still gets an entry in both vectors, so data keeps one element for each
        // output.
        if (!o) {
            a.shapes.push_back(0);
            a.data.push_back(bits);
            continue;
        }
        const mxArray* x = o.get();
        a.shapes.push_back(mxhost::rows(x));
        a.shapes.push_back(mxhost::cols(x));
        if (mxIsSparse(x)) {
            const std::size_t n = mxGetN(x);
            a.shapes.push_back(mxGetJc(x)[n]);
            // The column starts and row indices go in with the values; otherwise equal values at
            // different positions would compare as equal.
            for (std::size_t k = 0; k <= n; ++k) bits.push_back(mxGetJc(x)[k]);
            for (std::size_t k = 0; k < mxGetJc(x)[n]; ++k) bits.push_back(mxGetIr(x)[k]);
        }
        if (mxIsDouble(x)) {
            for (double v : mxhost::values(x)) bits.push_back(bitsOf(v));
            if (mxIsComplex(x))
                for (double v : mxhost::imagValues(x)) bits.push_back(bitsOf(v));
        } else {
            // A sparse array that is not double has only its stored entries read, not rows times
            // columns. Each byte becomes one element of bits.
            const std::size_t count = mxIsSparse(x) ? mxGetJc(x)[mxGetN(x)] : mxGetNumberOfElements(x);
            const std::size_t bytes = count * mxGetElementSize(x);
            const auto* p = static_cast<const unsigned char*>(mxGetData(x));
            for (std::size_t k = 0; k < bytes; ++k) bits.push_back(p[k]);
        }
        a.data.push_back(bits);
    }
    return a;
}

// Runs each valid call and expects it to succeed cleanly. A call that is not repeatable leaves a
// blank Answer, which keeps the positions aligned and compares equal in both runs.
std::vector<Answer> serve(const mxhost::Module& m, const std::vector<ValidCall>& calls) {
    std::vector<Answer> answers;
    for (const ValidCall& c : calls) {
        const mxhost::CallResult r = m.call(c.nlhs, c.views());
        EXPECT_TRUE(r.ok) << c.module << ": a valid call failed: " << r.message;
        expectCleanCall(r);
        answers.push_back(c.repeatable ? answerOf(r) : Answer());
    }
    return answers;
}

}  // namespace

void expectRefusals(const mxhost::Module& m, const std::vector<Refusal>& table) {
    const std::string module = moduleName(m);
    const std::vector<ValidCall> calls = validCalls(module);
    EXPECT_FALSE(calls.empty()) << module << " has no valid call in tests/support/valid_calls.cpp";
    // Recorded before the first refusal, as the reference for the run after the table.
    const std::vector<Answer> before = serve(m, calls);
    for (std::size_t k = 0; k < table.size(); ++k) {
        const Refusal& c = table[k];
        SCOPED_TRACE(module + " refusal " + std::to_string(k + 1) + " (" + c.reason + ")");
        // The checks below are EXPECTs, so one wrong refusal does not stop the rest of the table
        // or the final run of valid calls.
        const mxhost::CallResult r = m.call(c.nlhs, c.inputs);
        EXPECT_FALSE(r.ok) << module << ": " << c.message;
        EXPECT_FALSE(r.escapedException) << c.message;
        EXPECT_EQ(r.id, "linkseg:" + module + ":" + c.reason) << c.message;
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.arraysCreated, 0) << c.message;
        // An upper bound, not an exact count, since a check may fail before all of the allowed
        // blocks are taken.
        EXPECT_LE(r.callocs, c.scratchAllowed) << c.message;
        EXPECT_EQ(r.printed, "") << c.message;
        EXPECT_EQ(r.calls, 0) << c.message;
        EXPECT_EQ(r.arraysLeftOver, 0u) << c.message;
        EXPECT_EQ(r.callocsLeftOver, 0u) << c.message;
        EXPECT_FALSE(r.wroteBeyondSlots) << c.message;
        EXPECT_FALSE(r.modifiedInputs) << c.message;
        // The slots exist even for a refused call, but each must be empty.
        for (const auto& o : r.outputs) EXPECT_EQ(o.get(), nullptr) << c.message << ": an output was delivered";
    }
    // Uses the same module and the same calls in the same order, so any difference comes from
    // state the module kept or from an output that does not repeat.
    const std::vector<Answer> after = serve(m, calls);
    EXPECT_TRUE(before == after) << module << ": the valid calls answer differently after the refusals";
}

}  // namespace support
