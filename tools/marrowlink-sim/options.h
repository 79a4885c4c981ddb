// marrowlink-sim's command line: the options, their help text and the checks
// that refuse a combination before anything runs.
#pragma once

#include <string>
#include <vector>

#include "sim_tool.h"

struct Options {
    std::string command;
    std::string scenePath;                // the scene of this run; empty for the bundled sample rig
    std::vector<std::string> scenePaths;  // every scene given, in order: one run each
    std::vector<std::string> selections;
    bool allObjects = false;
    int answer = -1;  // -1: not given (yes)
    bool adjust = false, only = false, normalize = false, cancel = false, about = false;
    std::string aboutPng, formPng;
    std::string writePath;
    bool inPlace = false;
    bool json = false;
    bool quiet = false;   // one summary line per scene instead of the report
    bool strict = false;  // a line the reader skips makes the scene unreadable
    bool diff = false;    // the unified diff of what --write would change, nothing written
    bool tree = false;    // --list as the scene's hierarchy
    std::string modulePath;
    bool help = false, listItems = false, listServers = false, version = false;
    std::string helpCommand;               // help COMMAND, COMMAND --help: that command's help
    std::vector<std::string> formOptions;  // the form options given, as typed
    std::string contentDir;                // where the scene's object paths start; empty: beside the scene
    bool allowMissingMaps = false;         // write a weightmap run the weight-map guard would refuse
    bool force = false;                    // replace a read-only output file
    std::vector<std::string> checkScenes;  // check: every scene named

    bool severalScenes() const { return scenePaths.size() > 1; }
    // The file the changed scene goes to: the scene itself with --in-place,
    // the --write file, or none.
    const std::string &target() const { return inPlace ? scenePath : writePath; }
};

extern const char *const helpText;

// Reads every argument, even after a mistake, so that --json anywhere on the
// line is known when the mistake is reported. False with failure set for the
// first mistake.
bool parseOptions(int argc, char **argv, Options &options, Failure &failure);

std::string lower(std::string text);

// What to say when --only or --normalize is given without --adjust: the form's
// first box gates the other two, so they change nothing. Empty otherwise.
std::string ungatedFormOptions(const Options &options);

// True for a name marrowlink-sim takes as a command: weightmap, activate, ...
// or one of their server names, in any case.
bool isCommandName(const std::string &text);
