// Hooks the tool's tests set through the environment, to put a run where a
// race or a fault would otherwise put it by chance. Unset, they do nothing.
#pragma once

#include <string>

// MARROWLINK_TEST_STOP_BEFORE_REPLACE=PATH: a run about to replace PATH, its
// new file written beside it and checked, stops itself (SIGSTOP) until it is
// continued, so that a test can start another run or send a signal then.
void testStopBeforeReplace(const std::string &path);
// MARROWLINK_TEST_REPORT_OUT_OF_MEMORY set: making a report runs out of
// memory (throws std::bad_alloc), as it may after a large scene is written.
void testReportOutOfMemory();
