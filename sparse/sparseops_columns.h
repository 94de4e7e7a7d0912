// SPDX-License-Identifier: BSD-3-Clause
// sparseops_columns.h -- the walk over the columns that fills the kept entries of
// a full or a sparse matrix, written once for every variant. Each column's kept
// entries are appended by the variant's keep: keep.full(from, to, k) for positions
// [from, to) of a full column (row p - from), keep.listed(from, to, ir, k) for
// those of a sparse one (row ir[p]); each returns the next output position. The
// walk writes the column starts and polls once a column.
//
// Included once by the source file of each variant, which first defines
// LINKSEG_COLUMNS_TARGET as its target attribute (empty for the plain variant), so
// that the variant's keep is inlined into the walk. Everything here has internal
// linkage, so code built for a wider set never stands in for a narrower caller.
#ifndef LINKSEG_SPARSEOPS_COLUMNS_H
#define LINKSEG_SPARSEOPS_COLUMNS_H

#include "core/interrupt.h"
#include "sparse/sparseops.h"

#include <cstddef>
#include <cstdint>

#ifndef LINKSEG_COLUMNS_TARGET
#error "define LINKSEG_COLUMNS_TARGET (the variant's target attribute) before including sparseops_columns.h"
#endif

namespace linkseg {
namespace sparsevariants {
namespace {

template <class Keep>
LINKSEG_COLUMNS_TARGET inline void fillFullColumns(const FullMatrix& a, const SparseOutput& out, const Keep& keep) {
    std::size_t k = 0;
    out.jc[0] = 0;
    const std::size_t m = static_cast<std::size_t>(a.m);
    PollEvery poll;
    for (std::int32_t c = 0; c < a.n; ++c) {
        poll.add(m + 1);
        const std::size_t base = static_cast<std::size_t>(c) * m;
        k = keep.full(base, base + m, k);
        out.jc[c + 1] = k;
    }
}

template <class Keep>
LINKSEG_COLUMNS_TARGET inline void fillSparseColumns(const SparseMatrix& a, const SparseOutput& out, const Keep& keep) {
    std::size_t k = 0;
    out.jc[0] = 0;
    PollEvery poll;
    for (std::int32_t c = 0; c < a.n; ++c) {
        // A column start: the low 32 bits of the host's index word.
        const std::int32_t lo = static_cast<std::int32_t>(a.jc[c]);
        const std::int32_t hi = static_cast<std::int32_t>(a.jc[c + 1]);
        poll.add(static_cast<std::size_t>(hi > lo ? hi - lo : 0) + 1);
        if (lo < hi) k = keep.listed(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi), a.ir, k);
        out.jc[c + 1] = k;
    }
}

}  // namespace
}  // namespace sparsevariants
}  // namespace linkseg

#endif
