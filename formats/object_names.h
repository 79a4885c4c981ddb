// The names of objects loaded from several layers of one file. The scene
// reader names an object after its file, so `LoadObjectLayer 2
// Objects/rig_mesh.lwo` and `LoadObjectLayer 3 Objects/rig_mesh.lwo` both read
// as "rig_mesh". Where a name is shared that way, each object loaded from a
// layer is named after its layer too ("rig_mesh:2"), wherever names are shown
// or taken; an object whose name no other object has keeps it as read.
#pragma once

#include <string>
#include <vector>

#include "formats/lws_scene.h"

// Renames, in a read scene, the objects whose name another object shares,
// where their layers tell them apart (a file loaded twice for the same layer
// keeps its name). Returns the plain name of each object renamed, by scene
// item index, "" for every other item; empty when nothing was renamed.
std::vector<std::string> qualifyLayerNames(LwsScene &scene);
