// marrowlink-sim: runs one command of the built module on a scene in the
// simulator and reports what it did. The whole tool is runSimTool; main only
// hands it the arguments and the two streams.
#pragma once

#include <cstdio>
#include <string>

// Exit statuses, also listed by --help and the README. With several scenes
// the run exits with the highest status of its scenes.
enum : int {
    exitDone = 0,        // the command ran and the module accepted it; a write, if asked, is done
    exitInternal = 1,    // an unexpected error inside the tool
    exitUsage = 2,       // bad options, unknown command, selection not in the scene, not available here
    exitScene = 3,       // the scene file cannot be read (or is too large, or --strict found lines skipped)
    exitModule = 4,      // the module cannot be loaded or has no such server
    exitWrite = 5,       // the changed scene cannot be written; nothing was written
    exitRefused = 6,     // the module refused the command (an error message) or returned a result other than 0
    exitOutput = 7,      // standard output cannot be written: the report is lost
};

// Why a step of the run stops it: the exit status and the message for the user.
struct Failure {
    int status = exitDone;
    std::string message;
};

int runSimTool(int argc, char **argv, std::FILE *out, std::FILE *err);
