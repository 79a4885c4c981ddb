// The files a run writes: the changed scene (--write, --in-place; "-" is
// standard output) and the pictures of the options form and the About panel
// (--form-png, --about-png).
//
// The rule for a write that fails: every output is made in full (the scene's
// edits worked out, the pictures encoded, each file written beside its
// target, the scene's text as it is made) before any replaces its target, so
// an output that cannot be made leaves every target as it was. Only a
// replacement refused at the very end (a rename) can leave earlier outputs
// written; the report then lists exactly those.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "report.h"
#include "world.h"

// Refuses, before anything runs: with exitUsage an output that is the scene
// read or another output of the run (by file identity, not spelling); with
// exitWrite an output that cannot be replaced safely (not a regular file,
// several hard links).
bool checkOutputs(const Options &options, Failure &failure);

// True when an output goes to standard output, so that the report goes to
// standard error.
bool writesToStandardOutput(const Options &options);

// What lets a rest or pivot value through when the scene refused it because
// no key gives the bone's pose at the current frame (such a refusal exits 6);
// empty when no refusal in refused is of that kind.
std::string unkeyedPoseHint(const World &world, const std::vector<std::string> &refused);

// Saves what the options ask for once the command has run, and notes in the
// report what was written; standard output, when an output goes there, is
// out. False with the reason when an output cannot be written.
bool saveOutputs(const World &world, const Options &options, std::FILE *out, Report &report, Failure &failure);
