// The files a run writes: the changed scene (--write, --in-place) and the
// pictures of the options form and the About panel (--form-png, --about-png).
#pragma once

#include "options.h"
#include "report.h"
#include "world.h"

// Refuses, before anything runs, outputs that would destroy the input.
bool checkOutputs(const Options &options, Failure &failure);

// Saves what the options ask for once the command has run, and notes in the
// report what was written. The changed scene is made before anything is
// saved, so that a scene that cannot be written leaves no picture behind
// either. False with the reason when a file cannot be written.
bool saveOutputs(const World &world, const Options &options, Report &report, Failure &failure);
