// Every allocation a module makes, made to fail in turn: each output creation and
// each mxCalloc through the standalone host's fault injection, and the module's
// large heap buffers through a replaced operator new. Every such call must end
// with a message (no escaped exception, nothing written past the slots), and the
// same call without the fault must still succeed afterwards.
#include "mxhost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace mxhost;

namespace {

struct ValidCall {
    std::string module;
    int nlhs;
    std::vector<Array> inputs;
};

Array weights() {
    std::vector<double> W(9, 0.0);
    W[0 + 2 * 3] = 1; W[1 + 2 * 3] = 2; W[2 + 0 * 3] = 3; W[2 + 1 * 3] = 4;
    return fullDouble(3, 3, W);
}
Array clusters() {
    std::vector<Array> e;
    e.push_back(rowVector({1, 2}));
    e.push_back(scalar(3));
    return cell(1, 2, std::move(e));
}
Array table() {
    const double u = -1e10;
    return fullDouble(3, 3, {u, u, u, 5, u, u, 2, 7, u});
}
Array symmetric() {  // [4 1 0; 1 5 2; 0 2 6], full
    return sparseDouble(3, 3, {0, 2, 5, 7}, {0, 1, 0, 1, 2, 1, 2}, {4, 1, 1, 5, 2, 2, 6});
}
Array lowerTriangle() {
    return sparseDouble(3, 3, {0, 2, 4, 5}, {0, 1, 1, 2, 2}, {4, 1, 5, 2, 6});
}

std::vector<ValidCall> validCalls() {
    std::vector<ValidCall> v;
    auto add = [&v](std::string m, int nlhs, std::vector<Array> in) { v.push_back({std::move(m), nlhs, std::move(in)}); };
    std::vector<Array> in;
    in.clear(); in.push_back(weights()); in.push_back(rowVector({1, 2})); in.push_back(scalar(3));
    add("zelLinkScore", 3, std::move(in));
    in.clear(); in.push_back(weights()); in.push_back(clusters()); in.push_back(scalar(1)); in.push_back(scalar(2));
    add("zelOneWayScore", 1, std::move(in));
    in.clear(); in.push_back(weights()); in.push_back(clusters()); in.push_back(scalar(1));
    add("zelOneWayScoreAll", 1, std::move(in));
    in.clear(); in.push_back(weights()); in.push_back(clusters()); in.push_back(logical(1, 1, {1}));
    add("zelSeedGrid", 2, std::move(in));
    in.clear(); in.push_back(weights()); in.push_back(clusters()); in.push_back(scalar(1));
    add("zelSeedGridNear", 2, std::move(in));
    in.clear(); in.push_back(table()); in.push_back(scalar(3));
    add("rukLeastUpper", 3, std::move(in));
    in.clear(); in.push_back(table()); in.push_back(scalar(3)); in.push_back(fullDouble(1, 3, {2, 3, 1}));
    add("rukLeastNear", 3, std::move(in));
    in.clear(); in.push_back(fullDouble(3, 3, {8, 3, 4, 1, 5, 9, 6, 7, 2})); in.push_back(scalar(2)); in.push_back(scalar(1));
    add("rukLowestRanked", 2, std::move(in));
    in.clear(); in.push_back(fullDouble(2, 2, {0.1, -3, 2, 0.2})); in.push_back(scalar(0.5));
    add("dropsmall", 1, std::move(in));
    in.clear(); in.push_back(symmetric()); in.push_back(columnVector({1, 2, 3})); in.push_back(rowVector({1, 1, 2}));
    add("sidescale", 1, std::move(in));
    in.clear(); in.push_back(columnVector({1, 2, 3})); in.push_back(lowerTriangle());
    add("mirrormatvec", 1, std::move(in));
    in.clear(); in.push_back(rowVector({3, 3})); in.push_back(rowVector({1, 1}));
    add("gridlinks", 2, std::move(in));
    in.clear(); in.push_back(rowVector({5, 4})); in.push_back(rowVector({1, 1})); in.push_back(scalar(0.5));
    add("gridlinks", 2, std::move(in));  // the sampling path and its scratch table
    in.clear(); in.push_back(rowVector({1, 2})); in.push_back(rowVector({0, 1}));
    in.push_back(uint32Column({0, 1, 0, 1})); in.push_back(uint32Column({0, 2, 4}));
    add("edgecrossweight", 1, std::move(in));
    in.clear(); in.push_back(fullDouble(2, 3, {1, 1, 1, 1, 1, 1})); in.push_back(rowVector({1, 2, 3}));
    in.push_back(columnVector({10, 20})); in.push_back(scalar(1));
    add("linewise_apply", 1, std::move(in));
    in.clear(); in.push_back(fullDouble(2, 2, {1, 2, 5, 0})); in.push_back(fullDouble(2, 2, {3, 4, 1, 6}));
    add("peaktotal", 1, std::move(in));
    in.clear(); in.push_back(fullDouble(2, 2, {1, 2, 5, 0})); in.push_back(fullDouble(2, 2, {3, 4, 1, 6}));
    add("peaktotalhalf", 1, std::move(in));
    return v;
}

std::vector<const mxArray*> views(const ValidCall& c) {
    std::vector<const mxArray*> v;
    for (const Array& a : c.inputs) v.push_back(a.get());
    return v;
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
        CallResult base = m.call(c.nlhs, views(c));
        ASSERT_TRUE(base.ok) << c.module << ": " << base.message;
        EXPECT_EQ(base.arraysLeftOver, 0u) << c.module;
        EXPECT_EQ(base.callocsLeftOver, 0u) << c.module;
        for (long k = 1; k <= base.arraysCreated; ++k) {
            Faults f;
            f.failArrayCreation = k;
            CallResult r = m.call(c.nlhs, views(c), f);
            expectCleanFailure(r, c.module + " array creation " + std::to_string(k));
            messages[c.module].push_back(r.message);
        }
        for (long k = 1; k <= base.callocs; ++k) {
            Faults f;
            f.failCalloc = k;
            CallResult r = m.call(c.nlhs, views(c), f);
            expectCleanFailure(r, c.module + " mxCalloc " + std::to_string(k));
            messages[c.module].push_back(r.message);
        }
        CallResult again = m.call(c.nlhs, views(c));
        EXPECT_TRUE(again.ok) << c.module << " after the faults: " << again.message;
    }
    for (const auto& [module, list] : messages)
        for (const std::string& msg : list) std::printf("%s: %s\n", module.c_str(), msg.c_str());
}

TEST_F(FaultSweep, NearClusterFunctionFailureIsAnError) {
    ValidCall c = std::move(validCalls()[4]);
    ASSERT_EQ(c.module, "zelSeedGridNear");
    Faults f;
    f.failCalls = true;
    CallResult r = Module(c.module).call(c.nlhs, views(c), f);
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
