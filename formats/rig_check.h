// RigCheck: every bone of a scene against the weight maps of the meshes it
// deforms really have. Finds and reads the object file of each object the
// scene loads, takes the layer the scene loads, and judges each bone's
// weight-map name against the WGHT maps of its object's layer and of every
// object that borrows its bones (UseBonesFrom). Owns copies of everything it
// reports; the scene is only read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/lwo_objects.h"
#include "formats/lws_scene.h"
#include "formats/object_paths.h"

// What a weight-map name finds in the meshes a bone deforms.
enum RigMapState : int {
    rigMapNone,       // the bone names no weight map
    rigMapFound,      // a loaded layer it deforms has a WGHT map of that name
    rigMapMissing,    // none has, and one at least was read: the bone deforms by distance, or nothing when
                      // weight-map-only
    rigMapUnchecked,  // no mesh it deforms could be read (no file, a bad file, a null object without borrowers)
};

struct RigBone {
    int item = -1;          // index into LwsScene::items
    std::string path;       // "Object/Bone"
    std::string weightMap;  // as the scene names it; empty for none
    bool weightMapOnly = false;
    bool active = true;
    RigMapState state = rigMapNone;
    std::vector<int> without;  // the meshes it deforms that were read and lack its map; indices into RigCheck::objects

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
    // Borrowed bones (UseBonesFrom): real rigs keep the skeleton on a null or a
    // bone layer and the weight maps on the meshes that use its bones, so a
    // bone is judged against every mesh it deforms. Indices into RigCheck::objects.
    int bonesFrom = -1;          // the object whose bones deform this one; -1: its own
    std::vector<int> borrowers;  // the objects that deform with this object's bones
    std::vector<int> meshes;     // the objects with a file its bones deform: itself unless it borrows, its borrowers
    bool deformersNameMaps = false;  // some bone that deforms this object names a weight map

    bool meshRead() const { return hasFile && !search.found.empty() && readError.empty(); }
    // The object's mesh is not known though bones that deform it name maps;
    // or the scene loads a layer the file does not have.
    bool problem() const { return meshRead() ? !layerFound : hasFile && deformersNameMaps; }
    int boneProblems() const;
    // What the name finds in this object's own mesh.
    RigMapState stateOf(const std::string &mapName) const;
    // It uses another object's bones, or lends its own.
    bool borrowing() const { return bonesFrom >= 0 || !borrowers.empty(); }
};

struct RigCheck {
    std::string scenePath;
    std::string contentDir;          // as given; empty: none, only the scene's folder and those above it
    std::vector<RigObject> objects;  // in scene order

    int problems() const;  // problem objects plus problem bones
    // The RigObject of a scene item (an object, or a bone's object); null when none.
    const RigObject *objectOf(const LwsScene &scene, int item) const;
    // What the name finds in the meshes the bones of owner deform; without,
    // when given, gets the meshes that were read and lack it.
    RigMapState stateOf(const RigObject &owner, const std::string &mapName, std::vector<int> *without = nullptr) const;
};

RigCheck checkRig(const LwsScene &scene, const std::string &scenePath, const std::string &contentDir);

// What a weight-map run did to the bones it changed, judged against the meshes.
struct RigMapChange {
    int item = -1;    // the bone, index into LwsScene::items
    int object = -1;  // its object, index into RigCheck::objects; when not checked, a mesh it deforms
    std::string path;
    std::string before, after;  // weight-map names
    RigMapState beforeState = rigMapNone, afterState = rigMapNone;
    bool weightMapOnly = false;  // after the run
    std::vector<int> without;    // the meshes the bone deforms that lack the map after the run
};

// A bone a weight-map run changed whose meshes could not be read: only where
// it is, as a large rig whose meshes are not at hand may have every bone so.
struct RigUncheckedBone {
    int item = -1;    // the bone, index into LwsScene::items
    int object = -1;  // a mesh it deforms, whose file says why it was not read; index into RigCheck::objects
    std::string path;
};

struct RigMapGuard {
    std::vector<RigMapChange> nowMissing;     // changed to a map their mesh does not have
    std::vector<RigUncheckedBone> unchecked;  // changed, deforming only meshes that could not be read
    std::vector<int> uncheckedObjects;        // indices into RigCheck::objects

    bool breaks() const { return !nowMissing.empty(); }
};

// after[i] and afterOnly[i]: the weight-map name and weight-map-only setting of
// scene item i after the run (bones only; others are ignored).
RigMapGuard guardWeightMaps(const RigCheck &check, const LwsScene &scene, const std::vector<std::string> &after,
                            const std::vector<bool> &afterOnly);
