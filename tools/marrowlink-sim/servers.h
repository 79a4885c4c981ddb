// The module's servers: which module file to load, and the server a command
// name (weightmap, activate, ... or a server name) stands for.
#pragma once

#include <string>

#include "module_loader.h"
#include "options.h"

// The LayoutGeneric server a command name stands for; false with a message
// naming the commands there are when no server matches.
const LoadedServer *commandServer(const LoadedModule &module, const std::string &command, Failure &failure);

// Where the module of this build sits: beside the tools folder of the build
// tree the tool runs from, else where the build put it.
std::string defaultModulePath();
