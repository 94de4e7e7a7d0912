// SPDX-License-Identifier: BSD-3-Clause
// summax_variants.h -- the instruction-set variants of the sum-of-maxima products,
// for the kernels' dispatch and for tests and benchmarks that check every variant
// the machine can run. All variants give the same bits.
#ifndef LINKSEG_SUMMAX_VARIANTS_H
#define LINKSEG_SUMMAX_VARIANTS_H

#include "cpu/dispatch.h"

#include <cstdint>

namespace linkseg {
namespace summax {

// As sumMaxProduct / sumMaxProductUpper, run with the widest variant at or below
// the given level (which the machine must run).
void product(cpu::Level level, const double* A, const double* B, double* C, std::int32_t n);
void productUpper(cpu::Level level, const double* A, const double* B, double* C, std::int32_t n);

// The variants themselves.
void productPlain(const double* A, const double* B, double* C, std::int32_t n);
void productUpperPlain(const double* A, const double* B, double* C, std::int32_t n);
#if LINKSEG_CPU_VARIANTS
void productAvx2(const double* A, const double* B, double* C, std::int32_t n);
void productUpperAvx2(const double* A, const double* B, double* C, std::int32_t n);
void productAvx512(const double* A, const double* B, double* C, std::int32_t n);
void productUpperAvx512(const double* A, const double* B, double* C, std::int32_t n);
#endif

}  // namespace summax
}  // namespace linkseg

#endif
