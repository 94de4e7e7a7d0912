// summax.cpp -- the sum-of-maxima products.
#include "elementwise/summax.h"

#include <cstddef>

namespace linkseg {

void sumMaxProduct(const double* A, const double* B, double* C, std::int32_t n32) {
    const std::ptrdiff_t n = n32;
    for (std::ptrdiff_t i = 0; i < n; ++i)
        for (std::ptrdiff_t j = 0; j < n; ++j) {
            double s = 0.0;
            for (std::ptrdiff_t k = 0; k < n; ++k) {
                const double a = A[i + k * n], b = B[k + j * n];
                s += (a >= b) ? a : b;
            }
            C[i + j * n] = s;
        }
}

void sumMaxProductUpper(const double* A, const double* B, double* C, std::int32_t n32) {
    const std::ptrdiff_t n = n32;
    for (std::ptrdiff_t e = 0; e < n * n; ++e) C[e] = 0.0;
    for (std::ptrdiff_t i = 0; i + 1 < n; ++i)
        for (std::ptrdiff_t j = i + 1; j < n; ++j) {
            double s = 0.0;
            for (std::ptrdiff_t k = 0; k < n; ++k) {
                const double a = A[i + k * n], b = B[k + j * n];
                s += (a - b >= 1e-8) ? a : b;
            }
            C[i + j * n] = s;
        }
}

}  // namespace linkseg
