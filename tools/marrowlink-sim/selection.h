// Selection: the items selected when the command starts, chosen by the options.
#pragma once

#include "options.h"
#include "world.h"

// Selects in the host what the options name; false with a message (and the
// names that are close) when a name is not in the scene, names several items,
// repeats or mixes types.
bool chooseSelection(World &world, const Options &options, Failure &failure);
