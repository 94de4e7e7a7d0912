// summax_variants.h -- each instruction-set variant of the sum-of-maxima products,
// for the kernels' dispatch and for tests and benchmarks that check every variant
// the machine can run. All variants give the same bits.
#ifndef LINKSEG_SUMMAX_VARIANTS_H
#define LINKSEG_SUMMAX_VARIANTS_H

#include <cstdint>

namespace linkseg {
namespace summax {

enum class Isa { Baseline, Avx, Avx512 };

// Isa::Baseline (SSE2 on x86) is always available; the others when the variant is
// built in and the processor and operating system support it.
bool available(Isa isa);
const char* name(Isa isa);

// As sumMaxProduct / sumMaxProductUpper, run with the given variant (which must be
// available).
void product(Isa isa, const double* A, const double* B, double* C, std::int32_t n);
void productUpper(Isa isa, const double* A, const double* B, double* C, std::int32_t n);

// The variants themselves.
void productBaseline(const double* A, const double* B, double* C, std::int32_t n);
void productUpperBaseline(const double* A, const double* B, double* C, std::int32_t n);
void productAvx(const double* A, const double* B, double* C, std::int32_t n);
void productUpperAvx(const double* A, const double* B, double* C, std::int32_t n);
void productAvx512(const double* A, const double* B, double* C, std::int32_t n);
void productUpperAvx512(const double* A, const double* B, double* C, std::int32_t n);

}  // namespace summax
}  // namespace linkseg

#endif
