// Every test program that links the module's code checks, after each test,
// that the module gave back every block it took during it: one check for all
// tests, where each test would otherwise have to remember its own.
#include <gtest/gtest.h>

#include "commands/memory.h"

namespace {

struct ModuleBlocksListener : testing::EmptyTestEventListener {
    long atStart = 0;
    void OnTestStart(const testing::TestInfo &) override { atStart = moduleAllocLiveBlocks(); }
    void OnTestEnd(const testing::TestInfo &) override {
        long left = moduleAllocLiveBlocks() - atStart;
        EXPECT_EQ(left, 0) << left << " module blocks the test took are still live";
    }
};

// Appended before main runs; GoogleTest owns and deletes the listener.
const bool listening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ModuleBlocksListener);
    return true;
}();

}  // namespace
