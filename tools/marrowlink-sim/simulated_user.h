// The simulated user: how the options answer what the module asks.
#pragma once

#include <cstdint>

#include "options.h"
#include "world.h"

// The options form's controls the user ticks.
constexpr std::uint32_t controlAdjust = 0x8001, controlOnly = 0x8002, controlNormalize = 0x8003;

// Sets up the form and panel services with a user who answers as the options
// say: every confirmation, the options form (ticked, confirmed or dismissed)
// and the About panel (drawn, then closed).
void scriptUser(World &world, const Options &options);
