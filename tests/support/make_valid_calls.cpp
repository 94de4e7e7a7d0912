// SPDX-License-Identifier: BSD-3-Clause
// make_valid_calls -- writes the table of valid calls (tests/support/valid_calls.cpp)
// for the consumers outside C++:
//   --seeds DIR    DIR/<module>/seed_<k>: each call in the fuzz target's byte
//                  format (tests/fuzz/decode.h), decoded back and compared with
//                  the table before it is written;
//   --octave FILE  an Octave function returning the table as a cell array of rows
//                  {module, {arguments}, outputs, repeatable}.
// The remaining arguments name every module: each must have a valid call, and the
// table may name no other. Any call it cannot encode exactly fails the run.
#include "support/valid_calls.h"

#include "fuzz/decode.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace mxhost;
using support::ValidCall;

namespace {

// Everything that cannot be encoded, checked or written ends here as a runtime_error: writeSeeds
// catches an encoding refusal to add the module and call number, and main prints the message and
// returns 1. Because it is noreturn, octave can end in a refusal without a return value.
[[noreturn]] void refuse(const std::string& what) { throw std::runtime_error(what); }

// Comparing bits keeps 0.0 and -0.0 apart and lets a NaN match itself; with == both would go wrong
// in value.
std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// ---- the fuzz target's byte format ----
class Encoder {
public:
    std::vector<std::uint8_t> bytes;

    void byte(unsigned b) { bytes.push_back(static_cast<std::uint8_t>(b)); }
    // Writes the position of d in kDims, not d itself, so the order of that table is part of the
    // format.
    void dim(std::size_t d) {
        for (unsigned k = 0; k < 12; ++k)
            if (fuzzdecode::kDims[k] == d) return byte(k);
        refuse("dimension " + std::to_string(d) + " has no byte");
    }
    // Tries the one-byte forms first and falls back to nine bytes. So 3 becomes byte 3, and 2.5,
    // being 20/8, becomes 190 unless kSpecial already holds it. The decoder must split the byte
    // range at the same places.
    void value(double v) {
        for (unsigned k = 0; k <= 10; ++k)
            if (bitsOf(v) == bitsOf(static_cast<double>(k))) return byte(k);
        // The special values start at 110 and the eighths at 170, so kSpecialCount must not exceed
        // 60 or the two ranges would overlap.
        for (unsigned k = 0; k < fuzzdecode::kSpecialCount; ++k)
            if (bitsOf(v) == bitsOf(fuzzdecode::kSpecial[k])) return byte(110 + k);
        // Covers eighths up to 49/8 = 6.125; the whole numbers among them were already taken by
        // the first loop.
        for (unsigned k = 0; k < 50; ++k)
            if (bitsOf(v) == bitsOf(k / 8.0)) return byte(170 + k);
        // The eight bytes follow in this machine's memory order, so the decoder has to copy them
        // back the same way.
        byte(220);
        std::uint8_t raw[8];
        std::memcpy(raw, &v, sizeof raw);
        for (std::uint8_t r : raw) byte(r);
    }
    // Values below 20 take one byte; others take the marker 230 and four bytes, highest first. For
    // example 300 becomes 230, 0, 0, 1, 44.
    void index(std::uint32_t v) {
        if (v < 20) return byte(v);
        byte(230);
        for (int shift = 24; shift >= 0; shift -= 8) byte((v >> shift) & 0xFFu);
    }
    // Writes a tag for the kind of array, then its shape, then its elements in column-major order.
    // The order of the tests matters: a sparse double array also satisfies mxIsDouble, so the
    // sparse branch must come first.
    void array(const mxArray* a, int depth) {
        if (mxGetNumberOfDimensions(a) != 2) refuse("only 2-d arrays");
        const std::size_t m = mxGetM(a), n = mxGetN(a);
        if (mxIsCell(a)) {
            // The elements of a cell are written by this same method at depth 1, so a nested cell
            // is caught on the way down.
            if (depth > 0) refuse("a cell inside a cell");
            const std::size_t count = m * n;
            // Only the count and one orientation flag describe a cell's shape, so it must have a
            // single row or a single column; a 0-by-0 cell is refused too.
            if (count > 4 || (m != 1 && n != 1)) refuse("a cell of more than 4 elements, or not a vector");
            byte(9);
            byte(static_cast<unsigned>(count));
            for (std::size_t k = 0; k < count; ++k) array(mxGetCell(a, k), depth + 1);
            // The orientation comes after the elements: 1 for a row, 0 for a column. A 1-by-1 cell
            // counts as a row.
            byte(m == 1 ? 1 : 0);
        } else if (mxIsSparse(a)) {
            if (!mxIsDouble(a) || mxIsComplex(a)) refuse("only real double sparse arrays");
            byte(2);
            dim(m);
            dim(n);
            const mwIndex* jc = mxGetJc(a);
            const mwIndex* ir = mxGetIr(a);
            const double* pr = mxGetPr(a);
            for (std::size_t c = 0; c < n; ++c) {
                // A matrix without rows gets no count bytes for its columns.
                if (m == 0) continue;
                if (jc[c + 1] - jc[c] > 3) refuse("more than 3 entries in a sparse column");
                byte(static_cast<unsigned>(jc[c + 1] - jc[c]));
                std::size_t row = 0;
                for (std::size_t k = jc[c]; k < jc[c + 1]; ++k) {
                    // The gap counts the rows skipped since the previous entry, so stored rows 0
                    // and 2 give gaps 0 and 1. Rows must ascend: a repeated row would wrap the
                    // unsigned difference to a huge number and be refused here.
                    if (ir[k] - row > 2) refuse("a row gap of more than 2 in a sparse column");
                    byte(static_cast<unsigned>(ir[k] - row));
                    value(pr[k]);
                    row = ir[k] + 1;
                }
            }
            // Allocated but unused slots belong to the call as well, since sameArray compares
            // mxGetNzmax.
            const std::size_t extra = mxGetNzmax(a) - jc[n];
            if (extra > 2) refuse("more than 2 spare sparse slots");
            byte(static_cast<unsigned>(extra));
        } else if (mxIsLogical(a)) {
            byte(4);
            dim(m);
            dim(n);
            for (std::size_t k = 0; k < m * n; ++k) byte(mxGetLogicals(a)[k] ? 1 : 0);
        } else if (mxGetClassID(a) == mxUINT32_CLASS && !mxIsComplex(a)) {
            byte(5);
            dim(m);
            dim(n);
            byte(0);  // keep the shape
            for (std::size_t k = 0; k < m * n; ++k) index(static_cast<const std::uint32_t*>(mxGetData(a))[k]);
        } else if (mxIsDouble(a)) {
            // Only full arrays get this far. A complex one has all its real parts written before
            // its imaginary parts.
            byte(mxIsComplex(a) ? 1 : 0);
            dim(m);
            dim(n);
            for (std::size_t k = 0; k < m * n; ++k) value(mxGetPr(a)[k]);
            if (mxIsComplex(a))
                for (std::size_t k = 0; k < m * n; ++k) value(mxGetPi(a)[k]);
        } else {
            refuse("class " + std::to_string(static_cast<int>(mxGetClassID(a))) + " has no encoding");
        }
    }
};

// Compares class, storage, shape and then raw memory, so equal NaNs match and 0.0 differs from
// -0.0. Cells are compared element by element through recursion.
bool sameArray(const mxArray* a, const mxArray* b) {
    if (mxGetClassID(a) != mxGetClassID(b) || mxIsSparse(a) != mxIsSparse(b) || mxIsComplex(a) != mxIsComplex(b) ||
        mxGetNumberOfDimensions(a) != mxGetNumberOfDimensions(b) || mxGetM(a) != mxGetM(b) || mxGetN(a) != mxGetN(b))
        return false;
    const std::size_t n = mxGetN(a);
    if (mxIsCell(a)) {
        for (std::size_t k = 0; k < mxGetNumberOfElements(a); ++k)
            if (!sameArray(mxGetCell(a, k), mxGetCell(b, k))) return false;
        return true;
    }
    std::size_t count = mxGetNumberOfElements(a);
    if (mxIsSparse(a)) {
        if (mxGetNzmax(a) != mxGetNzmax(b)) return false;
        // The column starts are compared before the row indices: once they agree, the entry count
        // read from a is valid for b too, and the next memcmp stays inside both arrays.
        if (std::memcmp(mxGetJc(a), mxGetJc(b), (n + 1) * sizeof(mwIndex)) != 0) return false;
        // From here on only stored entries count; what the spare slots contain is not compared.
        count = mxGetJc(a)[n];
        if (std::memcmp(mxGetIr(a), mxGetIr(b), count * sizeof(mwIndex)) != 0) return false;
    }
    const std::size_t bytes = count * mxGetElementSize(a);
    // An empty array may have no data pointer, and memcmp needs valid pointers even for a length
    // of zero.
    if (bytes && std::memcmp(mxGetData(a), mxGetData(b), bytes) != 0) return false;
    return !mxIsComplex(a) || !bytes || std::memcmp(mxGetImagData(a), mxGetImagData(b), bytes) == 0;
}

// Builds one seed: input count, output count and fault byte, then the inputs in order. A call with
// 3 inputs and 2 outputs starts with 3, 2, 0. The bytes are returned only after they have been
// decoded and compared with the original.
std::vector<std::uint8_t> seedOf(const ValidCall& c) {
    if (c.inputs.size() > 6 || c.nlhs > 4) refuse("more than 6 inputs or 4 outputs");
    Encoder e;
    e.byte(static_cast<unsigned>(c.inputs.size()));
    e.byte(static_cast<unsigned>(c.nlhs));
    e.byte(0);  // no injected fault
    for (const Array& a : c.inputs) e.array(a.get(), 0);
    // Decoded as the fuzz target decodes it, it must be the same call.
    fuzzdecode::Reader in(e.bytes.data(), e.bytes.size());
    fuzzdecode::Call back = fuzzdecode::decodeCall(in);
    if (!in.done() || back.nlhs != c.nlhs || back.inputs.size() != c.inputs.size()) refuse("decodes to another call");
    for (std::size_t k = 0; k < c.inputs.size(); ++k)
        if (!sameArray(back.inputs[k].get(), c.inputs[k].get())) refuse("input " + std::to_string(k + 1) + " decodes differently");
    return e.bytes;
}

// ---- Octave ----
std::string number(double v) {
    // The sign and payload of a NaN are lost in the Octave table, unlike in the seeds.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    char buf[40];
    // Seventeen significant digits are enough for a double to read back exactly; 0.1 prints as
    // 0.10000000000000001. The longest result has 24 characters, which fits the buffer.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Values laid out as an m-by-n literal, column-major input. Inside the cell
// literal a call must not have a space before its parenthesis.
std::string matrix(std::size_t m, std::size_t n, const std::vector<std::string>& v) {
    // A literal [] would lose the shape, so a 0-by-3 array is written as zeros(0, 3).
    if (m * n == 0) return "zeros(" + std::to_string(m) + ", " + std::to_string(n) + ")";
    if (m * n == 1) return v[0];
    std::string s = "[";
    for (std::size_t i = 0; i < m; ++i) {
        if (i) s += "; ";
        // Octave literals run row by row while v runs column by column: a 2-by-2 array stored as
        // 1, 2, 0.5, 3 becomes [1 0.5; 2 3].
        for (std::size_t j = 0; j < n; ++j) s += (j ? " " : "") + v[i + j * m];
    }
    return s + "]";
}

// Returns an Octave expression that rebuilds the array. As in Encoder::array, sparse is tested
// before logical and double, because a sparse array also has one of those classes.
std::string octave(const mxArray* a) {
    const std::size_t m = mxGetM(a), n = mxGetN(a);
    std::vector<std::string> v;
    if (mxIsCell(a)) {
        std::string s = "{";
        for (std::size_t k = 0; k < m * n; ++k) s += (k ? (m == 1 ? ", " : "; ") : "") + octave(mxGetCell(a, k));
        return s + "}";
    }
    if (mxIsSparse(a)) {
        const mwIndex* jc = mxGetJc(a);
        std::vector<std::string> i, j, x;
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t k = jc[c]; k < jc[c + 1]; ++k) {
                // Octave counts rows and columns from 1, while the stored indices count from 0.
                i.push_back(std::to_string(mxGetIr(a)[k] + 1));
                j.push_back(std::to_string(c + 1));
                x.push_back(number(mxGetPr(a)[k]));
            }
        const std::size_t e = i.size();
        // The size is passed explicitly because sparse would otherwise derive it from the largest
        // indices and drop empty rows or columns at the end.
        return "sparse(" + matrix(1, e, i) + ", " + matrix(1, e, j) + ", " + matrix(1, e, x) + ", " +
               std::to_string(m) + ", " + std::to_string(n) + ")";
    }
    if (mxIsLogical(a)) {
        for (std::size_t k = 0; k < m * n; ++k) v.push_back(mxGetLogicals(a)[k] ? "true" : "false");
        // matrix writes an empty array as zeros, which would turn an empty logical into a double.
        return m * n == 0 ? "false(" + std::to_string(m) + ", " + std::to_string(n) + ")" : matrix(m, n, v);
    }
    if (mxGetClassID(a) == mxUINT32_CLASS) {
        for (std::size_t k = 0; k < m * n; ++k) v.push_back(std::to_string(static_cast<const std::uint32_t*>(mxGetData(a))[k]));
        return "uint32(" + matrix(m, n, v) + ")";
    }
    if (mxIsDouble(a) && !mxIsComplex(a)) {
        for (std::size_t k = 0; k < m * n; ++k) v.push_back(number(mxGetPr(a)[k]));
        return matrix(m, n, v);
    }
    refuse("class " + std::to_string(static_cast<int>(mxGetClassID(a))) + " has no Octave form here");
}

// The text is built completely before the file is opened, so a refusal from octave leaves an
// existing file as it was. The function takes its name from the file, which is how Octave finds
// it.
void writeOctave(const std::string& file, const std::vector<ValidCall>& calls) {
    std::ostringstream s;
    const std::string name = std::filesystem::path(file).stem().string();
    s << "function calls = " << name << " ()\n"
      << "% The valid calls of every module, one row each: module, arguments, outputs,\n"
      << "% and whether two runs give the same outputs.\n"
      << "% Written by make_valid_calls from tests/support/valid_calls.cpp.\n"
      << "calls = {\n";
    for (const ValidCall& c : calls) {
        // The line break after each call ends a row of the cell literal, so a row must stay on one
        // line.
        s << "  '" << c.module << "', {";
        for (std::size_t k = 0; k < c.inputs.size(); ++k) s << (k ? ", " : "") << octave(c.inputs[k].get());
        s << "}, " << c.nlhs << ", " << (c.repeatable ? "true" : "false") << "\n";
    }
    s << "};\nend\n";
    std::ofstream f(file, std::ios::binary);
    f << s.str();
    if (!f) refuse("cannot write " + file);
}

void writeSeeds(const std::string& dir, const std::vector<ValidCall>& calls, const std::vector<std::string>& modules) {
    namespace fs = std::filesystem;
    for (const std::string& m : modules) {
        const fs::path d = fs::path(dir) / m;
        fs::create_directories(d);
        // Removes earlier seeds first, so that none remains from a call that has left the table.
        // Other files in the directory stay.
        for (const auto& entry : fs::directory_iterator(d))
            if (entry.path().filename().string().rfind("seed_", 0) == 0) fs::remove(entry.path());
        int k = 0;
        for (const ValidCall& c : calls) {
            if (c.module != m) continue;
            std::vector<std::uint8_t> bytes;
            try {
                bytes = seedOf(c);
            } catch (const std::runtime_error& e) {
                // k counts the calls of this module from 0, so the message for seed_0 names valid
                // call 1.
                refuse(m + " valid call " + std::to_string(k + 1) + ": " + e.what());
            }
            std::ofstream f(d / ("seed_" + std::to_string(k++)), std::ios::binary);
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!f) refuse("cannot write a seed in " + d.string());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string seeds, octaveFile;
    std::vector<std::string> modules;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        // An option given last, without a value, falls through to the module names and is then
        // refused as a module without a valid call.
        if (a == "--seeds" && k + 1 < argc) seeds = argv[++k];
        else if (a == "--octave" && k + 1 < argc) octaveFile = argv[++k];
        else modules.push_back(a);
    }
    try {
        const std::vector<ValidCall> calls = support::validCalls();
        // The names are checked in both directions before anything is written, so a mismatch
        // leaves earlier output untouched.
        const std::set<std::string> listed(modules.begin(), modules.end());
        std::set<std::string> covered;
        for (const ValidCall& c : calls) {
            if (!listed.count(c.module)) refuse("the table names " + c.module + ", which is not a module");
            covered.insert(c.module);
        }
        for (const std::string& m : modules)
            if (!covered.count(m)) refuse(m + " has no valid call in tests/support/valid_calls.cpp");
        if (!seeds.empty()) writeSeeds(seeds, calls, modules);
        if (!octaveFile.empty()) writeOctave(octaveFile, calls);
    } catch (const std::exception& e) {
        std::cerr << "make_valid_calls: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
