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
