// Layer-qualified object names, given once a scene is read.
#include "formats/object_names.h"

#include <algorithm>
#include <unordered_map>

#include "formats/object_paths.h"

std::vector<std::string> qualifyLayerNames(LwsScene &scene) {
    // Groups the scene indices of object items by the name they were read with, in scene order, so
    // each group holds every object that shares one name.
    std::unordered_map<std::string, std::vector<std::size_t>> objectsNamed;
    for (std::size_t i = 0; i < scene.items.size(); ++i)
        if (scene.items[i].type == lwsObject)
            objectsNamed[scene.items[i].name].push_back(i);
    std::vector<std::string> plain;
    for (const auto &[name, objects] : objectsNamed) {
        if (objects.size() < 2)
            continue;
        std::vector<std::string> qualified;
        for (std::size_t index : objects) {
            LwsObjectReference reference;
            bool loaded = objectReferenceOf(scene, scene.items[index], reference);
            // An object whose reference cannot be read keeps its plain name; a LoadObject line
            // counts as layer 1, so "rig_mesh" loaded from layers 2 and 3 gives "rig_mesh:2" and
            // "rig_mesh:3".
            qualified.push_back(loaded ? name + ":" + std::to_string(reference.sceneLayer) : name);
        }
        // The layer tells nothing apart when every one of them is the same layer.
        if (std::all_of(qualified.begin(), qualified.end(),
                        [&](const std::string &each) { return each == qualified.front(); }))
            continue;
        // The result is sized to the scene only at the first rename, so an empty vector means
        // nothing was renamed.
        if (plain.empty())
            plain.assign(scene.items.size(), std::string());
        for (std::size_t k = 0; k < objects.size(); ++k)
            if (qualified[k] != name) {
                plain[objects[k]] = name;
                scene.items[objects[k]].name = qualified[k];
            }
    }
    return plain;
}
