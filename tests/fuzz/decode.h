// SPDX-License-Identifier: BSD-3-Clause
// decode.h -- the byte format of the fuzz target's input: how bytes decode into
// a call's arrays. Shared by the fuzz target and by make_valid_calls, which
// encodes the valid calls in it and decodes them back to check them.
#ifndef LINKSEG_TESTS_FUZZ_DECODE_H
#define LINKSEG_TESTS_FUZZ_DECODE_H

#include "mxhost.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace fuzzdecode {

using namespace mxhost;

// Values a byte of 110 ... 169 stands for, and the dimensions a byte stands for.
inline const double kSpecial[] = {
    0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.4, 2.5, -0.5, -0.6, 1e-8, 1e-9,
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), 1e10, -1e10, 2147483647.0, 2147483648.0,
    -2147483648.0, -2147483649.0, 4294967295.0, 4294967296.0, 1e300, -1e300, 1.2, 1.19, 1.21,
    1e-300, 5e-324, 9007199254740993.0, 3.0};
constexpr std::size_t kSpecialCount = sizeof kSpecial / sizeof *kSpecial;
constexpr std::size_t kDims[] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 7, 9, 16};

class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    std::uint8_t byte() { return i_ < n_ ? p_[i_++] : 0; }
    bool done() const { return i_ >= n_; }
    double value() {
        std::uint8_t b = byte();
        if (b < 110) return static_cast<double>(b % 11);               // small whole numbers
        if (b < 170) return kSpecial[(b - 110) % kSpecialCount];
        if (b < 220) return (b - 170) / 8.0;                          // fractions 0 ... 6.125
        double d;
        std::uint8_t raw[8];
        for (auto& r : raw) r = byte();
        std::memcpy(&d, raw, sizeof d);
        return d;
    }
    std::uint32_t index() {
        std::uint8_t b = byte();
        if (b < 200) return b % 20u;
        if (b < 230) return 0xFFFFFFFFu - (b % 3u);
        return (static_cast<std::uint32_t>(byte()) << 24) | (static_cast<std::uint32_t>(byte()) << 16) |
               (static_cast<std::uint32_t>(byte()) << 8) | byte();
    }
    std::size_t dim(bool allowHuge) {
        std::uint8_t b = byte();
        if (allowHuge && b >= 250) return b & 1 ? (std::size_t{1} << 31) : (std::size_t{1} << 32) + 1;
        return kDims[b % 12];
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t i_ = 0;
};

inline Array decodeArray(Reader& in, int depth);

// A shape whose element count stays small; a huge dimension only beside a zero.
inline void shape(Reader& in, std::size_t& m, std::size_t& n) {
    m = in.dim(true);
    n = in.dim(true);
    const std::size_t big = std::size_t{1} << 31;
    if ((m >= big && n != 0) || (n >= big && m != 0)) {
        if (m >= big) m = 3;
        if (n >= big) n = 3;
    }
    while (m * n > 4096) m /= 2;
}

inline Array sparse(Reader& in, bool complex, bool logicalClass) {
    std::size_t m = in.dim(true), n = in.dim(false);
    if (m >= (std::size_t{1} << 31) && (in.byte() & 1)) m = 5;
    std::vector<std::size_t> jc{0}, ir;
    std::vector<double> re, im;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t row = 0;
        std::size_t count = m ? in.byte() % 4 : 0;
        for (std::size_t k = 0; k < count && row < m; ++k) {
            row += in.byte() % 3;
            if (row >= m) break;
            ir.push_back(row);
            re.push_back(in.value());
            if (complex) im.push_back(in.value());
            ++row;
        }
        jc.push_back(ir.size());
    }
    std::size_t extra = in.byte() % 3;  // spare capacity beyond the entries
    if (logicalClass) return sparseLogical(m, n, jc, ir);
    return sparseDouble(m, n, jc, ir, re, im, ir.size() + extra);
}

inline Array decodeArray(Reader& in, int depth) {
    std::uint8_t cls = in.byte() % 13;
    std::size_t m, n;
    switch (cls) {
    case 0: case 1: {  // full double, real or complex
        shape(in, m, n);
        std::vector<double> re(m * n), im;
        for (double& v : re) v = in.value();
        if (cls == 1) {
            im.resize(m * n);
            for (double& v : im) v = in.value();
        }
        return fullDouble(m, n, re, im);
    }
    case 2: case 3: return sparse(in, cls == 3, false);
    case 4: {
        shape(in, m, n);
        std::vector<std::uint8_t> v(m * n);
        for (auto& b : v) b = in.byte() % 3 == 0 ? 0 : 1;
        return logical(m, n, v);
    }
    case 5: {  // uint32, usually a column as index pairs are
        shape(in, m, n);
        if (in.byte() & 1) { m *= n; n = 1; }
        std::vector<std::uint32_t> v(m * n);
        for (auto& x : v) x = in.index();
        return numeric(mxUINT32_CLASS, {m, n}, v.data());
    }
    case 6: {  // other integer classes
        static const mxClassID ints[] = {mxINT8_CLASS, mxUINT8_CLASS, mxINT16_CLASS, mxINT32_CLASS,
                                         mxINT64_CLASS, mxUINT64_CLASS};
        mxClassID c = ints[in.byte() % 6];
        shape(in, m, n);
        std::vector<std::uint8_t> bytes(m * n * 8);
        for (auto& b : bytes) b = in.byte() % 7;
        return numeric(c, {m, n}, bytes.data());
    }
    case 7: {
        shape(in, m, n);
        std::vector<float> v(m * n);
        for (float& x : v) x = static_cast<float>(in.value());
        return numeric(mxSINGLE_CLASS, {m, n}, v.data());
    }
    case 8: return string(std::string(in.byte() % 5, 'a'));
    case 9: {
        if (depth > 0) return scalar(in.value());
        std::size_t count = in.byte() % 5;
        std::vector<Array> e;
        for (std::size_t k = 0; k < count; ++k) e.push_back(decodeArray(in, depth + 1));
        bool row = in.byte() & 1;
        return cell(row ? 1 : count, row ? count : 1, std::move(e));
    }
    case 10: return sparse(in, false, true);
    case 11: {  // 3-d double
        std::size_t a = in.dim(false) % 4, b = in.dim(false) % 4, c = 2;
        std::vector<double> v(a * b * c);
        for (double& x : v) x = in.value();
        return numeric(mxDOUBLE_CLASS, {a, b, c}, v.data());
    }
    default: {  // a small double scalar or row: the most common argument
        std::size_t len = 1 + in.byte() % 3;
        std::vector<double> v(len);
        for (double& x : v) x = in.value();
        return rowVector(v);
    }
    }
}

// A whole call: input count, output count, an optional injected fault, the inputs.
struct Call {
    int nlhs = 0;
    Faults faults;
    std::vector<Array> inputs;
};

inline Call decodeCall(Reader& in) {
    Call c;
    const int nrhs = in.byte() % 7;
    c.nlhs = in.byte() % 5;
    c.faults.allocationLimit = std::size_t{64} << 20;   // larger results fail as on a host short of memory
    const std::uint8_t f = in.byte();
    if (f >= 200) c.faults.failArrayCreation = 1 + f % 4;
    else if (f >= 180) c.faults.failCalloc = 1 + f % 3;
    else if (f >= 175) c.faults.failCalls = true;
    for (int k = 0; k < nrhs; ++k) c.inputs.push_back(decodeArray(in, 0));
    return c;
}

}  // namespace fuzzdecode

#endif
