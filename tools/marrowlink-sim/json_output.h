// The report as JSON, for scripts, and a refusal, the scene's items, the
// server table and the versions as JSON. Every document starts with
// "schemaVersion", raised whenever a field changes meaning or goes away.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "module_loader.h"
#include "report.h"
#include "sim_tool.h"
#include "world.h"

// 2: a bone without a weight map is "weightMap": "" (and a guard's "before": "")
// in every document; check gave null.
constexpr int jsonSchemaVersion = 2;

// The documents that grow with the scene (the report, the items of --list)
// are written as they are made, a row at a time (json_stream.h).
void printJson(std::FILE *out, const Report &report);
// {"schemaVersion", "error": message, "exitStatus": status}
void printJsonFailure(std::FILE *out, const Failure &failure);
// --list and --servers: the scene's items (when world is given) and the
// server table (when module is given), in one document.
void printListJson(std::FILE *out, const World *world, const LoadedModule *module);
// --version: the tool's and the module's versions; module null when it could not be loaded.
void printVersionJson(std::FILE *out, const LoadedModule *module, const std::string &moduleError);

// Host texts and names in scene and object files are Windows-1252 bytes where
// they are not UTF-8: JSON gets the same UTF-8 the terminal shows.
nlohmann::ordered_json jsonText(const std::string &value);
nlohmann::ordered_json jsonTexts(const std::vector<std::string> &values);
// A document as the tool prints it: indented by two.
std::string jsonDumped(const nlohmann::ordered_json &document);

// Several scenes, one document printed scene by scene as each is done:
// {"schemaVersion", "scenes": [entry, ...], "exitStatus": the highest status}.
// An entry is the report of the scene (its fields as printJson spells them),
// or {"error", "exitStatus", "scene": {"file"}} for a scene the command did
// not run on.
void beginJsonScenes(std::FILE *out);
void printJsonScene(std::FILE *out, bool first, const std::string &scene, const Report *report, const Failure &failure);
void endJsonScenes(std::FILE *out, int status);
