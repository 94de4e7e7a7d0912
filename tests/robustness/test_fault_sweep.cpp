// SPDX-License-Identifier: BSD-3-Clause
// Every allocation a module makes, made to fail in turn: each output creation and
// each mxCalloc through the standalone host's fault injection, for every valid
// call of every module (tests/support/valid_calls.cpp), and the module's large
// heap buffers through a replaced operator new. Every such call must end
// with a message (no escaped exception, nothing written past the slots), and the
// same call without the fault must still succeed afterwards.
#include "mxhost.h"
#include "support/valid_calls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace mxhost;

namespace {

using support::ValidCall;
using support::validCalls;

// The module names of modules.txt (its lines <folder>/<module>), in its order.
std::vector<std::string> listedModules() {
    std::ifstream in(LINKSEG_MODULE_LIST);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string path;
        if (words >> path) names.push_back(path.substr(path.find('/') + 1));
    }
    return names;
}

void expectCleanFailure(const CallResult& r, const std::string& what) {
    EXPECT_FALSE(r.ok) << what << ": the call returned despite the fault";
    EXPECT_FALSE(r.escapedException) << what;
    EXPECT_FALSE(r.message.empty()) << what;
    EXPECT_FALSE(r.wroteBeyondSlots) << what;
    EXPECT_FALSE(r.modifiedInputs) << what;
}

class FaultSweep : public ::testing::Test {
protected:
    void SetUp() override {
        registerFunction("rukFindKcCluster", [](int, mxArray* plhs[], int, mxArray* prhs[]) {
            std::size_t n = mxGetM(prhs[0]);
            plhs[0] = mxCreateLogicalMatrix(n, n);
            for (std::size_t k = 0; k < n * n; ++k) mxGetLogicals(plhs[0])[k] = 1;
            return 0;
        });
    }
    void TearDown() override { clearFunctions(); }
};

}  // namespace

TEST_F(FaultSweep, EveryCreationAndCallocFailureEndsTheCallWithAMessage) {
    std::map<std::string, std::vector<std::string>> messages;
    for (const ValidCall& c : validCalls()) {
        Module m(c.module);
        CallResult base = m.call(c.nlhs, c.views());
        ASSERT_TRUE(base.ok) << c.module << ": " << base.message;
        EXPECT_EQ(base.arraysLeftOver, 0u) << c.module;
        EXPECT_EQ(base.callocsLeftOver, 0u) << c.module;
        for (long k = 1; k <= base.arraysCreated; ++k) {
            Faults f;
            f.failArrayCreation = k;
            CallResult r = m.call(c.nlhs, c.views(), f);
            expectCleanFailure(r, c.module + " array creation " + std::to_string(k));
            messages[c.module].push_back(r.message);
        }
        for (long k = 1; k <= base.callocs; ++k) {
            Faults f;
            f.failCalloc = k;
            CallResult r = m.call(c.nlhs, c.views(), f);
            expectCleanFailure(r, c.module + " mxCalloc " + std::to_string(k));
            messages[c.module].push_back(r.message);
        }
        CallResult again = m.call(c.nlhs, c.views());
        EXPECT_TRUE(again.ok) << c.module << " after the faults: " << again.message;
    }
    for (const auto& [module, list] : messages)
        for (const std::string& msg : list) std::printf("%s: %s\n", module.c_str(), msg.c_str());
}

// An interrupt found at any poll ends the call with the module's interrupted
// error and leaves nothing behind, and every module polls.
TEST_F(FaultSweep, AnInterruptAtAnyPollEndsTheCall) {
    std::map<std::string, long> polls;
    for (const ValidCall& c : validCalls()) {
        Module m(c.module);
        CallResult base = m.call(c.nlhs, c.views());
        ASSERT_TRUE(base.ok) << c.module << ": " << base.message;
        polls[c.module] += base.polls;
        for (long k = 1; k <= base.polls && k <= 6; ++k) {
            Faults f;
            f.interruptAtPoll = k;
            CallResult r = m.call(c.nlhs, c.views(), f);
            const std::string what = c.module + " interrupted at poll " + std::to_string(k);
            expectCleanFailure(r, what);
            EXPECT_EQ(r.id, "linkseg:" + c.module + ":interrupted") << what;
            EXPECT_EQ(r.message, "Interrupted: the call was stopped before it completed") << what;
            EXPECT_EQ(r.polls, k) << what << ": polled again after the interrupt";
        }
        // An interrupt after the last poll is never seen: the call completes.
        Faults late;
        late.interruptAtPoll = base.polls + 1;
        CallResult r = m.call(c.nlhs, c.views(), late);
        EXPECT_TRUE(r.ok) << c.module << ": " << r.message;
    }
    for (const auto& [module, count] : polls) EXPECT_GT(count, 0) << module << " never polls";
    const std::vector<std::string> listed = listedModules();
    ASSERT_FALSE(listed.empty()) << "no modules in " << LINKSEG_MODULE_LIST;
    EXPECT_EQ(polls.size(), listed.size());  // every module of modules.txt
    for (const std::string& module : listed) EXPECT_EQ(polls.count(module), 1u) << module << " has no valid call";
}

TEST_F(FaultSweep, NearClusterFunctionFailureIsAnError) {
    std::vector<ValidCall> calls = validCalls("zelSeedGridNear");
    ASSERT_FALSE(calls.empty());
    const ValidCall& c = calls.front();
    Faults f;
    f.failCalls = true;
    CallResult r = Module(c.module).call(c.nlhs, c.views(), f);
    expectCleanFailure(r, "zelSeedGridNear with a failing rukFindKcCluster");
}

TEST_F(FaultSweep, RankingBufferThatCannotBeHadIsAnError) {
    // An int32 column of 200000 entries is converted to doubles in a scratch block
    // well over the size the host gives.
    std::vector<std::int32_t> x(200000);
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<std::int32_t>((k * 7919) % 1000);
    Array X = numeric(mxINT32_CLASS, {x.size(), 1}, x.data()), k3 = scalar(3), d1 = scalar(1);
    Module m("rukLowestRanked");
    for (int nlhs : {1, 2}) {
        Faults f;
        f.allocationLimit = std::size_t{1} << 20;  // blocks and creations of more than 1 MiB
        CallResult r = m.call(nlhs, {X.get(), k3.get(), d1.get()}, f);
        expectCleanFailure(r, "rukLowestRanked without its buffer, nlhs " + std::to_string(nlhs));
        std::printf("rukLowestRanked buffer failure: %s\n", r.message.c_str());
        EXPECT_TRUE(m.call(nlhs, {X.get(), k3.get(), d1.get()}).ok);
    }
}
