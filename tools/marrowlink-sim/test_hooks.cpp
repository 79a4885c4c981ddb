// Hooks the tool's tests set through the environment.
#include "test_hooks.h"

#include <csignal>
#include <cstdlib>
#include <new>

void testStopBeforeReplace(const std::string &path) {
    const char *stopAt = std::getenv("MARROWLINK_TEST_STOP_BEFORE_REPLACE");
#if defined(SIGSTOP)
    if (stopAt != nullptr && path == stopAt)
        std::raise(SIGSTOP);
#else
    // Windows has no stop signal; the tests that stop a run are POSIX's.
    (void)stopAt;
    (void)path;
#endif
}

void testReportOutOfMemory() {
    if (std::getenv("MARROWLINK_TEST_REPORT_OUT_OF_MEMORY") != nullptr)
        throw std::bad_alloc();
}
