// Where a scene's object files are: the layer and path a `LoadObjectLayer`
// (or `LoadObject`) line names, and the file that path stands for on this
// machine, looked for the way LightWave looks in its content directory.
#pragma once

#include <string>
#include <vector>

#include "formats/lws_scene.h"

struct LwsObjectReference {
    int sceneLayer = 1;         // the n of `LoadObjectLayer n`; LoadObject loads layer 1
    std::string path;           // as the scene writes it
    bool layerAssumed = false;  // a LoadObject line: its layer is taken to be 1
};

// The object file an object of the scene loads; false for a null object.
bool objectReferenceOf(const LwsScene &scene, const LwsItem &item, LwsObjectReference &reference);

struct ObjectFileSearch {
    std::string found;               // the first path tried that is there; empty when none is
    std::vector<std::string> tried;  // every path tried, in order, the found one last
    std::string contentDir;          // the folder the found path is under; empty when none is
};

// Looks for the file a scene names. `\` and `/` both separate folders. A
// relative path is tried under contentDir when one is given, then under the
// scene's own folder and each folder above it, nearest first: a scene in
// Scenes/Characters/ finds Objects/Hero.lwo of the content directory two
// folders up. An absolute path (LightWave's `C:path` form, a `\\server` path
// or a `/path`) is tried as it is where this machine can open it, then by its
// tails (the path without its first folder, without its first two, ... down
// to the file name) under the same folders.
ObjectFileSearch findObjectFile(const std::string &written, const std::string &scenePath,
                                const std::string &contentDir);

// "object file 'X' not found; tried A, B, C": the note a run gives for a search that found nothing.
std::string notFoundNote(const std::string &written, const ObjectFileSearch &search);
