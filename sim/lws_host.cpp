// The bridge from a read scene into the simulator's host, item by item, with
// the pose each item has at the scene's current frame, and back.
#include "sim/lws_host.h"

#include <algorithm>

#include "formats/lws_words.h"

using lws::toDegrees;

// Works in three passes over scene.items so that every host ID exists before anything refers to
// it: objects, lights and cameras first, then bones, because addBone needs its object's ID, and
// finally parents and poses.
void fillHost(const LwsScene &scene, SimHost &host, std::vector<ItemId> &ids) {
    // ids is overwritten with one slot per scene item, so ids[i] always lines up with
    // scene.items[i], even when the host already held items before this call.
    ids.assign(scene.items.size(), nullptr);
    host.reserve(host.items.size() + scene.items.size());
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const LwsItem &item = scene.items[i];
        if (item.type == itemObject)
            ids[i] = host.addObject(item.name);
        else if (item.type == itemLight)
            ids[i] = host.addLight(item.name);
        else if (item.type == itemCamera)
            ids[i] = host.addCamera(item.name);
    }
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const LwsItem &item = scene.items[i];
        if (item.type != itemBone)
            continue;
        // Each of the bone's three booleans becomes one bit of the flags given to addBone;
        // itemValuesOf tests the same three bits to read them back.
        unsigned flags = (item.active ? boneFlagActive : 0u) | (item.weightMapOnly ? boneFlagWeightMapOnly : 0u) |
                         (item.normalization ? boneFlagNormalization : 0u);
        // item.object is the scene index of the bone's owning object. That object was added in the
        // first pass, so its ID is already in ids.
        ids[i] = host.addBone(ids[static_cast<std::size_t>(item.object)], item.name, nullptr, flags);
    }
    // Parents last, once every item exists, so that forward references
    // resolve; every item's children stand in the order of the file. The
    // child lists are laid in one pass: moving items one by one with
    // setParent would cost a renumbering of siblings per move.
    for (ItemId id : ids)
        host.item(id).children.clear();
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const LwsItem &item = scene.items[i];
        SimItem &simItem = host.item(ids[i]);
        // The parent is stored as the host's index of the parent item, not as its ID; a scene
        // parent of -1 stays -1.
        simItem.parent = item.parent >= 0 ? host.indexOf(ids[static_cast<std::size_t>(item.parent)]) : -1;
        simItem.childIndex = -1;
        if (simItem.parent >= 0) {
            std::vector<int> &siblings = host.items[static_cast<std::size_t>(simItem.parent)].children;
            // childIndex is the child's position in its parent's list when it is appended: the
            // third child of an item in file order gets 2.
            simItem.childIndex = static_cast<int>(siblings.size());
            siblings.push_back(host.indexOf(ids[i]));
        }
        simItem.weightMapName = item.weightMapName;
        simItem.restPosition = item.restPosition;
        simItem.restRotation = item.restDirection;
        simItem.pivotRotation = item.pivotRotation;
        // Channels 0-2 are position and 3-5 are rotation. Rotation values pass through toDegrees
        // with the scene. A channel whose pose value is not exact stays 0.
        double pose[6] = {0, 0, 0, 0, 0, 0};
        for (int channel = 0; channel < 6; ++channel) {
            LwsPoseValue value = scene.poseValue(item, channel);
            if (value.exact)
                pose[channel] = channel >= 3 ? toDegrees(scene, value.value) : value.value;
        }
        simItem.position = {pose[0], pose[1], pose[2]};
        simItem.rotation = {pose[3], pose[4], pose[5]};
    }
    // currentObject counts objects, not items. With items [camera, object A, light, object B] and
    // currentObject 1, the ordinal reaches 1 at object B, so object becomes 3. A negative
    // currentObject is treated as 0.
    int object = -1, ordinal = 0;
    for (std::size_t i = 0; i < scene.items.size() && object < 0; ++i)
        if (scene.items[i].type == itemObject && ordinal++ == std::max(scene.currentObject, 0))
            object = static_cast<int>(i);
    // When no object has that ordinal, the selection is set to empty rather than left as it was.
    if (object >= 0)
        host.select({ids[static_cast<std::size_t>(object)]});
    else
        host.select({});
}

// Decodes the three bone flag bits the same way fillHost encodes them. restRecorded and
// pivotRecorded are true only when the host counted at least one record of that kind.
LwsItemValues itemValuesOf(const SimHost &host, ItemId id) {
    const SimItem &item = host.item(id);
    LwsItemValues value;
    value.active = (item.flags & boneFlagActive) != 0;
    value.weightMapOnly = (item.flags & boneFlagWeightMapOnly) != 0;
    value.normalization = (item.flags & boneFlagNormalization) != 0;
    value.weightMapName = item.weightMapName;
    value.restPosition = item.restPosition;
    value.restDirection = item.restRotation;
    value.pivotRotation = item.pivotRotation;
    value.rotation = item.rotation;
    value.restRecorded = item.restRecords > 0;
    value.pivotRecorded = item.pivotRecords > 0;
    return value;
}

// One entry per ID, in the order of ids, so entry i matches scene.items[i] when ids came from
// fillHost.
std::vector<LwsItemValues> itemValuesOf(const SimHost &host, const std::vector<ItemId> &ids) {
    std::vector<LwsItemValues> values;
    values.reserve(ids.size());
    for (ItemId id : ids)
        values.push_back(itemValuesOf(host, id));
    return values;
}

bool planLwsPatch(const LwsScene &scene, const SimHost &host, const std::vector<ItemId> &ids, LwsPatchResult &result,
                  std::string &error) {
    if (ids.size() != scene.items.size())
        return planLwsPatch(scene, itemValuesOf(host, ids), result, error);  // refused for its count
    // With matching counts, the planner asks for each item's values by index through the lambda,
    // instead of getting them all built up front.
    return planLwsPatch(
        scene, [&](std::size_t i) { return itemValuesOf(host, ids[i]); }, result, error);
}

// Unlike planLwsPatch, this builds every item's values up front and hands them to the vector
// overload, passing the optional result pointer through unchanged.
bool patchLwsScene(const LwsScene &scene, const SimHost &host, const std::vector<ItemId> &ids, std::string &out,
                   std::string &error, LwsPatchResult *result) {
    return patchLwsScene(scene, itemValuesOf(host, ids), out, error, result);
}
