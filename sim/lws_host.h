// The bridge between a scene file and the stand-in: fillHost builds a read
// scene into a SimHost, itemValuesOf reads back what the commands left each
// item with, and planLwsPatch and patchLwsScene write those values into the
// scene's text.
#pragma once

#include <string>
#include <vector>

#include "formats/lws_scene.h"
#include "sim/sim_host.h"

// Builds the scene's items into an empty host, in file order (objects, lights
// and cameras first, then the bones, then the parents), and selects the
// scene's current object. ids[i] is the host's ID of scene.items[i]. Each
// item's pose is its exact values at the current frame (poseIsExact), 0 where
// a channel is not exact.
void fillHost(const LwsScene &scene, SimHost &host, std::vector<ItemId> &ids);

// The values the host's items hold, in the order of ids: what the writer
// writes into the scene the host was filled from.
std::vector<LwsItemValues> itemValuesOf(const SimHost &host, const std::vector<ItemId> &ids);
LwsItemValues itemValuesOf(const SimHost &host, ItemId id);

// The edits that write the host's state of every item into the scene (see
// the planLwsPatch of formats/lws_scene.h).
bool planLwsPatch(const LwsScene &scene, const SimHost &host, const std::vector<ItemId> &ids, LwsPatchResult &result,
                  std::string &error);

// The scene's text with the host's state of every item written into it (see
// the patchLwsScene of formats/lws_scene.h).
bool patchLwsScene(const LwsScene &scene, const SimHost &host, const std::vector<ItemId> &ids, std::string &out,
                   std::string &error, LwsPatchResult *result = nullptr);
