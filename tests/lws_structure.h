// A strict check of a LightWave scene file's structure, for the tests: the
// header, balanced blocks and plug-in bodies, each motion's channels, the
// order LightWave writes an item's statements in, and the statements each
// version has. It reads the text on its own, sharing nothing with the scene
// reader of formats/, so that a fault of that reader cannot hide the same fault in
// what the tool writes.
#pragma once

#include <string>
#include <vector>

struct LwsStructureProblem {
    int line = 0;  // counted from 1; 0 for the file as a whole
    std::string what;
};

// Every problem of the scene text (the file's bytes as they are), in line order.
std::vector<LwsStructureProblem> checkLwsStructure(const std::string &text);

// The problems one per line, "line N: what", for a test's failure message.
std::string describeLwsProblems(const std::vector<LwsStructureProblem> &problems);
