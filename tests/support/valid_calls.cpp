// SPDX-License-Identifier: BSD-3-Clause
// valid_calls.cpp -- see valid_calls.h. Every input here must stay encodable in
// the fuzz target's byte format (make_valid_calls refuses the table otherwise):
// dimensions 0-5, 7, 9 or 16, at most three stored entries a sparse column with
// row gaps of at most two, cells of at most four full double arrays.
#include "support/valid_calls.h"

#include <utility>

using namespace mxhost;

namespace support {

// The pointers refer to the arrays held in inputs, so the ValidCall must outlive every use of the
// returned vector.
std::vector<const mxArray*> ValidCall::views() const {
    std::vector<const mxArray*> v;
    for (const Array& a : inputs) v.push_back(a.get());
    return v;
}

namespace {

// W(1,3) = 1, W(2,3) = 2, W(3,1) = 3, W(3,2) = 4.
Array weights() { return fullDouble(3, 3, {0, 0, 3, 0, 0, 4, 1, 2, 0}); }
// The column starts 0, 1, 2, 4 give the first two columns one entry each, in row 3, and the last
// column two, in rows 1 and 2. An entry in row 3 of an otherwise empty column has a gap of 2, the
// largest that the seeds can hold.
Array sparseWeights() { return sparseDouble(3, 3, {0, 1, 2, 4}, {2, 2, 0, 1}, {3, 4, 1, 2}); }  // the same, sparse
// A 4-by-4 matrix of assorted values, zeros among them.
const std::vector<double> kAssorted = {0.5, 1, 2, 3, 0, 1.5, 2, 0.25, 4, 1, 0, 2, 1, 3, 2, 0.125};
// The values fill the columns, so the first column is 0.5, 1, 2, 3.
Array assorted() { return fullDouble(4, 4, kAssorted); }
// Reversing the stored order turns the matrix by half a turn: 0.125 moves from the last corner to
// the first.
Array assortedReversed() { return fullDouble(4, 4, std::vector<double>(kAssorted.rbegin(), kAssorted.rend())); }
Array clusters2() {  // {[1 2], 3}
    std::vector<Array> e;
    e.push_back(rowVector({1, 2}));
    e.push_back(scalar(3));
    return cell(1, 2, std::move(e));
}
// Adds to clusters2 a column-shaped element with a fractional value.
Array clusters3() {  // {[1 2], 3, [4; 2.5]}
    std::vector<Array> e;
    e.push_back(rowVector({1, 2}));
    e.push_back(scalar(3));
    e.push_back(columnVector({4, 2.5}));
    return cell(1, 3, std::move(e));
}
Array upperTable() {  // [U 5 2; U U 7; U U U], U = -1e10
    const double u = -1e10;
    return fullDouble(3, 3, {u, u, u, 5, u, u, 2, 7, u});
}
// Stores both triangles, seven entries in all. The middle column has three, the most that a seed
// can hold in one column.
Array symmetric() {  // [4 1 0; 1 5 2; 0 2 6], sparse
    return sparseDouble(3, 3, {0, 2, 5, 7}, {0, 1, 0, 1, 2, 1, 2}, {4, 1, 1, 5, 2, 2, 6});
}
// Keeps five of the seven entries, those on or below the diagonal: 4 and 1, 5 and 2, then 6.
Array lowerTriangle() {  // its lower triangle
    return sparseDouble(3, 3, {0, 2, 4, 5}, {0, 1, 1, 2, 2}, {4, 1, 5, 2, 6});
}
// Column by column, this is [1 0.5; 2 3], and phase2x2 is [0 2; 1 0.25].
Array image2x2() { return fullDouble(2, 2, {1, 2, 0.5, 3}); }
Array phase2x2() { return fullDouble(2, 2, {0, 1, 2, 0.25}); }
Array peakA() { return fullDouble(2, 2, {1, 2, 5, 0}); }
Array peakB() { return fullDouble(2, 2, {3, 4, 1, 6}); }

// Moves the arguments into a vector from left to right. An initializer list would not do, because
// its elements can only be copied, not moved.
template <class... A>
std::vector<Array> args(A... a) {
    std::vector<Array> v;
    (v.push_back(std::move(a)), ...);
    return v;
}

}  // namespace

std::vector<ValidCall> validCalls() {
    std::vector<ValidCall> v;
    auto add = [&v](const char* m, int nlhs, std::vector<Array> in) { v.push_back({m, nlhs, std::move(in)}); };
    auto sampled = [&v]() { v.back().repeatable = false; };

    add("zelLinkScore", 3, args(weights(), rowVector({1, 2}), scalar(3)));
    add("zelLinkScore", 3, args(assorted(), fullDouble(2, 2, {1, 2.4, 4, 1}), rowVector({3, 3, 0.5})));
    add("zelOneWayScore", 1, args(weights(), clusters2(), scalar(1), scalar(2)));
    add("zelOneWayScore", 1, args(assorted(), clusters3(), scalar(3), scalar(2.5)));
    add("zelOneWayScoreAll", 1, args(weights(), clusters2(), scalar(1)));
    add("zelOneWayScoreAll", 1, args(assorted(), clusters3(), scalar(2)));
    add("zelSeedGrid", 2, args(weights(), clusters2(), logical(1, 1, {1})));
    add("zelSeedGrid", 2, args(assorted(), clusters3(), logical(1, 1, {0})));
    add("zelSeedGridNear", 2, args(weights(), clusters2(), scalar(1)));
    add("zelSeedGridNear", 2, args(assorted(), clusters3(), scalar(2)));
    // The same calls on a sparse graph.
    add("zelLinkScore", 3, args(sparseWeights(), rowVector({1, 2}), scalar(3)));
    add("zelOneWayScore", 1, args(sparseWeights(), clusters2(), scalar(1), scalar(2)));
    add("zelOneWayScoreAll", 1, args(sparseWeights(), clusters2(), scalar(1)));
    add("zelSeedGrid", 2, args(sparseWeights(), clusters2(), logical(1, 1, {1})));
    add("zelSeedGridNear", 2, args(sparseWeights(), clusters2(), scalar(1)));

    add("rukLeastUpper", 3, args(upperTable(), scalar(3)));
    add("rukLeastUpper", 3, args(assorted(), scalar(2.5)));
    add("rukLeastNear", 3, args(upperTable(), scalar(3), rowVector({2, 3, 1})));
    add("rukLeastNear", 3, args(upperTable(), scalar(3)));
    add("rukLeastNear", 3, args(assorted(), scalar(4), fullDouble(2, 4, {2, 3, 1, 4, 4, 1, 2, 0})));
    add("rukLowestRanked", 2, args(fullDouble(3, 3, {8, 3, 4, 1, 5, 9, 6, 7, 2}), scalar(2), scalar(1)));  // magic(3)
    add("rukLowestRanked", 2, args(fullDouble(4, 4, {16, 5, 9, 4, 2, 11, 7, 14, 3, 10, 6, 15, 13, 8, 12, 1}),
                                   scalar(2), scalar(1)));  // magic(4)
    add("rukLowestRanked", 2, args(assorted(), scalar(2), scalar(1)));
    add("rukLowestRanked", 2, args(assorted(), scalar(3), scalar(2)));
    add("rukLowestRanked", 1, args(weights(), scalar(1), scalar(1)));
    add("linkseg_knn", 2, args(fullDouble(4, 2, {0, 1, 0, 0, 0, 0, 2, 0}), scalar(2)));  // duplicates
    add("linkseg_knn", 2, args(assorted(), scalar(3)));
    add("linkseg_knn", 1, args(fullDouble(5, 1, {3, 1, 4, 1, 5}), scalar(1)));

    add("dropsmall", 1, args(fullDouble(2, 2, {0.1, -3, 2, 0.2}), scalar(0.5)));
    add("dropsmall", 1, args(assorted(), scalar(0.5)));
    add("dropsmall", 1, args(weights(), scalar(0)));
    add("sidescale", 1, args(symmetric(), columnVector({1, 2, 3}), rowVector({1, 1, 2})));
    add("sidescale", 1, args(symmetric(), fullDouble(0, 0, {}), rowVector({1, 0.5, 2})));
    add("mirrormatvec", 1, args(columnVector({1, 2, 3}), lowerTriangle()));

    add("gridlinks", 2, args(rowVector({3, 3}), rowVector({1, 1})));
    add("gridlinks", 2, args(rowVector({5, 4}), rowVector({1, 1}), scalar(0.5)));  // sampling, its scratch table
    sampled();
    add("gridlinks", 2, args(rowVector({4, 5}), rowVector({1, 2}), scalar(0.5)));
    sampled();
    add("gridlinks", 2, args(rowVector({2, 3}), rowVector({0, 1})));
    add("edgecrossweight", 1, args(rowVector({1, 2}), rowVector({0, 1}), uint32Column({0, 1, 0, 1}),
                                   uint32Column({0, 2, 4})));
    add("edgecrossweight", 1, args(image2x2(), phase2x2(),
                                   uint32Column({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}),
                                   uint32Column({0, 4, 8, 12, 16})));
    add("edgecrossweight", 1, args(image2x2(), phase2x2(), uint32Column({0, 1, 0, 1, 2, 2, 3}),
                                   uint32Column({0, 2, 4, 5, 7}), scalar(0.5)));
    add("regiontree", 3, args(columnVector(kAssorted), rowVector({4, 4}), scalar(2), scalar(1), scalar(2)));
    add("regiontree", 3, args(fullDouble(4, 2, {1, 2, 0.5, 3, 0, 1, 2, 0.25}), rowVector({2, 2}), scalar(4), scalar(0),
                              scalar(1)));  // two channels; the tiled pass: 4 regions of 1 pixel
    add("regiontree", 1, args(columnVector({0, 0, 1, 1, 0}), rowVector({1, 5}), scalar(2), scalar(0.5), scalar(1)));

    add("binomialblur", 1, args(fullDouble(2, 3, {1, 2, 0.5, 3, 0, 16})));
    add("binomialblur", 1, args(rowVector({0, 0, 16, 0, 0})));

    add("linewise_apply", 1, args(fullDouble(2, 3, {1, 1, 1, 1, 1, 1}), rowVector({1, 2, 3}), columnVector({10, 20}),
                                  scalar(1)));
    add("linewise_apply", 1, args(fullDouble(2, 3, {1, 2, 3, 4, 5, 6}), rowVector({1, 2, 3}), columnVector({10, 0.5}),
                                  scalar(1)));
    add("linewise_apply", 1, args(fullDouble(2, 3, {1, 2, 3, 4, 5, 6}), rowVector({1, 2, 3}), columnVector({10, 0.5}),
                                  scalar(2)));
    for (const char* m : {"peaktotal", "peaktotalhalf"}) {
        add(m, 1, args(peakA(), peakB()));
        add(m, 1, args(assorted(), assortedReversed()));
    }
    return v;
}

// Keeps the table's order, which is what the call numbers rest on. An unknown name gives an empty
// vector, which expectRefusals reports as a failure.
std::vector<ValidCall> validCalls(const std::string& module) {
    std::vector<ValidCall> all = validCalls(), mine;
    for (ValidCall& c : all)
        if (c.module == module) mine.push_back(std::move(c));
    return mine;
}

}  // namespace support
