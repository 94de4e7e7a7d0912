// SPDX-License-Identifier: BSD-3-Clause
// reference.h -- literal implementations of the element-wise kernels: the
// documented loops, word for word. The oracle of the differential tests and the
// baseline of the benchmarks.
#ifndef LINKSEG_TESTS_ELEMENTWISE_REFERENCE_H
#define LINKSEG_TESTS_ELEMENTWISE_REFERENCE_H

#include <cstdint>

namespace reference {

// For each column i, take vrow[i] once; for each row j, (vrow[i] + X[j, i]) + vcol[j].
inline void addRowCol(const double* X, const double* vrow, const double* vcol, double* Y, std::int32_t m,
                      std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        const double r = vrow[i];
        for (std::int32_t j = 0; j < m; ++j) {
            const std::int64_t e = j + static_cast<std::int64_t>(i) * m;
            Y[e] = (r + X[e]) + vcol[j];
        }
    }
}

// As addRowCol with multiplication: (vrow[i] * X[j, i]) * vcol[j].
inline void multiplyRowCol(const double* X, const double* vrow, const double* vcol, double* Y, std::int32_t m,
                           std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        const double r = vrow[i];
        for (std::int32_t j = 0; j < m; ++j) {
            const std::int64_t e = j + static_cast<std::int64_t>(i) * m;
            Y[e] = (r * X[e]) * vcol[j];
        }
    }
}

// For each row i, each column j, k from 0 to n-1: compare A(i, k) with B(k, j), take
// A(i, k) when A(i, k) >= B(k, j), else B(k, j), and add it to element (i, j), which
// starts at 0.
inline void sumMaxProduct(const double* A, const double* B, double* C, std::int32_t n) {
    const std::int64_t N = n;
    for (std::int64_t i = 0; i < N; ++i)
        for (std::int64_t j = 0; j < N; ++j) {
            double c = 0.0;
            for (std::int64_t k = 0; k < N; ++k) {
                if (A[i + k * N] >= B[k + j * N]) c += A[i + k * N];
                else c += B[k + j * N];
            }
            C[i + j * N] = c;
        }
}

// Set every element of C to 0; for each row i from 0 to n-2, each column j from i+1
// to n-1, k from 0 to n-1: d = A(i, k) - B(k, j); add A(i, k) when d >= 1e-8, else
// B(k, j), to element (i, j), which started at 0.
inline void sumMaxProductUpper(const double* A, const double* B, double* C, std::int32_t n) {
    const std::int64_t N = n;
    for (std::int64_t e = 0; e < N * N; ++e) C[e] = 0.0;
    for (std::int64_t i = 0; i + 1 < N; ++i)
        for (std::int64_t j = i + 1; j < N; ++j) {
            double c = 0.0;
            for (std::int64_t k = 0; k < N; ++k) {
                const double d = A[i + k * N] - B[k + j * N];
                if (d >= 1e-8) c += A[i + k * N];
                else c += B[k + j * N];
            }
            C[i + j * N] = c;
        }
}

}  // namespace reference

#endif
