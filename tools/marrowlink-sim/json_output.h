// The report as JSON, for scripts, and a refusal as JSON.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report.h"
#include "sim_tool.h"

void printJson(std::FILE *out, const Report &report);
// {"error": message, "exitStatus": status}
void printJsonFailure(std::FILE *out, const Failure &failure);

// Host texts and names in scene and object files are Windows-1252 bytes where
// they are not UTF-8: JSON gets the same UTF-8 the terminal shows.
nlohmann::ordered_json jsonText(const std::string &value);
nlohmann::ordered_json jsonTexts(const std::vector<std::string> &values);

// Several scenes, one document printed scene by scene as each is done:
// {"scenes": [entry, ...], "exitStatus": the highest status}. An entry is the
// report of the scene, or {"error", "exitStatus", "scene": {"file"}} for a
// scene the command did not run on.
void beginJsonScenes(std::FILE *out);
void printJsonScene(std::FILE *out, bool first, const std::string &scene, const Report *report,
                    const Failure &failure);
void endJsonScenes(std::FILE *out, int status);
