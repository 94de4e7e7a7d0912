// binomialblur.cpp -- the 5-tap binomial blur (see binomialblur.h).
// SPDX-License-Identifier: BSD-3-Clause
#include "imagegraph/binomialblur.h"

#include "core/interrupt.h"
#include "core/threads.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace linkseg {

namespace {

// Columns a thread takes at once, and the values one thread should have at least.
constexpr std::int32_t kColumnsPerPart = 16;
constexpr double kValuesPerThread = 1 << 18;

inline double taps(double m2, double m1, double c, double p1, double p2) {
    double y = (m2 + p2) * (1.0 / 16);
    y = y + (m1 + p1) * (4.0 / 16);
    return y + c * (6.0 / 16);
}

// One column down its rows: x and y nr values.
void downColumn(const double* x, std::int32_t nr, double* y) {
    const std::int32_t last = nr - 1;
    auto at = [&](std::int32_t i) { return x[i < 0 ? 0 : (i > last ? last : i)]; };
    const std::int32_t inner0 = std::min<std::int32_t>(2, nr), inner1 = std::max<std::int32_t>(inner0, nr - 2);
    for (std::int32_t i = 0; i < inner0; ++i) y[i] = taps(at(i - 2), at(i - 1), x[i], at(i + 1), at(i + 2));
    for (std::int32_t i = inner0; i < inner1; ++i) y[i] = taps(x[i - 2], x[i - 1], x[i], x[i + 1], x[i + 2]);
    for (std::int32_t i = inner1; i < nr; ++i) y[i] = taps(at(i - 2), at(i - 1), x[i], at(i + 1), at(i + 2));
}

// Column j of the pass along the rows of x (nr-by-nc) into y (nr values).
void alongRows(const double* x, std::int32_t nr, std::int32_t nc, std::int32_t j, double* y) {
    auto col = [&](std::int32_t k) {
        return x + static_cast<std::size_t>(k < 0 ? 0 : (k > nc - 1 ? nc - 1 : k)) * static_cast<std::size_t>(nr);
    };
    const double *m2 = col(j - 2), *m1 = col(j - 1), *c = col(j), *p1 = col(j + 1), *p2 = col(j + 2);
    for (std::int32_t i = 0; i < nr; ++i) y[i] = taps(m2[i], m1[i], c[i], p1[i], p2[i]);
}

}  // namespace

void binomialBlur(const double* a, std::int32_t nr, std::int32_t nc, double* b, int threads) {
    const std::size_t rows = static_cast<std::size_t>(nr), npix = rows * static_cast<std::size_t>(nc);
    // Left unset (not zeroed on this thread): the threads that fill them touch
    // their pages first.
    const std::unique_ptr<double[]> columnsFirst(new double[npix]), rowsFirst(new double[npix]);
    const std::int64_t parts = (nc + kColumnsPerPart - 1) / kColumnsPerPart;
    threads = threads::worthStarting(static_cast<double>(npix), kValuesPerThread,
                                     threads < 1 ? threads::threadCount() : threads);
    // Round 1: each part's columns of both first passes; round 2: each part's
    // columns of B from them (which read two columns beyond the part).
    threads::forEachPartInRounds({parts, 2 * parts}, threads, [&](std::int64_t p, int) {
        const bool second = p >= parts;
        const std::int32_t from = static_cast<std::int32_t>((second ? p - parts : p) * kColumnsPerPart);
        const std::int32_t to = std::min(nc, from + kColumnsPerPart);
        pollInterrupt();
        std::vector<double> down(second ? rows : 0);
        for (std::int32_t j = from; j < to; ++j) {
            const std::size_t at = static_cast<std::size_t>(j) * rows;
            if (!second) {
                downColumn(a + at, nr, columnsFirst.get() + at);
                alongRows(a, nr, nc, j, rowsFirst.get() + at);
                continue;
            }
            double* y = b + at;
            alongRows(columnsFirst.get(), nr, nc, j, y);
            downColumn(rowsFirst.get() + at, nr, down.data());
            for (std::size_t i = 0; i < rows; ++i) y[i] = (y[i] + down[i]) * 0.5;
        }
    });
}

}  // namespace linkseg
