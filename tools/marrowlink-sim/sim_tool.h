// marrowlink-sim: runs one command of the built module on a scene in the
// simulator and reports what it did. The whole tool is runSimTool; main only
// hands it the arguments and the two streams.
#pragma once

#include <cstdio>
#include <string>

// Exit statuses, also listed by --help and the README. With several scenes
// the run exits with the highest status of its scenes.
enum : int {
    exitDone = 0,      // the command ran and the module accepted it; every write asked for is done
    exitInternal = 1,  // an unexpected error inside the tool
    exitUsage = 2,     // bad options, unknown command, selection not in the scene, an empty
                       // scene name, an output that is the scene read or another output
    exitScene = 3,     // the scene file cannot be read (not there, no scene, too large, --strict)
    exitModule = 4,    // the module cannot be loaded or has no such server
    exitWrite = 5,     // an output cannot be written; nothing was written
    exitRefused = 6,   // refused, nothing written: the module refused the command (or returned a
                       // result other than 0), or the write would point bones at missing weight maps
    exitOutput = 7,    // the report is lost: standard output cannot be written, or the memory ran
                       // out making it; what was written stands
    exitProblems = 8,  // check: a problem was found in a rig
};

// Why a step of the run stops it: the exit status and the message for the user.
struct Failure {
    int status = exitDone;
    std::string message;
};

int runSimTool(int argc, char **argv, std::FILE *out, std::FILE *err);
