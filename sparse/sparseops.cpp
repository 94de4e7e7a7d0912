// SPDX-License-Identifier: BSD-3-Clause
// sparseops.cpp -- the sparse matrix utility kernels: the plain variants, the
// run-time choice of variant, and the symmetric product.
#include "core/interrupt.h"
#include "sparse/sparseops.h"

#include "sparse/sparseops_variants.h"

#define LINKSEG_COLUMNS_TARGET
#include "sparse/sparseops_columns.h"

#include <cmath>
#include <cstring>

namespace linkseg {

namespace {
inline std::size_t words(std::int32_t v) { return static_cast<std::size_t>(v); }
// A column start or stored position: the low 32 bits of the host's index word.
inline std::int32_t position(std::size_t word) { return static_cast<std::int32_t>(word); }

inline bool keepReal(double re, double thres) { return std::fabs(re) > thres; }
inline bool keepComplex(double re, double im, double thres) {
    const double sq = re * re + im * im;
    return std::sqrt(sq) > thres;
}

// Copies the kept values among positions [from, to) of pr (and pi), rows given by
// rowOf(p), to the output from position k on; returns the new k.
template <class RowOf>
std::size_t keepRange(const double* pr, const double* pi, std::size_t from, std::size_t to, double thres,
                      const SparseOutput& out, std::size_t k, RowOf rowOf) {
    if (pi) {
        for (std::size_t p = from; p < to; ++p)
            if (keepComplex(pr[p], pi[p], thres)) {
                out.pr[k] = pr[p];
                out.pi[k] = pi[p];
                out.ir[k] = rowOf(p);
                ++k;
            }
    } else {
        for (std::size_t p = from; p < to; ++p)
            if (keepReal(pr[p], thres)) {
                out.pr[k] = pr[p];
                out.ir[k] = rowOf(p);
                ++k;
            }
    }
    return k;
}
}  // namespace

namespace sparsevariants {

std::int32_t countValuesPlain(const double* pr, const double* pi, std::int32_t count, double thres) {
    std::int32_t kept = 0;
    if (pi) {
        for (std::int32_t k = 0; k < count; ++k) kept += keepComplex(pr[k], pi[k], thres);
    } else {
        for (std::int32_t k = 0; k < count; ++k) kept += keepReal(pr[k], thres);
    }
    return kept;
}

namespace {
// The plain variant's keep for the column walk of sparseops_columns.h.
struct PlainKeep {
    const double* pr;
    const double* pi;
    double thres;
    const SparseOutput& out;
    std::size_t full(std::size_t from, std::size_t to, std::size_t k) const {
        return keepRange(pr, pi, from, to, thres, out, k, [from](std::size_t p) { return p - from; });
    }
    std::size_t listed(std::size_t from, std::size_t to, const std::size_t* ir, std::size_t k) const {
        return keepRange(pr, pi, from, to, thres, out, k, [ir](std::size_t p) { return ir[p]; });
    }
};
}  // namespace

void fillFullPlain(const FullMatrix& a, double thres, const SparseOutput& out) {
    fillFullColumns(a, out, PlainKeep{a.pr, a.pi, thres, out});
}

void fillSparsePlain(const SparseMatrix& a, double thres, const SparseOutput& out) {
    fillSparseColumns(a, out, PlainKeep{a.pr, a.pi, thres, out});
}

void scaleEntriesPlain(const SparseMatrix& s, const double* rowFactors, const double* colFactors,
                       const SparseOutput& out) {
    const bool complex = s.pi != nullptr;
    auto entry = [&](std::size_t k, double f, bool column) {
        const std::size_t r = s.ir[k];
        out.ir[k] = r;
        double re = s.pr[k];
        double im = complex ? s.pi[k] : 0.0;
        if (rowFactors) {
            re = re * rowFactors[position(r)];
            im = im * rowFactors[position(r)];
        }
        if (column) {
            re = re * f;
            im = im * f;
        }
        out.pr[k] = re;
        if (complex) out.pi[k] = im;
    };
    if (!colFactors) {
        PollEvery poll;
        for (std::size_t k = 0, used = s.jc[s.n]; k < used; ++k) {
            poll.add(1);
            entry(k, 1.0, false);
        }
        return;
    }
    PollEvery poll;
    for (std::int32_t c = 0; c < s.n; ++c) {
        poll.add(s.jc[c + 1] - s.jc[c] + 1);
        for (std::size_t k = s.jc[c], hi = s.jc[c + 1]; k < hi; ++k) entry(k, colFactors[c], true);
    }
}

const Kernels& kernels(cpu::Level level) {
    static constexpr Kernels kPlain{countValuesPlain, fillFullPlain, fillSparsePlain, scaleEntriesPlain};
#if LINKSEG_SPARSE_AVX2
    static constexpr Kernels kAvx2{countValuesAvx2, fillFullAvx2, fillSparseAvx2, scaleEntriesAvx2};
    static constexpr cpu::Variants<Kernels> kVariants{&kPlain, &kAvx2, nullptr};
#else
    static constexpr cpu::Variants<Kernels> kVariants{&kPlain, nullptr, nullptr};
#endif
    return cpu::widest(kVariants, level);
}

}  // namespace sparsevariants

namespace {
// The kept values among count values, counted 2^18 at a time with a poll between.
std::int32_t countValues(const double* pr, const double* pi, std::int32_t count, double thres) {
    constexpr std::int32_t kStep = 1 << 18;
    const sparsevariants::Kernels& run = sparsevariants::kernels(cpu::level());
    std::int32_t kept = 0;
    for (std::int32_t from = 0; from < count; from += kStep) {
        pollInterrupt();
        const std::int32_t n = count - from < kStep ? count - from : kStep;
        const double* im = pi ? pi + from : nullptr;
        kept += run.countValues(pr + from, im, n, thres);
    }
    return kept;
}
}  // namespace

std::int32_t countKept(const FullMatrix& a, double thres) {
    return countValues(a.pr, a.pi, static_cast<std::int32_t>(static_cast<std::int64_t>(a.m) * a.n), thres);
}

std::int32_t countKept(const SparseMatrix& a, double thres) { return countValues(a.pr, a.pi, a.nzmax, thres); }

void fillKept(const FullMatrix& a, double thres, const SparseOutput& out) {
    sparsevariants::kernels(cpu::level()).fillFull(a, thres, out);
}

void fillKept(const SparseMatrix& a, double thres, const SparseOutput& out) {
    sparsevariants::kernels(cpu::level()).fillSparse(a, thres, out);
}

// For a well-formed structure (jc[0] = 0, starts non-decreasing, rows below 2^31)
// the per-column copies of jc in the documented loop are one copy of jc, and
// without column factors the entries need no column structure at all.
void scaleRowsAndColumns(const SparseMatrix& s, const double* rowFactors, const double* colFactors,
                         const SparseOutput& out) {
    std::memcpy(out.jc, s.jc, (words(s.n) + 1) * sizeof(std::size_t));
    if (!rowFactors && !colFactors) {
        const std::size_t used = s.jc[s.n], step = std::size_t{1} << 18;
        for (std::size_t from = 0; from < used; from += step) {
            pollInterrupt();
            const std::size_t count = used - from < step ? used - from : step;
            std::memcpy(out.ir + from, s.ir + from, count * sizeof(std::size_t));
            std::memcpy(out.pr + from, s.pr + from, count * sizeof(double));
            if (s.pi) std::memcpy(out.pi + from, s.pi + from, count * sizeof(double));
        }
        return;
    }
    sparsevariants::kernels(cpu::level()).scaleEntries(s, rowFactors, colFactors, out);
}

// y[c] only changes while column c is visited (as the diagonal, or as the column
// of an entry below it) or, as y[r], while an earlier column is; it is therefore
// accumulated in a register through column c, the same additions in the same order.
void multiplySymmetricLower(const SparseMatrix& W, const double* x, double* y) {
    const std::int32_t n = W.n;
    const double* const pr = W.pr;
    const std::size_t* const ir = W.ir;
    const std::size_t* const jc = W.jc;
    if (n > 0) std::memset(y, 0, words(n) * sizeof(double));
    PollEvery poll;
    for (std::int32_t c = 0; c < n; ++c) {
        const std::int32_t lo = position(jc[c]);
        const std::int32_t hi = position(jc[c + 1]);
        poll.add(static_cast<std::size_t>(hi > lo ? hi - lo : 0) + 1);
        const double xc = x[c];
        double yc = y[c];
        for (std::int32_t k = lo; k < hi; ++k) {
            const double a = pr[k];
            const std::int32_t r = position(ir[k]);
            if (r == c) {
                yc = xc * a + yc;
            } else if (r > c) {
                y[r] = xc * a + y[r];
                yc = x[r] * a + yc;
            }
        }
        y[c] = yc;
    }
}

}  // namespace linkseg
