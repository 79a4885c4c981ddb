// The scene arguments of a run as the user meant them: a folder stands for
// every .lws scene below it (on every system), and on Windows, whose command
// interpreters pass `*.lws` on as typed, a name with * or ? stands for the
// files it matches, as a POSIX shell would have expanded it.
#pragma once

#include <string>
#include <vector>

#include "sim_tool.h"

// Replaces each folder (and on Windows each wildcard) among scenes by the
// scenes it stands for, sorted; "-" and every other name stay as given. False,
// with failure set (exit 3), for a folder without a scene or a wildcard that
// matches nothing.
bool expandSceneArguments(std::vector<std::string> &scenes, Failure &failure);

// True when name matches pattern: * any run of characters, ? one character;
// caseless compares ASCII letters without their case (as Windows does).
bool wildcardMatches(const std::string &pattern, const std::string &name, bool caseless);
