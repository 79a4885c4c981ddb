// A rig check in one line: the problems it found (for standard error and the
// report's last line), the weight maps it could not check (for the summaries
// of check and of a weightmap run) and check's --quiet line.
#pragma once

#include <string>
#include <vector>

#include "formats/rig_check.h"

// "1 bone deforms nothing", "2 bones name maps its mesh does not have", ...; empty when none.
std::vector<std::string> rigProblemCounts(const RigCheck &check);
// "2 problems in rig.lws: 1 bone deforms nothing; ...".
std::string rigProblemsLine(const std::string &scene, const RigCheck &check);

// "maps not checked: 28 bones, object file not found": the bones that name a
// weight map their object's mesh could not be read for; "" when none.
std::string uncheckedMapsText(const RigCheck &check);
// The same for the bones a weightmap run changed.
std::string uncheckedMapsText(const RigCheck &check, const RigMapGuard &guard);
int uncheckedBones(const RigCheck &check);

// check --quiet: "rig.lws: 2 problems: ...; 5 bones, 1 of 2 object files read; maps not checked: ...".
std::string rigCheckSummary(const std::string &scene, const RigCheck &check);
// The several-scene line's part: "; maps not checked: 28 bones in 2 scenes"; "" for none.
std::string uncheckedRunText(int bones, int scenes);
