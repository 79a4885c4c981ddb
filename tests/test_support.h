// Helpers shared by the test programs: the allocation-failure loop and the
// checks that hold after every command run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "commands/command_context.h"
#include "commands/memory.h"
#include "sim/sim_host.h"

using Lines = std::vector<std::string>;

// One turn of the allocation-failure loop: which allocation fails, and whether
// every later one fails too. during() arms the allocator around the code under
// test and notes whether a failure was injected.
struct AllocationFailure {
    int failAt = 1;
    bool persistent = false;
    int injected = 0;

    template <typename Code>
    auto during(Code code) {
        moduleAllocFailAt(failAt, persistent);
        if constexpr (std::is_void_v<decltype(code())>) {
            code();
            injected = moduleAllocDisarm();
        } else {
            auto result = code();
            injected = moduleAllocDisarm();
            return result;
        }
    }
};

// Runs body with allocation 1, 2, 3, ... failing, once and then from that one
// on, until a turn in which body's code ran without a failure: every allocation
// the code makes has then failed in turn. body builds its own scene, runs the
// code through failure.during() and checks what it left.
template <typename Body>
void forEachAllocationFailing(Body body) {
    for (bool persistent : {false, true})
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(testing::Message() << "fail at " << failAt << (persistent ? " and after" : ""));
            AllocationFailure failure{failAt, persistent, 0};
            body(failure);
            if (failure.injected == 0)
                break;
        }
}

// What every command leaves behind, whatever happened on the way: no module
// block alive, no context, no line the host rejected and no query about an ID
// that names no item. Use as EXPECT_TRUE(leftClean(host)).
inline testing::AssertionResult leftClean(const SimHost &host) {
    testing::AssertionResult result = testing::AssertionSuccess();
    bool clean = true;
    auto broken = [&](const std::string &what) {
        if (clean)
            result = testing::AssertionFailure();
        clean = false;
        result << what << "; ";
    };
    if (moduleAllocLiveBlocks() != 0)
        broken(std::to_string(moduleAllocLiveBlocks()) + " module blocks still live");
    if (currentContext != nullptr)
        broken("the command context is still current");
    for (const std::string &line : host.rejectedLines())
        broken("rejected line \"" + line + "\"");
    if (host.invalidItemQueries != 0)
        broken(std::to_string(host.invalidItemQueries) + " queries about IDs that name no item");
    return result;
}
