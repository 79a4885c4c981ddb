// The report as JSON, for scripts, and a refusal as JSON.
#pragma once

#include <cstdio>

#include "report.h"
#include "sim_tool.h"

void printJson(std::FILE *out, const Report &report);
// {"error": message, "exitStatus": status}
void printJsonFailure(std::FILE *out, const Failure &failure);

// Several scenes, one document printed scene by scene as each is done:
// {"scenes": [entry, ...], "exitStatus": the highest status}. An entry is the
// report of the scene, or {"error", "exitStatus", "scene": {"file"}} for a
// scene the command did not run on.
void beginJsonScenes(std::FILE *out);
void printJsonScene(std::FILE *out, bool first, const std::string &scene, const Report *report,
                    const Failure &failure);
void endJsonScenes(std::FILE *out, int status);
