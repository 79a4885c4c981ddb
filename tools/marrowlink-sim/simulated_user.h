// The simulated user: how the options answer what the module asks.
#pragma once

#include <cstdint>

#include "options.h"
#include "ui/weight_map_command.h"
#include "world.h"

// The options form's controls the user ticks, as the module names them.
constexpr std::uint32_t controlAdjust = controlAdjustBoneSettings, controlOnly = controlUseWeightMapOnly,
                        controlNormalize = controlWeightNormalization;

// Sets up the form and panel services with a user who answers as the options
// say: every confirmation, the options form (ticked, confirmed or dismissed)
// and the About panel (drawn, then closed).
void scriptUser(World &world, const Options &options);
