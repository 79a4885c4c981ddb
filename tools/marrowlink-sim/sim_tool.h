// marrowlink-sim: runs one command of the built module on a scene in the
// simulator and reports what it did. The whole tool is runSimTool; main only
// hands it the arguments and the two streams.
#pragma once

#include <cstdio>
#include <string>

// Exit statuses, also listed by --help.
enum : int {
    exitDone = 0,        // the command ran (whatever its result code); a write, if asked, is done
    exitUsage = 2,       // bad options, unknown command, selection not in the scene,
                         // an output that is the scene read or another output
    exitScene = 3,       // the scene file cannot be read
    exitModule = 4,      // the module cannot be loaded or has no such server
    exitWrite = 5,       // an output cannot be written; nothing was written
    exitRefused = 6,     // the write was refused (it would point bones at missing weight maps); nothing was written
    exitProblems = 8,    // check: a problem was found in a rig
};

// Why a step of the run stops it: the exit status and the message for the user.
struct Failure {
    int status = exitDone;
    std::string message;
};

int runSimTool(int argc, char **argv, std::FILE *out, std::FILE *err);
