// seedtables.cpp -- tables of link scores over a list of clusters.
#include "linkage/seedtables.h"

#include "linkage/linkscore.h"

namespace linkseg {

namespace {
inline std::size_t cell(std::int32_t r, std::int32_t c, std::int32_t nC) {
    return static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * static_cast<std::size_t>(nC);
}
void fillAll(double* t, std::int32_t nC, double v) {
    const std::size_t count = static_cast<std::size_t>(nC) * static_cast<std::size_t>(nC);
    for (std::size_t k = 0; k < count; ++k) t[k] = v;
}
// Copies the strict upper triangle into the lower one.
void mirrorUpper(double* t, std::int32_t nC) {
    for (std::int32_t h = 0; h < nC; ++h)
        for (std::int32_t k = h + 1; k < nC; ++k) t[cell(k, h, nC)] = t[cell(h, k, nC)];
}
}  // namespace

std::size_t scratchDoubles(std::int32_t, const MemberVector*, std::int32_t) { return 0; }

void scoreOneWayRow(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                    std::int32_t p, double* row, double*) {
    const MemberVector& from = clusters[p];
    for (std::int32_t i = 0; i < nC; ++i) {
        const MemberVector& to = clusters[i];
        row[i] = i == p ? kUnscored
                        : scoreOneWayLink(W, n, from.members, from.count, to.members, to.count, 1);
    }
}

void fillSeedTables(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                    unsigned char normalise, double* linkTab, double* oneWayTab, double*) {
    fillAll(linkTab, nC, kUnscored);
    if (oneWayTab) fillAll(oneWayTab, nC, kUnscored);
    for (std::int32_t i = 0; i < nC; ++i) {
        const MemberVector& b = clusters[i];
        for (std::int32_t j = 0; j < i; ++j) {
            const MemberVector& a = clusters[j];
            double parts[2];
            linkTab[cell(j, i, nC)] =
                scorePairLink(W, n, a.members, a.count, b.members, b.count, normalise, parts);
            if (oneWayTab) {
                oneWayTab[cell(j, i, nC)] = parts[0];
                oneWayTab[cell(i, j, nC)] = parts[1];
            }
        }
    }
}

void fillMeanLinkTable(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                       double* table, double*) {
    fillAll(table, nC, kUnscored);
    for (std::int32_t i = 0; i < nC; ++i) {
        const MemberVector& b = clusters[i];
        for (std::int32_t j = 0; j < i; ++j) {
            const MemberVector& a = clusters[j];
            table[cell(j, i, nC)] = -scoreMeanLink(W, n, a.members, a.count, b.members, b.count);
        }
        table[cell(i, i, nC)] = kUnscored;
    }
    mirrorUpper(table, nC);
}

void fillNearTables(const double* W, std::int32_t n, const MemberVector* clusters, std::int32_t nC,
                    const unsigned char* nearMask, double* linkTab, double* oneWayTab, double*) {
    if (oneWayTab) fillAll(oneWayTab, nC, kUnscored);
    for (std::int32_t i = 0; i < nC; ++i) {
        const MemberVector& b = clusters[i];
        for (std::int32_t j = 0; j < i; ++j) {
            if (!nearMask[cell(j, i, nC)]) {
                linkTab[cell(j, i, nC)] = kUnscored;
                continue;
            }
            const MemberVector& a = clusters[j];
            double parts[2];
            linkTab[cell(j, i, nC)] = scorePairLink(W, n, a.members, a.count, b.members, b.count, 1, parts);
            if (oneWayTab) {
                oneWayTab[cell(j, i, nC)] = parts[0];
                oneWayTab[cell(i, j, nC)] = parts[1];
            }
        }
    }
    mirrorUpper(linkTab, nC);
}

}  // namespace linkseg
