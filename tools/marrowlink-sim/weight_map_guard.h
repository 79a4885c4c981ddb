// The weight-map guard: after a weightmap run on a scene file, the scene's
// object files are read and the bones the run changed are judged against
// the weight maps of their meshes. A write that would point a bone at a map
// its mesh does not have is refused unless --allow-missing-maps is given;
// bones whose mesh cannot be read are reported as not checked, and do not
// stop the write.
#pragma once

#include "options.h"
#include "report.h"
#include "world.h"

// Fills the report's guard for a weightmap run on a scene file (nothing for
// other runs). False, with the refusal in failure, when the write must not go ahead.
bool guardWeightMapRun(const World &world, const Options &options, const std::string &server, Report &report,
                       Failure &failure);
