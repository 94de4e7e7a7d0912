// SPDX-License-Identifier: BSD-3-Clause
// The progress line of the long compiled calls: the meter's lines (exact text,
// timing given, terminal and plain), and linkseg_knn and regiontree through the
// standalone host with reports at every poll (LINKSEG_TEST_PROGRESS_EVERY=0):
// lines only when verbose, in the format, the fraction rising to 100%, a flush
// after each, and the same bits with and without verbose on any thread count.
#include "core/progress.h"
#include "mxhost.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace linkseg;
using namespace mxhost;
using namespace support;

namespace {

std::string g_printed;
void capture(const char* text) { g_printed += text; }

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Sets an environment variable for a scope, unset again at its end.
class Env {
public:
    Env(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ~Env() { unsetenv(name_); }

private:
    const char* name_;
};

// A report line "  <module>: P% (S.s s)" or "  <module>: P% (S.s s, about N s left)":
// P, or -1 when the line has another form; `final` says whether it had no estimate.
// (Read by hand: std::regex draws a false uninitialised-use warning from GCC 12
// under the sanitizers.)
int reportPercent(const std::string& line, const std::string& module, bool* final) {
    const std::string head = "  " + module + ": ";
    if (line.compare(0, head.size(), head) != 0) return -1;
    std::size_t i = head.size();
    auto digits = [&](std::size_t& at) {
        const std::size_t from = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
        return at > from;
    };
    auto literal = [&](std::size_t& at, const char* text) {
        const std::size_t len = std::char_traits<char>::length(text);
        if (line.compare(at, len, text) != 0) return false;
        at += len;
        return true;
    };
    const std::size_t p0 = i;
    if (!digits(i)) return -1;
    const int percent = std::stoi(line.substr(p0, i - p0));
    if (!literal(i, "% (") || !digits(i) || !literal(i, ".")) return -1;
    const std::size_t tenth = i;
    if (!digits(i) || i - tenth != 1 || !literal(i, " s")) return -1;
    *final = true;
    if (literal(i, ", about ")) {
        if (!digits(i) || !literal(i, " s left")) return -1;
        *final = false;
    }
    if (!literal(i, ")") || i != line.size()) return -1;
    return percent;
}

// Every line a report line of the module, percentages never falling, the last
// the final "100% (T s)"; returns the number of lines.
std::size_t expectReportLines(const std::string& printed, const std::string& module) {
    const std::vector<std::string> lines = linesOf(printed);
    int before = 0;
    for (const std::string& l : lines) {
        bool final = false;
        const int percent = reportPercent(l, module, &final);
        EXPECT_GE(percent, 0) << "line '" << l << "'";
        if (percent < 0) continue;
        EXPECT_GE(percent, before) << l;
        EXPECT_LE(percent, 100) << l;
        before = percent;
    }
    EXPECT_GE(lines.size(), 2u) << printed;
    if (!lines.empty()) {
        bool final = false;
        EXPECT_EQ(reportPercent(lines.back(), module, &final), 100) << "last line '" << lines.back() << "'";
        EXPECT_TRUE(final) << "last line '" << lines.back() << "'";
    }
    return lines.size();
}

std::vector<double> randomValues(std::size_t count, std::uint32_t seed) {
    std::vector<double> v(count);
    for (double& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<double>(seed >> 8) / 16777216.0;
    }
    return v;
}

}  // namespace

TEST(ProgressMeter, PrintsTheToolboxLineAtMostEveryIntervalAfterTheFirst) {
    struct Case {
        bool terminal;
        const char* first;  // at 5 s, nothing done
        const char* second; // at 12.3 s, 42 of 100 done
        const char* last;   // at 20 s, all done
    } cases[] = {
        {false, "  m: 0% (5.0 s)\n", "  m: 42% (12.3 s, about 17 s left)\n", "  m: 100% (20.0 s)\n"},
        {true, "\r  m: 0% (5.0 s)   ", "\r  m: 42% (12.3 s, about 17 s left)   ", "\r  m: 100% (20.0 s)   \n"},
    };
    for (const Case& c : cases) {
        g_printed.clear();
        progress::Meter meter("  m", &capture, c.terminal, 5.0);
        meter.span(0.0, 1.0, 100);
        meter.pollAt(4.9);
        EXPECT_EQ(g_printed, "");
        meter.pollAt(5.0);
        EXPECT_EQ(g_printed, c.first);
        meter.add(40);
        meter.add(2);
        meter.pollAt(9.9);  // under 5 s since the last line
        EXPECT_EQ(g_printed, c.first);
        meter.pollAt(12.3);
        EXPECT_EQ(g_printed, std::string(c.first) + c.second);
        meter.at(100);
        meter.endAt(20.0, true);
        EXPECT_EQ(g_printed, std::string(c.first) + c.second + c.last) << "terminal " << c.terminal;
    }
}

TEST(ProgressMeter, SpansShareTheWholeAndTheFractionNeverFalls) {
    g_printed.clear();
    progress::Meter meter("  m", &capture, false, 0.0);
    meter.span(0.2, 0.6, 10);
    meter.at(5);
    EXPECT_DOUBLE_EQ(meter.fraction(), 0.4);
    meter.span(0.0, 0.6, 10);  // a stage run again from its start
    EXPECT_DOUBLE_EQ(meter.fraction(), 0.4);
    meter.span(0.6, 1.0, 0);   // a stretch of no steps is done
    EXPECT_DOUBLE_EQ(meter.fraction(), 1.0);
    meter.span(0.6, 1.0, 4);
    meter.add(9);              // more than the steps counts as all of them
    EXPECT_DOUBLE_EQ(meter.fraction(), 1.0);
}

TEST(ProgressMeter, EndsOnlyWhatItShowed) {
    struct Case {
        bool terminal, shown, completed;
        const char* end;  // printed by endAt
    } cases[] = {
        {false, false, true, ""},  {true, false, true, ""}, {true, false, false, ""},
        {true, true, false, "\n"}, {false, true, false, ""}, {false, true, true, "  m: 0% (7.0 s)\n"},
    };
    for (const Case& c : cases) {
        g_printed.clear();
        progress::Meter meter("  m", &capture, c.terminal, 5.0);
        if (c.shown) meter.pollAt(6.0);
        const std::string before = g_printed;
        meter.endAt(7.0, c.completed);
        EXPECT_EQ(g_printed.substr(before.size()), c.end)
            << "terminal " << c.terminal << " shown " << c.shown << " completed " << c.completed;
    }
}

TEST(ProgressGateways, LinksegKnnReportsOnlyWhenAskedWithTheSameBits) {
    Module m("linkseg_knn");
    const Env every("LINKSEG_TEST_PROGRESS_EVERY", "0");
    // The tree (many points in few columns) and the brute force (no structure in many).
    struct Case {
        std::size_t n, d;
    } cases[] = {{3000, 3}, {700, 64}};
    auto k = scalar(5), on = scalar(1), off = scalar(0);
    auto verbose = string("verbose"), squared = string("squared");
    for (const Case& c : cases) {
        auto X = fullDouble(c.n, c.d, randomValues(c.n * c.d, static_cast<std::uint32_t>(c.d)));
        std::vector<double> idx, dist;
        for (const char* threads : {"1", "3"}) {
            const Env t("LINKSEG_THREADS", threads);
            CallResult quiet = m.call(2, {X.get(), k.get()});
            CallResult off2 = m.call(2, {X.get(), k.get(), verbose.get(), off.get()});
            CallResult loud = m.call(2, {X.get(), k.get(), squared.get(), off.get(), verbose.get(), on.get()});
            for (const CallResult* r : {&quiet, &off2, &loud}) {
                ASSERT_TRUE(r->ok) << r->message;
                expectCleanCall(*r);
            }
            EXPECT_EQ(quiet.printed, "");
            EXPECT_EQ(off2.printed, "");
            EXPECT_EQ(quiet.evaluated, "");
            const std::size_t lines = expectReportLines(loud.printed, "linkseg_knn");
            // Each line flushed at once (the standalone host is not Octave).
            EXPECT_EQ(loud.evaluated, [&] {
                std::string s;
                for (std::size_t i = 0; i < lines; ++i) s += "drawnow;\n";
                return s;
            }()) << "n " << c.n << " threads " << threads;
            if (idx.empty()) {
                idx = values(quiet.out(0));
                dist = values(quiet.out(1));
            }
            for (const CallResult* r : {&quiet, &off2, &loud}) {
                EXPECT_TRUE(sameBits(values(r->out(0)), idx, NaNs::Strict)) << "n " << c.n << " threads " << threads;
                EXPECT_TRUE(sameBits(values(r->out(1)), dist, NaNs::Strict)) << "n " << c.n << " threads " << threads;
            }
        }
    }
    // At the usual interval a short call prints nothing, verbose or not.
    unsetenv("LINKSEG_TEST_PROGRESS_EVERY");
    auto X = fullDouble(200, 2, randomValues(400, 7));
    CallResult r = m.call(2, {X.get(), k.get(), verbose.get(), on.get()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.evaluated, "");
    // A bad value is refused before anything runs.
    auto half = scalar(0.5);
    CallResult bad = m.call(2, {X.get(), k.get(), verbose.get(), half.get()});
    EXPECT_EQ(bad.id, "linkseg:linkseg_knn:badOption");
    EXPECT_EQ(bad.message, "verbose must be true or false");
}

TEST(ProgressGateways, RegiontreeReportsOnlyWhenAskedWithTheSameBits) {
    Module m("regiontree");
    const Env every("LINKSEG_TEST_PROGRESS_EVERY", "0");
    const std::size_t nr = 60, nc = 70;
    std::vector<double> img = randomValues(nr * nc, 11);
    for (std::size_t c = 20; c < 50; ++c)
        for (std::size_t r = 10; r < 40; ++r) img[r + c * nr] += 2;
    auto values6 = fullDouble(nr * nc, 1, img), size = rowVector({double(nr), double(nc)});
    auto k = scalar(4), scale = scalar(0.5), minSize = scalar(8), area = scalar(0), on = scalar(1), off = scalar(0);
    CallResult five = m.call(3, {values6.get(), size.get(), k.get(), scale.get(), minSize.get()});
    CallResult quiet = m.call(3, {values6.get(), size.get(), k.get(), scale.get(), minSize.get(), area.get(), off.get()});
    CallResult loud = m.call(3, {values6.get(), size.get(), k.get(), scale.get(), minSize.get(), area.get(), on.get()});
    for (const CallResult* r : {&five, &quiet, &loud}) {
        ASSERT_TRUE(r->ok) << r->message;
        expectCleanCall(*r);
    }
    EXPECT_EQ(five.printed, "");
    EXPECT_EQ(quiet.printed, "");
    expectReportLines(loud.printed, "regiontree");
    for (std::size_t o = 0; o < 3; ++o) {
        EXPECT_TRUE(sameBits(values(quiet.out(o)), values(five.out(o)), NaNs::Strict)) << "output " << o;
        EXPECT_TRUE(sameBits(values(loud.out(o)), values(five.out(o)), NaNs::Strict)) << "output " << o;
    }
}
