// sparseops.cpp -- the sparse matrix utility kernels.
#include "sparse/sparseops.h"

#include <cmath>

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

std::int32_t countValues(const double* pr, const double* pi, std::int32_t count, double thres) {
    std::int32_t kept = 0;
    if (pi) {
        for (std::int32_t k = 0; k < count; ++k) kept += keepComplex(pr[k], pi[k], thres);
    } else {
        for (std::int32_t k = 0; k < count; ++k) kept += keepReal(pr[k], thres);
    }
    return kept;
}
}  // namespace

std::int32_t countKept(const FullMatrix& a, double thres) {
    return countValues(a.pr, a.pi, static_cast<std::int32_t>(static_cast<std::int64_t>(a.m) * a.n), thres);
}

std::int32_t countKept(const SparseMatrix& a, double thres) { return countValues(a.pr, a.pi, a.nzmax, thres); }

void fillKept(const FullMatrix& a, double thres, const SparseOutput& out) {
    std::size_t k = 0;
    out.jc[0] = 0;
    for (std::int32_t c = 0; c < a.n; ++c) {
        const std::size_t base = words(c) * words(a.m);
        for (std::int32_t r = 0; r < a.m; ++r) {
            const std::size_t p = base + words(r);
            if (a.pi ? keepComplex(a.pr[p], a.pi[p], thres) : keepReal(a.pr[p], thres)) {
                out.pr[k] = a.pr[p];
                if (a.pi) out.pi[k] = a.pi[p];
                out.ir[k] = words(r);
                ++k;
            }
        }
        out.jc[c + 1] = k;
    }
}

void fillKept(const SparseMatrix& a, double thres, const SparseOutput& out) {
    std::size_t k = 0;
    out.jc[0] = 0;
    for (std::int32_t c = 0; c < a.n; ++c) {
        const std::int32_t lo = position(a.jc[c]);
        const std::int32_t hi = position(a.jc[c + 1]);
        for (std::int32_t p = lo; p < hi; ++p) {
            if (a.pi ? keepComplex(a.pr[p], a.pi[p], thres) : keepReal(a.pr[p], thres)) {
                out.pr[k] = a.pr[p];
                if (a.pi) out.pi[k] = a.pi[p];
                out.ir[k] = a.ir[p];
                ++k;
            }
        }
        out.jc[c + 1] = k;
    }
}

void scaleRowsAndColumns(const SparseMatrix& s, const double* rowFactors, const double* colFactors,
                         const SparseOutput& out) {
    for (std::int32_t c = 0; c < s.n; ++c) {
        const std::int32_t lo = position(s.jc[c]);
        const std::int32_t hi = position(s.jc[c + 1]);
        out.jc[c] = s.jc[c];
        for (std::int32_t k = lo; k < hi; ++k) {
            const std::int32_t r = position(s.ir[k]);
            out.ir[k] = s.ir[k];
            double re = s.pr[k];
            double im = s.pi ? s.pi[k] : 0.0;
            if (rowFactors) {
                re = re * rowFactors[r];
                im = im * rowFactors[r];
            }
            if (colFactors) {
                re = re * colFactors[c];
                im = im * colFactors[c];
            }
            out.pr[k] = re;
            if (s.pi) out.pi[k] = im;
        }
    }
    out.jc[s.n] = s.jc[s.n];
}

void multiplySymmetricLower(std::int32_t n, const double* pr, const std::size_t* ir, const std::size_t* jc,
                            const double* x, double* y) {
    for (std::int32_t i = 0; i < n; ++i) y[i] = 0.0;
    for (std::int32_t c = 0; c < n; ++c) {
        const std::int32_t lo = position(jc[c]);
        const std::int32_t hi = position(jc[c + 1]);
        for (std::int32_t k = lo; k < hi; ++k) {
            const double a = pr[k];
            const std::int32_t r = position(ir[k]);
            if (r == c) {
                y[c] = x[c] * a + y[c];
            } else if (r > c) {
                y[r] = x[c] * a + y[r];
                y[c] = x[r] * a + y[c];
            }
        }
    }
}

}  // namespace linkseg
