// sparse_results.h -- reading a module's sparse or full output in the gateway
// tests, and comparing doubles bit for bit.
#ifndef LINKSEG_TESTS_SPARSE_RESULTS_H
#define LINKSEG_TESTS_SPARSE_RESULTS_H

#include "mxhost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sparsetest {

inline std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Same bits, or both NaN.
inline ::testing::AssertionResult sameValues(const std::vector<double>& got, const std::vector<double>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " values, expected " << want.size();
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (std::isnan(got[k]) && std::isnan(want[k])) continue;
        if (bitsOf(got[k]) != bitsOf(want[k]))
            return ::testing::AssertionFailure() << "value " << k << " is " << got[k] << ", expected " << want[k];
    }
    return ::testing::AssertionSuccess();
}

// Everything of a sparse array: size, capacity, structure, stored values.
struct Sparse {
    std::size_t m = 0, n = 0, nzmax = 0;
    bool complex = false;
    std::vector<std::size_t> jc, ir;  // ir: the stored entries only
    std::vector<double> re, im;       // likewise; im empty when real
    std::vector<double> spareRe;      // value slots from jc[n] to nzmax-1
};

inline Sparse readSparse(const mxArray* a) {
    Sparse s;
    s.m = mxGetM(a);
    s.n = mxGetN(a);
    s.nzmax = mxGetNzmax(a);
    s.complex = mxIsComplex(a);
    const mwIndex* jc = mxGetJc(a);
    const mwIndex* ir = mxGetIr(a);
    s.jc.assign(jc, jc + s.n + 1);
    const std::size_t used = s.jc.back();
    s.ir.assign(ir, ir + used);
    s.re.assign(mxGetPr(a), mxGetPr(a) + used);
    if (s.complex) s.im.assign(mxGetPi(a), mxGetPi(a) + used);
    s.spareRe.assign(mxGetPr(a) + used, mxGetPr(a) + s.nzmax);
    return s;
}

// A call's common promises: a slot beyond the provided ones is never written, inputs
// stay as they were, nothing is left behind.
inline void expectCleanCall(const mxhost::CallResult& r) {
    EXPECT_FALSE(r.escapedException);
    EXPECT_FALSE(r.wroteBeyondSlots);
    EXPECT_FALSE(r.modifiedInputs);
    EXPECT_EQ(r.arraysLeftOver, 0u);
}

}  // namespace sparsetest

#endif
