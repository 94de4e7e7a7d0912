// SPDX-License-Identifier: BSD-3-Clause
// gridpairs.h -- the neighbour pairs of a pixel grid.
//
// An image of nr rows and nc columns has N = nr*nc pixels, numbered column-major
// from 0: pixel p lies in row p % nr, column p / nr. Pixel q is a neighbour of p
// when their rows differ by at most a and their columns by at most b (the
// rectangle clipped at the border; every pixel is its own neighbour). The result
// is the compressed-column pattern of an N-by-N matrix: pairStart holds N+1 run
// starts, pairIdx the ascending partners of each pixel, run after run.
//
// Kernels take plain numbers and buffers; they never allocate. The caller checks
// that N fits 32 bits and that the pair count fits a uint32 index.
#ifndef LINKSEG_GRIDPAIRS_H
#define LINKSEG_GRIDPAIRS_H

#include <cstddef>
#include <cstdint>

namespace linkseg {

// Pseudo-random source of sampling: uniform integers 0 ... 32767 (the bound the
// sampling threshold is scaled to). Seeded once per sampling call.
struct SampleGenerator {
    std::uint64_t state;
};
//   seed  in   any 32-bit value (the gateway passes the calendar time in seconds)
void seedSampleGenerator(SampleGenerator* gen, std::uint32_t seed);
// returns the next value, 0 ... 32767, and advances gen.
std::int32_t drawSample(SampleGenerator* gen);

// Number of pairs listed without sampling: the sum of the clipped rectangles.
//   nr, nc  in  image rows and columns (0 or more)
//   a, b    in  row and column radius (0 or more; beyond the image acts as the image)
// returns the count, exact in 64 bits.
std::uint64_t countGridPairs(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b);

// Rows (entries per pixel) a scratch table needs so that no run can outgrow it:
// a pixel's run holds at most max(maxPartners, 1 + the earlier neighbours that can
// take it), since the cap limits only what a pixel takes in its own scan.
//   maxPartners  in  the cap of the call (0 or more)
// returns the row count, 1 ... N (0 for an image with no pixels).
std::int64_t countGridTableRows(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b,
                                std::int32_t maxPartners);

// The full pattern (no sampling) written straight into the outputs: the run of
// pixel (r, c) is the clipped rectangle, column after column, each column's rows
// ascending. Same result as listGridPairs with sampling off followed by
// packIndexPair, without the table.
//   pairIdx    out  countGridPairs(nr, nc, a, b) entries
//   pairStart  out  N+1 run starts
void writeGridRectangles(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b,
                         std::uint32_t* pairIdx, std::uint32_t* pairStart);

// Fills the scratch table with every pixel's run, visiting pixels in column-major
// order and each pixel's forward candidates (rest of its column, then the next
// columns up to c+b, rows r-a ... r+a, clipped) in order.
//   table        in/out  zero-filled, (rows + 1)*N cells with rows from
//                        countGridTableRows: cell p counts p's entries, cell
//                        m*N + p (1 <= m <= count) holds p's m-th entry
//   sampling     in      non-zero: take each visited candidate when a drawn value
//                        is below threshold, one draw per candidate visited
//   threshold    in      ceil(f * 32767), read only when sampling
//   maxPartners  in      at most this many entries are reached by a pixel's own scan
//   gen          in/out  read only when sampling (may be null otherwise)
// returns the total number of entries.
std::uint32_t listGridPairs(std::int32_t nr, std::int32_t nc, std::int32_t a, std::int32_t b,
                            int sampling, std::int32_t threshold, std::int32_t maxPartners,
                            std::uint32_t* table, SampleGenerator* gen);

// Copies the runs of a filled table in pixel order.
//   table      in   as listGridPairs left it
//   npix       in   N
//   pairIdx    out  the total number of entries
//   pairStart  out  N+1 run starts
void packIndexPair(const std::uint32_t* table, std::int32_t npix, std::uint32_t* pairIdx,
                   std::uint32_t* pairStart);

}  // namespace linkseg

#endif
