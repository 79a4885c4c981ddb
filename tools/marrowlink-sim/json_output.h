// The report as JSON, for scripts, and a refusal as JSON.
#pragma once

#include <cstdio>

#include "report.h"
#include "sim_tool.h"

void printJson(std::FILE *out, const Report &report);
// {"error": message, "exitStatus": status}
void printJsonFailure(std::FILE *out, const Failure &failure);
