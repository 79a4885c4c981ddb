// RigCheck: reading each object's mesh once and judging the bones' weight-map
// names against the loaded layers of the meshes they deform, for the check and
// for the weight-map guard.
#include "formats/rig_check.h"

#include <algorithm>
#include <unordered_map>

namespace {

// If loadLwoFile returns false, nothing more is copied, so layerFound stays false and the mesh
// fields keep their defaults.
void readMesh(RigObject &object) {
    LwoObject mesh;
    if (!loadLwoFile(object.search.found, mesh, object.readError))
        return;
    object.form = mesh.form;
    object.notes = mesh.notes;
    // Every layer number is kept even when the scene's layer turns out to be absent.
    for (const LwoLayer &layer : mesh.layers)
        object.fileLayers.push_back(layer.number);
    const LwoLayer *layer = mesh.layerLoadedAs(object.reference.sceneLayer);
    // With no such layer, layerFound stays false, which RigObject::problem reports for a mesh that
    // was read.
    if (layer == nullptr)
        return;
    object.layerFound = true;
    object.layerName = layer->name;
    object.layerNumber = layer->number;
    object.points = layer->points;
    // Only WGHT maps count, and entries with one name merge into one RigMap that keeps the larger
    // point count: 120 and 40 give 120.
    for (const LwoVertexMap &map : layer->maps) {
        if (map.type != "WGHT")
            continue;
        auto same = std::find_if(object.weightMaps.begin(), object.weightMaps.end(),
                                 [&](const RigMap &known) { return known.name == map.name; });
        if (same == object.weightMaps.end())
            object.weightMaps.push_back({map.name, map.points, false});
        else
            same->points = std::max(same->points, map.points);
    }
}

}  // namespace

RigMapState RigObject::stateOf(const std::string &mapName) const {
    // An empty name is rigMapNone before the mesh is looked at, and an unread mesh answers
    // unchecked rather than missing.
    if (mapName.empty())
        return rigMapNone;
    if (!meshRead())
        return rigMapUnchecked;
    for (const RigMap &map : weightMaps)
        if (map.name == mapName)
            return rigMapFound;
    return rigMapMissing;
}

int RigObject::boneProblems() const {
    return static_cast<int>(
        std::count_if(bones.begin(), bones.end(), [](const RigBone &bone) { return bone.problem(); }));
}

int RigCheck::problems() const {
    int count = 0;
    // Each object adds one for its own problem plus one for each of its problem bones.
    for (const RigObject &object : objects)
        count += (object.problem() ? 1 : 0) + object.boneProblems();
    return count;
}

RigMapState RigCheck::stateOf(const RigObject &owner, const std::string &mapName, std::vector<int> *without) const {
    if (without != nullptr)
        without->clear();
    if (mapName.empty())
        return rigMapNone;
    // Any mesh with the map makes the result found; otherwise one read mesh lacking it makes it
    // missing; otherwise it is unchecked, which includes an owner with no meshes at all.
    bool found = false, missing = false;
    for (int index : owner.meshes) {
        RigMapState state = objects[static_cast<std::size_t>(index)].stateOf(mapName);
        found = found || state == rigMapFound;
        if (state == rigMapMissing) {
            missing = true;
            if (without != nullptr)
                without->push_back(index);
        }
    }
    // Once some mesh has the map, without is emptied, so it lists meshes only when the result is
    // missing.
    if (found && without != nullptr)
        without->clear();
    return found ? rigMapFound : missing ? rigMapMissing : rigMapUnchecked;
}

const RigObject *RigCheck::objectOf(const LwsScene &scene, int item) const {
    if (item < 0 || static_cast<std::size_t>(item) >= scene.items.size())
        return nullptr;
    const LwsItem &scened = scene.items[static_cast<std::size_t>(item)];
    // A bone is looked up through the object item it belongs to; any other item is looked up by
    // its own index.
    int objectItem = scened.type == lwsBone ? scened.object : item;
    for (const RigObject &object : objects)
        if (object.item == objectItem)
            return &object;
    return nullptr;
}

// The passes run in this order because bone owners and lenders are resolved through the index
// built in the first pass, and each bone's state reads the meshes lists the second pass fills.
RigCheck checkRig(const LwsScene &scene, const std::string &scenePath, const std::string &contentDir) {
    RigCheck check;
    check.scenePath = scenePath;
    check.contentDir = contentDir;
    std::unordered_map<int, std::size_t> objectOfItem;
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const LwsItem &item = scene.items[i];
        if (item.type != lwsObject)
            continue;
        RigObject object;
        object.item = static_cast<int>(i);
        object.name = item.name;
        object.hasFile = objectReferenceOf(scene, item, object.reference);
        if (object.hasFile) {
            object.search = findObjectFile(object.reference.path, scenePath, contentDir);
            if (!object.search.found.empty())
                readMesh(object);
        }
        // Maps a scene item index to its position in check.objects.
        objectOfItem[object.item] = check.objects.size();
        check.objects.push_back(object);
    }
    // Who deforms whom: an object deforms with the bones of the object its
    // UseBonesFrom names, else with its own. Real rigs keep the skeleton on a
    // null or a bone layer and the weight maps on the meshes that borrow it,
    // so the skeleton's bones are judged against those meshes. Meshes and
    // borrowers come in scene order.
    for (std::size_t k = 0; k < check.objects.size(); ++k) {
        RigObject &object = check.objects[k];
        object.bonesFrom = -1;
        // When bonesFrom names no object item, deformer stays k and the object deforms with its
        // own bones.
        auto lender = objectOfItem.find(scene.items[static_cast<std::size_t>(object.item)].bonesFrom);
        std::size_t deformer = k;
        if (lender != objectOfItem.end()) {
            object.bonesFrom = static_cast<int>(lender->second);
            deformer = lender->second;
            check.objects[deformer].borrowers.push_back(static_cast<int>(k));
        }
        // Only objects with a file become meshes, so a null object that lends its bones is never
        // judged as a mesh.
        if (object.hasFile)
            check.objects[deformer].meshes.push_back(static_cast<int>(k));
    }
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const LwsItem &item = scene.items[i];
        auto owner = objectOfItem.find(item.object);
        // Bones whose object is not one of the scene's objects are skipped.
        if (item.type != lwsBone || owner == objectOfItem.end())
            continue;
        RigObject &object = check.objects[owner->second];
        RigBone bone;
        bone.item = static_cast<int>(i);
        bone.path = scene.pathOf(static_cast<int>(i));
        bone.weightMap = item.weightMapName;
        bone.weightMapOnly = item.weightMapOnly;
        bone.active = item.active;
        // A bone is judged against every mesh its owner's bones deform, not only its owner.
        bone.state = check.stateOf(object, bone.weightMap, &bone.without);
        for (int index : object.meshes) {
            RigObject &mesh = check.objects[static_cast<std::size_t>(index)];
            // These marks feed RigObject::problem and RigMap::named for every mesh the bone
            // deforms.
            mesh.deformersNameMaps = mesh.deformersNameMaps || !bone.weightMap.empty();
            for (RigMap &map : mesh.weightMaps)
                map.named = map.named || map.name == bone.weightMap;
        }
        object.bones.push_back(bone);
    }
    return check;
}

RigMapGuard guardWeightMaps(const RigCheck &check, const LwsScene &scene, const std::vector<std::string> &after,
                            const std::vector<bool> &afterOnly) {
    RigMapGuard guard;
    // Items past the end of after are never judged, and bones whose name is unchanged are skipped.
    for (std::size_t i = 0; i < scene.items.size() && i < after.size(); ++i) {
        const LwsItem &item = scene.items[i];
        if (item.type != lwsBone || item.weightMapName == after[i])
            continue;
        const RigObject *object = check.objectOf(scene, static_cast<int>(i));
        if (object == nullptr)
            continue;
        RigMapChange change;
        change.item = static_cast<int>(i);
        // Pointer difference gives the object's index in check.objects.
        change.object = static_cast<int>(object - check.objects.data());
        change.path = scene.pathOf(static_cast<int>(i));
        change.before = item.weightMapName;
        change.after = after[i];
        change.beforeState = check.stateOf(*object, change.before);
        change.afterState = check.stateOf(*object, change.after, &change.without);
        // When afterOnly is shorter than the scene, the bone keeps its current setting.
        change.weightMapOnly = i < afterOnly.size() ? afterOnly[i] : item.weightMapOnly;
        // Only missing and unchecked outcomes are recorded; changes to a found map or to no map
        // are dropped.
        if (change.afterState == rigMapMissing) {
            guard.nowMissing.push_back(change);
        } else if (change.afterState == rigMapUnchecked) {
            // Reported with a mesh it deforms, whose file says why it was not read.
            if (!object->meshes.empty())
                change.object = object->meshes.front();
            guard.unchecked.push_back({change.item, change.object, std::move(change.path)});
            // Each unchecked object is listed once, in the order first met.
            if (std::find(guard.uncheckedObjects.begin(), guard.uncheckedObjects.end(), change.object) ==
                guard.uncheckedObjects.end())
                guard.uncheckedObjects.push_back(change.object);
        }
    }
    return guard;
}
