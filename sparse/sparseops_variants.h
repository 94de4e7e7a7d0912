// SPDX-License-Identifier: BSD-3-Clause
// sparseops_variants.h -- the instruction-set variants behind the sparse kernels.
//
// The kernels of sparseops.h pick a variant at run time (cpu/dispatch.h): the
// AVX2 one when the kernels run at level Avx2 or above, else the plain one. Both
// give the same bits (the same operations on every element, no fused
// multiply-add); tests run each variant the machine supports against the literal
// references.
#ifndef LINKSEG_SPARSEOPS_VARIANTS_H
#define LINKSEG_SPARSEOPS_VARIANTS_H

#include "cpu/dispatch.h"
#include "sparse/sparseops.h"

// The AVX2 variants move the host's index words four to a vector, so they exist
// where those words are 64 bits wide.
#if LINKSEG_CPU_VARIANTS && defined(__x86_64__)
#define LINKSEG_SPARSE_AVX2 1
#else
#define LINKSEG_SPARSE_AVX2 0
#endif

namespace linkseg {
namespace sparsevariants {

// Values among count (pr, and pi when not null) that pass the keep rule.
std::int32_t countValuesPlain(const double* pr, const double* pi, std::int32_t count, double thres);
void fillFullPlain(const FullMatrix& a, double thres, const SparseOutput& out);
void fillSparsePlain(const SparseMatrix& a, double thres, const SparseOutput& out);
// The entries of scaleRowsAndColumns (ir, pr and pi at positions 0 ... jc[n]-1)
// when at least one factor vector is given.
void scaleEntriesPlain(const SparseMatrix& s, const double* rowFactors, const double* colFactors,
                       const SparseOutput& out);

#if LINKSEG_SPARSE_AVX2
std::int32_t countValuesAvx2(const double* pr, const double* pi, std::int32_t count, double thres);
void fillFullAvx2(const FullMatrix& a, double thres, const SparseOutput& out);
void fillSparseAvx2(const SparseMatrix& a, double thres, const SparseOutput& out);
void scaleEntriesAvx2(const SparseMatrix& s, const double* rowFactors, const double* colFactors,
                      const SparseOutput& out);
#endif

}  // namespace sparsevariants
}  // namespace linkseg

#endif
