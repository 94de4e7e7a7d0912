// SPDX-License-Identifier: BSD-3-Clause
// reference.h -- literal implementations of the sparse kernels: the documented
// loops word for word, 32-bit counts and positions, no restructuring. The oracle
// of the differential tests and the baseline of the benchmarks.
#ifndef LINKSEG_TESTS_SPARSE_REFERENCE_H
#define LINKSEG_TESTS_SPARSE_REFERENCE_H

#include "sparse/sparseops.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace reference {

using linkseg::FullMatrix;
using linkseg::SparseMatrix;
using linkseg::SparseOutput;

// A null pi means a real matrix. The squares are formed directly, without scaling, so parts of
// 1e200 overflow to an infinite magnitude and parts of 1e-200 underflow to 0.
inline double magnitude(const double* pr, const double* pi, std::int64_t k) {
    if (pi) return std::sqrt(pr[k] * pr[k] + pi[k] * pi[k]);
    return std::fabs(pr[k]);
}

// The product m * n is formed in 32 bits, so it must stay below 2^31. The comparison is strict: an
// entry equal to thres is not counted, and neither is one whose magnitude is NaN. A NaN thres
// gives 0.
inline std::int32_t countKept(const FullMatrix& a, double thres) {
    const std::int32_t count = a.m * a.n;
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < count; ++k)
        if (magnitude(a.pr, a.pi, k) > thres) kept = kept + 1;
    return kept;
}

// The loop runs over all nzmax value slots, not just the jc[n] stored entries. The count can
// therefore exceed what fillKept writes, and it serves as a capacity rather than as the number of
// entries.
inline std::int32_t countKept(const SparseMatrix& a, double thres) {
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < a.nzmax; ++k)
        if (magnitude(a.pr, a.pi, k) > thres) kept = kept + 1;
    return kept;
}

// out needs room for countKept entries and n + 1 column starts, and out.pi wherever a.pi is set.
// jc[c + 1] starts as a copy of jc[c] and grows with each kept entry, so an empty column repeats
// the previous total.
inline void fillKept(const FullMatrix& a, double thres, const SparseOutput& out) {
    std::int64_t k = 0;
    out.jc[0] = 0;
    for (std::int32_t c = 0; c < a.n; ++c) {
        out.jc[c + 1] = out.jc[c];
        for (std::int32_t r = 0; r < a.m; ++r) {
            // The cast widens the column offset before it is multiplied.
            const std::int64_t p = r + static_cast<std::int64_t>(c) * a.m;
            if (magnitude(a.pr, a.pi, p) > thres) {
                out.pr[k] = a.pr[p];
                if (a.pi) out.pi[k] = a.pi[p];
                out.ir[k] = static_cast<std::size_t>(r);
                out.jc[c + 1] = out.jc[c + 1] + 1;
                k = k + 1;
            }
        }
    }
}

// Only the slots between jc[c] and jc[c + 1] are read, so spare slots are not copied. The entries
// of a column keep their input order.
inline void fillKept(const SparseMatrix& a, double thres, const SparseOutput& out) {
    std::int64_t k = 0;
    out.jc[0] = 0;
    for (std::int32_t c = 0; c < a.n; ++c) {
        out.jc[c + 1] = out.jc[c];
        const std::int32_t lo = static_cast<std::int32_t>(a.jc[c]);
        const std::int32_t hi = static_cast<std::int32_t>(a.jc[c + 1]);
        if (lo < hi) {
            for (std::int32_t p = lo; p <= hi - 1; ++p) {
                if (magnitude(a.pr, a.pi, p) > thres) {
                    out.pr[k] = a.pr[p];
                    if (a.pi) out.pi[k] = a.pi[p];
                    out.ir[k] = a.ir[p];
                    out.jc[c + 1] = out.jc[c + 1] + 1;
                    k = k + 1;
                }
            }
        }
    }
}

inline void scaleRowsAndColumns(const SparseMatrix& s, const double* rowFactors, const double* colFactors,
                                const SparseOutput& out) {
    // Which factor arrays are null decides the mode; with neither given the values are copied.
    enum { ROWS, COLUMNS, BOTH, COPY } mode;
    if (rowFactors && !colFactors) mode = ROWS;
    else if (!rowFactors && colFactors) mode = COLUMNS;
    else if (rowFactors && colFactors) mode = BOTH;
    else mode = COPY;
    for (std::int32_t c = 0; c < s.n; ++c) {
        out.jc[c] = s.jc[c];
        const std::int32_t lo = static_cast<std::int32_t>(s.jc[c]);
        const std::int32_t hi = static_cast<std::int32_t>(s.jc[c + 1]);
        for (std::int32_t k = lo; k <= hi - 1; ++k) {
            const std::int32_t r = static_cast<std::int32_t>(s.ir[k]);
            // Entry k goes to slot k, so out needs room for jc[n] entries, and a product that
            // comes out as zero stays stored.
            out.ir[k] = static_cast<std::size_t>(r);
            switch (mode) {
            case ROWS:
                out.pr[k] = s.pr[k] * rowFactors[r];
                if (s.pi) out.pi[k] = s.pi[k] * rowFactors[r];
                break;
            case COLUMNS:
                out.pr[k] = s.pr[k] * colFactors[c];
                if (s.pi) out.pi[k] = s.pi[k] * colFactors[c];
                break;
            case BOTH:
                // The grouping is part of the result, because floating-point products are not
                // associative. With value 1e200, row factor 1e200 and column factor 1e-200 this
                // gives Inf, while multiplying the factors first would give about 1e200.
                out.pr[k] = (s.pr[k] * rowFactors[r]) * colFactors[c];
                if (s.pi) out.pi[k] = (s.pi[k] * rowFactors[r]) * colFactors[c];
                break;
            case COPY:
                out.pr[k] = s.pr[k];
                if (s.pi) out.pi[k] = s.pi[k];
                break;
            }
        }
    }
    // The loop writes only the starts of columns 0 to n - 1; this closes the last column.
    out.jc[s.n] = s.jc[s.n];
}

inline void multiplySymmetricLower(std::int32_t n, const double* pr, const std::size_t* ir, const std::size_t* jc,
                                   const double* x, double* y) {
    // y is cleared before x is read, so the two must not overlap.
    for (std::int32_t i = 0; i < n; ++i) y[i] = 0.0;
    for (std::int32_t c = 0; c < n; ++c) {
        const std::int32_t lo = static_cast<std::int32_t>(jc[c]);
        const std::int32_t hi = static_cast<std::int32_t>(jc[c + 1]);
        for (std::int32_t k = lo; k < hi; ++k) {
            const double a = pr[k];
            const std::int32_t r = static_cast<std::int32_t>(ir[k]);
            // A diagonal entry counts once. An entry below it also stands for its mirror: a = 3 at
            // (1, 0) with x = (1, 2) adds 3 to y[1] and 6 to y[0]. Entries above the diagonal are
            // ignored.
            if (r == c) {
                const double t = x[c] * a;
                y[c] = t + y[c];
            } else if (r > c) {
                const double t1 = x[c] * a;
                y[r] = t1 + y[r];
                const double t2 = x[r] * a;
                y[c] = t2 + y[c];
            }
        }
    }
}

}  // namespace reference

#endif
