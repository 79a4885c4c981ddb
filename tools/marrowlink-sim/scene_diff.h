// --diff: what --write would change in a scene file, as a unified diff of the
// file's own lines, which `patch` applies.
#pragma once

#include <string>
#include <vector>

#include "world.h"

// The diff of the scene read into the world against the scene with the
// command's changes; empty when nothing would change. False with the reason
// (a value that cannot be written exactly, each such value in refused) when the
// scene could not be written.
bool sceneDiff(const World &world, const std::string &name, std::string &diff, std::string &error, bool &versionLacks,
               std::vector<std::string> &refused);
