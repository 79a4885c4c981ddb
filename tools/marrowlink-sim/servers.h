// The module's servers: which module file to load, and the server a command
// name (weightmap, activate, ... or a server name) stands for.
#pragma once

#include <string>

#include "module_loader.h"
#include "options.h"

// The columns of the text report's bones table.
enum BoneColumn : unsigned {
    columnActive = 1,
    columnWeightMap = 2,
    columnMapOnly = 4,
    columnNormalize = 8,
    columnRest = 16,
    columnPivot = 32,
    columnAll = 63,
};

// What the tool knows of each of the module's servers.
struct ServerFacts {
    const char *shortName;  // what a person types: weightmap, activate, ...
    const char *server;
    unsigned columns;  // the bones table's columns the report shows for it (BoneColumn)
    bool asks;         // asks a confirmation (--yes, --no)
    bool form;         // posts the options form (--adjust, --only, --normalize, --cancel)
    bool guarded;      // its runs on a scene file go through the weight-map guard
};

// The facts of a server by its name; null for a server the tool does not know.
const ServerFacts *factsOfServer(const std::string &server);
// The facts of the server a command name stands for, its short name or its
// server name in any case; null for any other name.
const ServerFacts *factsOfCommand(const std::string &command);

// The LayoutGeneric server a command name stands for; false with a message
// naming the commands there are when no server matches.
const LoadedServer *commandServer(const LoadedModule &module, const std::string &command, Failure &failure);

// Where the module of this build sits: beside the tools folder of the build
// tree the tool runs from, else where the build put it.
std::string defaultModulePath();
