// marrowlink-sim's rig check: `check SCENE.lws ...` (every bone against the
// weight maps its object's mesh has, per object, problems first) and the
// guard's part of a weight-map run's report (the bones the run pointed at a
// map their mesh does not have). Text for people, JSON for scripts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/lws_scene.h"
#include "formats/rig_check.h"

void printRigCheck(std::FILE *out, const LwsScene &scene, const RigCheck &check);
nlohmann::ordered_json rigCheckJson(const LwsScene &scene, const RigCheck &check);

// refused: the run asked to write and the guard stopped it; allowed: it
// would have, and --allow-missing-maps let the write through.
void printMapGuard(std::FILE *out, const RigCheck &check, const RigMapGuard &guard, bool refused, bool allowed);
nlohmann::ordered_json mapGuardJson(const RigCheck &check, const RigMapGuard &guard, bool refused, bool allowed);

// The message of a refused write (diff: of the --diff of one).
std::string mapGuardRefusal(const RigMapGuard &guard, bool diff);

// Checks every scene; the exit status is the scene-read status when a scene
// cannot be read, the check's own status when any problem is found, else 0,
// and each scene that is not 0 says why on err. quiet: one line a scene.
int runRigCheck(const std::vector<std::string> &scenes, const std::string &contentDir, bool json, bool quiet,
                std::FILE *out, std::FILE *err);
