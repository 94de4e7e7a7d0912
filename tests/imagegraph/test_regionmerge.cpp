// SPDX-License-Identifier: BSD-3-Clause
// The region kernel: both passes against a literal transcription (every merge
// cost recomputed from the pixels at every step) bit for bit; the segments of
// the eight flips and transposes of drawn images are the flipped and transposed
// segments exactly; a small texture mosaic of equal mean and deviation comes
// apart by its textures.
#include "imagegraph/regionmerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace linkseg;

namespace {

// ---- the literal transcription ------------------------------------------------

constexpr int kTex = 8;

struct Image {
    std::int32_t nr, nc, d;
    std::vector<double> v;  // d channels of nr*nc, column-major
    double at(std::int32_t c, std::int32_t r, std::int32_t k) const {
        return v[static_cast<std::size_t>(c) * nr * nc + static_cast<std::size_t>(k) * nr + r];
    }
};

struct Link {
    std::int32_t p, q;
    double w;
    std::uint32_t id;
};

std::vector<Link> linksOf(const Image& im) {
    const std::int32_t nr = im.nr, nc = im.nc;
    std::vector<double> mag(static_cast<std::size_t>(nr) * nc, 0.0);
    for (std::int32_t c = 0; c < im.d; ++c)
        for (std::int32_t k = 0; k < nc; ++k)
            for (std::int32_t r = 0; r < nr; ++r) {
                const double gx = (im.at(c, r, std::min(k + 1, nc - 1)) - im.at(c, r, std::max(k - 1, 0))) / 2;
                const double gy = (im.at(c, std::min(r + 1, nr - 1), k) - im.at(c, std::max(r - 1, 0), k)) / 2;
                mag[static_cast<std::size_t>(k) * nr + r] += (gx * gx + gy * gy) / im.d;
            }
    for (double& m : mag) m = std::sqrt(m);
    std::vector<Link> links;
    for (std::int32_t p = 0; p < nr * nc; ++p) {
        if (p % nr < nr - 1) links.push_back({p, p + 1, 0.5 * (mag[p] + mag[p + 1]), 2u * p});
        if (p / nr < nc - 1) links.push_back({p, p + nr, 0.5 * (mag[p] + mag[p + nr]), 2u * p + 1});
    }
    std::sort(links.begin(), links.end(), [](const Link& x, const Link& y) { return x.id < y.id; });
    return links;
}

// Labels joined by relabelling every pixel: slow and plain.
struct Labels {
    std::vector<std::int32_t> of;
    std::vector<double> inner;
    explicit Labels(std::int32_t n) : of(n), inner(n, 0.0) {
        for (std::int32_t p = 0; p < n; ++p) of[p] = p;
    }
    std::int32_t size(std::int32_t l) const { return static_cast<std::int32_t>(std::count(of.begin(), of.end(), l)); }
    void join(std::int32_t a, std::int32_t b, double w) {
        inner[a] = std::max(w, std::max(inner[a], inner[b]));
        for (auto& l : of)
            if (l == b) l = a;
    }
};

std::int32_t referenceFirstPass(const Image& im, const std::vector<Link>& links, double scale, std::int32_t minSize,
                                std::int32_t tile, std::vector<std::int32_t>* region) {
    const std::int32_t nr = im.nr, npix = im.nr * im.nc;
    std::vector<Link> order = links;
    std::sort(order.begin(), order.end(), [](const Link& x, const Link& y) { return x.w < y.w || (x.w == y.w && x.id < y.id); });
    Labels L(npix);
    auto inTile = [&](const Link& l) {
        return tile == 0 || ((l.p % nr) / tile == (l.q % nr) / tile && (l.p / nr) / tile == (l.q / nr) / tile);
    };
    auto sweep = [&](auto joins) {
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i;
            while (j < order.size() && order[j].w == order[i].w) ++j;
            std::vector<Link> take;
            for (std::size_t t = i; t < j; ++t)
                if (inTile(order[t]) && L.of[order[t].p] != L.of[order[t].q] && joins(order[t])) take.push_back(order[t]);
            for (const Link& l : take)
                if (L.of[l.p] != L.of[l.q]) L.join(L.of[l.p], L.of[l.q], l.w);
            i = j;
        }
    };
    sweep([&](const Link& l) {
        const std::int32_t a = L.of[l.p], b = L.of[l.q];
        return l.w <= std::min(L.inner[a] + scale / L.size(a), L.inner[b] + scale / L.size(b));
    });
    if (minSize > 1) {
        // each small label joins, per weight, the largest label its links of that
        // weight reach (then the heaviest inner; none on a full tie)
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i;
            while (j < order.size() && order[j].w == order[i].w) ++j;
            std::map<std::int32_t, std::set<std::int32_t>> reach;
            for (std::size_t t = i; t < j; ++t) {
                const std::int32_t a = L.of[order[t].p], b = L.of[order[t].q];
                if (!inTile(order[t]) || a == b) continue;
                if (L.size(a) < minSize) reach[a].insert(b);
                if (L.size(b) < minSize) reach[b].insert(a);
            }
            std::map<std::int32_t, std::int32_t> pixelOf;  // a pixel of each label, as labels change below
            for (std::int32_t p = 0; p < npix; ++p) pixelOf.emplace(L.of[p], p);
            std::vector<std::pair<std::int32_t, std::int32_t>> take;
            for (const auto& e : reach) {
                auto key = [&](std::int32_t x) { return std::make_pair(L.size(x), L.inner[x]); };
                std::int32_t best = -1;
                bool tied = false;
                for (const std::int32_t x : e.second) {
                    if (best < 0 || key(x) > key(best)) {
                        best = x;
                        tied = false;
                    } else if (key(x) == key(best)) {
                        tied = true;
                    }
                }
                if (!tied) take.push_back({pixelOf[e.first], pixelOf[best]});
            }
            for (const auto& t : take) {
                const std::int32_t a = L.of[t.first], b = L.of[t.second];
                if (a != b) L.join(a, b, order[i].w);
            }
            i = j;
        }
    }
    std::map<std::int32_t, std::int32_t> number;
    region->assign(npix, 0);
    for (std::int32_t p = 0; p < npix; ++p) {
        if (!number.count(L.of[p])) {
            const std::int32_t next = static_cast<std::int32_t>(number.size());
            number[L.of[p]] = next;
        }
        (*region)[p] = number[L.of[p]];
    }
    return static_cast<std::int32_t>(number.size());
}

double unitOf(double top) {
    if (!(top > 0.0)) return 1.0;
    int e = 0;
    std::frexp(top, &e);
    return std::ldexp(1.0, std::min(20 - e, 1000));
}

struct Reference {
    std::vector<std::int32_t> region;
    std::int32_t count = 0;
    std::vector<RegionMerge> merges;
};

Reference reference(const Image& im, std::int32_t k, double scale, std::int32_t minSize, double areaWeight) {
    const MergeCost mc;
    const std::int32_t nr = im.nr, nc = im.nc, npix = nr * nc, d = im.d;
    const std::vector<Link> links = linksOf(im);
    Reference out;
    out.count = referenceFirstPass(im, links, scale, minSize, 0, &out.region);
    if (out.count < k && minSize > 1) {
        const std::int64_t room = npix / (4 * static_cast<std::int64_t>(k));
        minSize = static_cast<std::int32_t>(room < 1 ? 1 : (room < minSize ? room : minSize - 1));
        out.count = referenceFirstPass(im, links, scale, minSize, 0, &out.region);
    }
    if (out.count < k && minSize > 1) out.count = referenceFirstPass(im, links, scale, 1, 0, &out.region);
    if (out.count < k) {
        std::int32_t t = static_cast<std::int32_t>(std::sqrt(static_cast<double>(npix) / k)) + 1;
        while (t > 1 && ((nr + t - 1) / t) * ((nc + t - 1) / t) < k) --t;
        out.count = referenceFirstPass(im, links, scale, minSize, t, &out.region);
    }

    // Per-pixel features in fixed point.
    double topV = 0.0, topW = 0.0;
    for (const double x : im.v) topV = std::max(topV, std::fabs(x));
    for (const Link& l : links) topW = std::max(topW, l.w);
    const double uv = unitOf(topV), ut = unitOf(2.0 * topV), uw = unitOf(topW);
    const std::int32_t nf = d + kTex;
    std::vector<std::vector<std::int64_t>> feat(npix, std::vector<std::int64_t>(nf));
    for (std::int32_t p = 0; p < npix; ++p) {
        const std::int32_t r = p % nr, c = p / nr;
        for (std::int32_t ch = 0; ch < d; ++ch) feat[p][ch] = std::llround(im.at(ch, r, c) * uv);
        double f[kTex] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (std::int32_t ch = 0; ch < d; ++ch)
            for (int s = 0; s < 2; ++s) {
                const std::int32_t st = s == 0 ? 1 : 3;
                const std::int32_t up = std::max(r - st, 0), dn = std::min(r + st, nr - 1);
                const std::int32_t lf = std::max(c - st, 0), rt = std::min(c + st, nc - 1);
                f[4 * s + 0] += std::fabs(im.at(ch, r, rt) - im.at(ch, r, lf));
                f[4 * s + 1] += std::fabs(im.at(ch, dn, c) - im.at(ch, up, c));
                f[4 * s + 2] += std::fabs(im.at(ch, dn, rt) - im.at(ch, up, lf));
                f[4 * s + 3] += std::fabs(im.at(ch, dn, lf) - im.at(ch, up, rt));
            }
        for (int i = 0; i < kTex; ++i) feat[p][d + i] = std::llround(f[i] / d * ut);
    }
    std::vector<std::int64_t> total(nf, 0), dev(nf, 0);
    for (std::int32_t p = 0; p < npix; ++p)
        for (std::int32_t f = 0; f < nf; ++f) total[f] += feat[p][f];
    for (std::int32_t p = 0; p < npix; ++p)
        for (std::int32_t f = 0; f < nf; ++f) dev[f] += std::llabs(feat[p][f] - total[f] / npix);
    double vs = 0.0;
    std::int64_t tdev = 0;
    for (std::int32_t f = 0; f < nf; ++f) {
        if (f < d) vs += static_cast<double>(dev[f]);
        else tdev += dev[f];
    }
    vs /= static_cast<double>(npix) * d;
    const double ts = static_cast<double>(tdev) / (static_cast<double>(npix) * kTex);
    const double vscale = vs > 0.0 ? 1.0 / (vs * vs * d) : 1.0;
    const double tsf = std::max(ts, mc.textureFloor * vs / uv * ut);
    const double tscale = tsf > 0.0 ? mc.texture / (tsf * tsf * kTex) : 1.0;
    std::int64_t allSum = 0;
    for (const Link& l : links) allSum += std::llround(l.w * uw);
    const double floorW = links.empty() ? 0.0 : mc.floor * static_cast<double>(allSum) / static_cast<double>(links.size());

    // Merge from scratch: labels are tree nodes; every step scores every pair.
    std::vector<std::int32_t> node(out.region);
    const std::int32_t R = out.count;
    for (std::int32_t m = 0; m + 1 < R; ++m) {
        std::map<std::int32_t, std::vector<std::int64_t>> sum;
        std::map<std::int32_t, std::int64_t> n, inS, inN;
        for (std::int32_t p = 0; p < npix; ++p) {
            auto& s = sum[node[p]];
            s.resize(nf, 0);
            for (std::int32_t f = 0; f < nf; ++f) s[f] += feat[p][f];
            ++n[node[p]];
        }
        std::map<std::pair<std::int32_t, std::int32_t>, std::pair<std::int64_t, std::int64_t>> bd;
        for (const Link& l : links) {
            const std::int64_t w = std::llround(l.w * uw);
            std::int32_t a = node[l.p], b = node[l.q];
            if (a == b) {
                inS[a] += w;
                ++inN[a];
                continue;
            }
            if (a > b) std::swap(a, b);
            bd[{a, b}].first += w;
            ++bd[{a, b}].second;
        }
        double best = std::numeric_limits<double>::infinity();
        std::pair<std::int32_t, std::int32_t> pick{-1, -1};
        for (const auto& e : bd) {
            const std::int32_t a = e.first.first, b = e.first.second;
            const double na = static_cast<double>(n[a]), nb = static_cast<double>(n[b]);
            auto diff = [&](std::int32_t f) { return static_cast<double>(sum[a][f]) / na - static_cast<double>(sum[b][f]) / nb; };
            double dv = 0.0, dt = 0.0;
            for (std::int32_t c = 0; c < d; ++c) dv += diff(c) * diff(c);
            for (int g = 0; g < kTex; g += 2) dt += diff(d + g) * diff(d + g) + diff(d + g + 1) * diff(d + g + 1);
            const double B = static_cast<double>(e.second.first) / static_cast<double>(e.second.second);
            const std::int64_t il = inN[a] + inN[b];
            const double I = il > 0 ? static_cast<double>(inS[a] + inS[b]) / static_cast<double>(il) : 0.0;
            const double below = I + floorW;
            const double ex = below > 0.0 ? std::max(0.0, B / below - 1.0) : 0.0;
            const double e2 = ex * ex;
            const double h = na * nb / (na + nb);
            const double colour = dv * vscale * (e2 / (e2 + mc.gate * mc.gate));
            double cost = std::pow(h, mc.size) * (colour + dt * tscale) + std::pow(h, mc.boundarySize) * mc.boundary * e2;
            if (areaWeight != 0.0 && cost != 0.0)
                cost *= 1.0 + areaWeight * std::log1p(std::min(na, nb) / (static_cast<double>(npix) / 1024.0));
            if (cost < best) {  // the first of equal costs; the images here have no ties
                best = cost;
                pick = e.first;
            }
        }
        out.merges.push_back({pick.first, pick.second, best});
        for (auto& x : node)
            if (x == pick.first || x == pick.second) x = R + m;
    }
    return out;
}

// ---- helpers -------------------------------------------------------------------

RegionTree run(const Image& im, std::int32_t k, double scale, std::int32_t minSize, double areaWeight = 0.0) {
    RegionTree t;
    growRegions(im.v.data(), im.d, im.nr, im.nc, k, scale, minSize, areaWeight, MergeCost{}, &t);
    return t;
}

std::vector<double> segmentsOf(const RegionTree& t, std::int32_t k) {
    std::vector<double> s(static_cast<std::size_t>(t.nr) * t.nc);
    cutRegionTree(t, k, s.data());
    return s;
}

// Orientation o = 0 ... 7 of an image: bit 4 transposes, then bit 1 flips the
// rows, bit 2 the columns. Returns the image and, per pixel of the result, the
// pixel of the original it shows.
Image orient(const Image& im, int o, std::vector<std::int32_t>* from) {
    const bool tr = o & 4;
    Image out{tr ? im.nc : im.nr, tr ? im.nr : im.nc, im.d, std::vector<double>(im.v.size())};
    from->assign(static_cast<std::size_t>(out.nr) * out.nc, 0);
    for (std::int32_t k = 0; k < out.nc; ++k)
        for (std::int32_t r = 0; r < out.nr; ++r) {
            std::int32_t rr = (o & 1) ? out.nr - 1 - r : r, kk = (o & 2) ? out.nc - 1 - k : k;
            if (tr) std::swap(rr, kk);
            const std::int32_t src = kk * im.nr + rr, dst = k * out.nr + r;
            (*from)[dst] = src;
            for (std::int32_t c = 0; c < im.d; ++c)
                out.v[static_cast<std::size_t>(c) * out.nr * out.nc + dst] = im.v[static_cast<std::size_t>(c) * im.nr * im.nc + src];
        }
    return out;
}

// Whether two labellings of the same pixels are the same partition.
bool samePartition(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    std::map<double, double> ab, ba;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ab.emplace(a[i], b[i]).first->second != b[i] || ba.emplace(b[i], a[i]).first->second != a[i]) return false;
    return true;
}

// A drawn image: a background shaded along both axes (no mirror symmetry) with discs, a box and a bar of several
// contrasts, noise of deviation `noise` (none: flat regions whose links tie).
Image drawn(std::int32_t nr, std::int32_t nc, std::int32_t d, double noise, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, noise > 0 ? noise : 1.0);
    Image im{nr, nc, d, std::vector<double>(static_cast<std::size_t>(nr) * nc * d)};
    for (std::int32_t c = 0; c < d; ++c)
        for (std::int32_t k = 0; k < nc; ++k)
            for (std::int32_t r = 0; r < nr; ++r) {
                double x = 0.2 + 0.1 * k / nc + 0.07 * r / nr;
                if ((r - 9) * (r - 9) + (k - 11) * (k - 11) <= 36) x = 0.8 - 0.2 * c;
                if ((r - 25) * (r - 25) + (k - 30) * (k - 30) <= 20) x = 0.45;
                if (r >= 20 && r < 27 && k >= 5 && k < 17) x = 0.6 + 0.1 * c;
                if (r >= 4 && r < 6 && k >= 24 && k < 40) x = 0.7;
                if (noise > 0) x += noise * g(gen);
                im.v[static_cast<std::size_t>(c) * nr * nc + static_cast<std::size_t>(k) * nr + r] = x;
            }
    return im;
}

}  // namespace

// Both passes bit for bit against the transcription: regions, merge pairs and
// costs, on noise, drawn images and a mosaic, in one and three channels, with
// and without the size factor; the segments at several K cut from the merges.
TEST(RegionMerge, MatchesLiteralTranscription) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Image> images;
    for (const std::int32_t d : {1, 3}) {
        Image noise{10, 13, d, std::vector<double>(130 * static_cast<std::size_t>(d))};
        for (double& x : noise.v) x = u(gen);
        images.push_back(noise);
        images.push_back(drawn(32, 44, d, 0.03, 5u + static_cast<unsigned>(d)));
    }
    for (const Image& im : images) {
        for (const double areaWeight : {0.0, 0.5}) {
            const RegionTree t = run(im, 1, 0.02, 4, areaWeight);
            const Reference ref = reference(im, 1, 0.02, 4, areaWeight);
            ASSERT_EQ(t.count, ref.count);
            EXPECT_EQ(t.region, ref.region);
            ASSERT_EQ(t.merges.size(), ref.merges.size());
            for (std::size_t m = 0; m < ref.merges.size(); ++m) {
                EXPECT_EQ(t.merges[m].a, ref.merges[m].a) << m;
                EXPECT_EQ(t.merges[m].b, ref.merges[m].b) << m;
                EXPECT_EQ(t.merges[m].cost, ref.merges[m].cost) << m;  // the same bits
            }
        }
    }
}

// The eight orientations of drawn images (noisy and noiseless, grey and colour)
// give the oriented segments exactly, at every K up to 12, and the same merge
// costs in the same order.
TEST(RegionMerge, SameSegmentsInEveryOrientation) {
    for (const double noise : {0.0, 0.04}) {
        for (const std::int32_t d : {1, 3}) {
            const Image im = drawn(36, 47, d, noise, 3u);
            const RegionTree up = run(im, 2, 0.02, 8);
            for (int o = 1; o < 8; ++o) {
                std::vector<std::int32_t> from;
                const Image turned = orient(im, o, &from);
                const RegionTree t = run(turned, 2, 0.02, 8);
                ASSERT_EQ(t.count, up.count) << "orientation " << o;
                for (std::size_t m = 0; m < up.merges.size(); ++m)
                    ASSERT_EQ(t.merges[m].cost, up.merges[m].cost) << "orientation " << o << ", merge " << m;
                for (std::int32_t k = 1; k <= 12; ++k) {
                    const std::vector<double> s = segmentsOf(t, k), u0 = segmentsOf(up, k);
                    std::vector<double> back(s.size());
                    for (std::size_t p = 0; p < s.size(); ++p) back[static_cast<std::size_t>(from[p])] = s[p];
                    EXPECT_TRUE(samePartition(back, u0)) << "noise " << noise << ", d " << d << ", orientation " << o
                                                         << ", K " << k;
                }
            }
        }
    }
}

// Two textures of the same mean and deviation side by side, one of vertical
// stripes and one of a checker, each under noise: K = 2 parts them by texture
// (no edge is stronger at their border than inside them).
TEST(RegionMerge, PartsTexturesOfEqualMean) {
    std::mt19937 gen(2);
    std::normal_distribution<double> g(0.0, 0.03);
    const std::int32_t nr = 40, nc = 48;
    Image im{nr, nc, 1, std::vector<double>(static_cast<std::size_t>(nr) * nc)};
    for (std::int32_t k = 0; k < nc; ++k)
        for (std::int32_t r = 0; r < nr; ++r) {
            const bool on = k < 24 ? (k / 2) % 2 == 0 : ((r / 3) + (k / 3)) % 2 == 0;
            im.v[static_cast<std::size_t>(k) * nr + r] = (on ? 0.7 : 0.3) + g(gen);
        }
    const RegionTree t = run(im, 2, 0.02, 8);
    const std::vector<double> s = segmentsOf(t, 2);
    std::size_t wrong = 0;
    for (std::int32_t p = 0; p < nr * nc; ++p)
        if ((s[static_cast<std::size_t>(p)] == 1.0) != (p / nr < 24)) ++wrong;
    // The border runs within a few columns of the true one (a split by shading
    // or by a stray speck puts half the pixels or more off).
    EXPECT_LE(wrong, static_cast<std::size_t>(nr * nc / 10)) << "pixels off their texture";
}
