// RigCheck: every bone of a scene against the weight maps its object's mesh
// really has. Finds and reads the object file of each object the scene loads,
// takes the layer the scene loads, and judges each bone's weight-map name
// against that layer's WGHT maps. Owns copies of everything it reports; the
// scene is only read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/lwo_objects.h"
#include "sim/lws_scene.h"
#include "sim/object_paths.h"

// What a weight-map name finds in its object's mesh.
enum RigMapState : int {
    rigMapNone,       // the bone names no weight map
    rigMapFound,      // the loaded layer has a WGHT map of that name
    rigMapMissing,    // it has none: the bone deforms by distance, or nothing when weight-map-only
    rigMapUnchecked,  // the object's mesh could not be read (no file, a bad file, a null object)
};

struct RigBone {
    int item = -1;          // index into LwsScene::items
    std::string path;       // "Object/Bone"
    std::string weightMap;  // as the scene names it; empty for none
    bool weightMapOnly = false;
    bool active = true;
    RigMapState state = rigMapNone;

    bool problem() const { return state == rigMapMissing; }
    bool deformsNothing() const { return problem() && weightMapOnly; }
};

struct RigMap {
    std::string name;
    std::uint32_t points = 0;  // the most points any one of its VMAP and VMAD chunks gives values to
    bool named = false;        // some bone of the object names it
};

struct RigObject {
    int item = -1;         // index into LwsScene::items
    std::string name;      // the object's name in the scene
    bool hasFile = false;  // false for a null object
    LwsObjectReference reference;
    ObjectFileSearch search;
    std::string readError;    // the file was found and could not be read
    std::string form;         // "LWO2", ... once read
    bool layerFound = false;  // the file has the layer the scene loads
    std::string layerName;
    int layerNumber = -1;            // the LAYR number of that layer
    std::vector<int> fileLayers;     // every layer number of the file, in file order
    std::uint32_t points = 0;        // of the loaded layer
    std::vector<RigMap> weightMaps;  // WGHT maps of the loaded layer, first appearance first
    std::vector<std::string> notes;  // the reader's notes
    std::vector<RigBone> bones;      // in scene order

    bool meshRead() const { return hasFile && !search.found.empty() && readError.empty(); }
    // The object's mesh is not known though bones depend on it; or the scene
    // loads a layer the file does not have.
    bool problem() const;
    int boneProblems() const;
    RigMapState stateOf(const std::string &mapName) const;
};

struct RigCheck {
    std::string scenePath;
    std::string contentDir;          // as given; empty: none, only the scene's folder and those above it
    std::vector<RigObject> objects;  // in scene order

    int problems() const;  // problem objects plus problem bones
    // The RigObject of a scene item (an object, or a bone's object); null when none.
    const RigObject *objectOf(const LwsScene &scene, int item) const;
};

RigCheck checkRig(const LwsScene &scene, const std::string &scenePath, const std::string &contentDir);

// What a weight-map run did to the bones it changed, judged against the meshes.
struct RigMapChange {
    int item = -1;    // the bone, index into LwsScene::items
    int object = -1;  // its object, index into RigCheck::objects
    std::string path;
    std::string before, after;  // weight-map names
    RigMapState beforeState = rigMapNone, afterState = rigMapNone;
    bool weightMapOnly = false;  // after the run
};

struct RigMapGuard {
    std::vector<RigMapChange> nowMissing;  // changed to a map their mesh does not have
    std::vector<RigMapChange> unchecked;   // changed, on an object whose mesh could not be read
    std::vector<int> uncheckedObjects;     // indices into RigCheck::objects

    bool breaks() const { return !nowMissing.empty(); }
};

// after[i] and afterOnly[i]: the weight-map name and weight-map-only setting of
// scene item i after the run (bones only; others are ignored).
RigMapGuard guardWeightMaps(const RigCheck &check, const LwsScene &scene, const std::vector<std::string> &after,
                            const std::vector<bool> &afterOnly);
