// marrowlink-sim's rig check and weight-map guard, as text and JSON.
#include "rig_report.h"

#include <algorithm>
#include <utility>

#include "json_output.h"
#include "sim/sim_text.h"
#include "sim_tool.h"
#include "spelling.h"
#include "text_output.h"
#include "world.h"

namespace {

using Json = nlohmann::ordered_json;

Json text(const std::string &value) { return jsonText(value); }
Json texts(const std::vector<std::string> &values) { return jsonTexts(values); }

std::string plural(std::size_t count, const char *word, const char *words) {
    return std::to_string(count) + " " + (count == 1 ? word : words);
}

std::string joined(const std::vector<std::string> &parts, const char *separator = ", ") {
    std::string text;
    for (std::size_t k = 0; k < parts.size(); ++k)
        text += (k > 0 ? separator : "") + parts[k];
    return text;
}

const char *stateWord(RigMapState state) {
    switch (state) {
    case rigMapFound: return "found";
    case rigMapMissing: return "missing";
    case rigMapUnchecked: return "unchecked";
    default: return "none";
    }
}

std::string mapText(const std::string &name) { return name.empty() ? "(none)" : name; }

// What is wrong with a bone, in a few words; empty when nothing is.
std::string boneProblem(const RigObject &object, const RigBone &bone) {
    if (bone.state == rigMapUnchecked)
        return object.hasFile ? "not checked: the object's mesh was not read" : "";
    if (bone.deformsNothing())
        return bone.active ? "deforms nothing: weight map only, and its map is missing"
                           : "inactive; would deform nothing: weight map only, and its map is missing";
    if (bone.problem())
        return "map missing: deforms by distance instead";
    return "";
}

// Where the object's mesh stands: the file read, or why it is not known.
std::string fileText(const RigObject &object) {
    if (!object.hasFile)
        return "a null object: no mesh";
    if (object.search.found.empty())
        return notFoundNote(object.reference.path, object.search);
    if (!object.readError.empty())
        return "cannot be read: " + object.readError;
    return object.search.found + " (" + object.form + ")";
}

std::string layerText(const RigObject &object) {
    if (!object.meshRead())
        return "";
    if (!object.layerFound) {
        std::vector<std::string> numbers;
        for (int number : object.fileLayers)
            numbers.push_back(std::to_string(number));
        return "the file has no layer numbered " + std::to_string(object.reference.sceneLayer - 1) +
               " (its layers: " + (numbers.empty() ? "none" : joined(numbers)) + ")";
    }
    return std::to_string(object.layerNumber) + (object.layerName.empty() ? "" : " '" + object.layerName + "'") + ", " +
           plural(object.points, "point", "points");
}

std::vector<std::string> unnamedMaps(const RigObject &object) {
    std::vector<std::string> names;
    for (const RigMap &map : object.weightMaps)
        if (!map.named)
            names.push_back(map.name);
    return names;
}

bool hasProblem(const RigObject &object) { return object.problem() || object.boneProblems() > 0; }

// The objects a check shows, problems first and scene order within each kind.
std::vector<const RigObject *> ordered(const RigCheck &check) {
    std::vector<const RigObject *> objects;
    for (const RigObject &object : check.objects)
        objects.push_back(&object);
    std::stable_sort(objects.begin(), objects.end(),
                     [](const RigObject *a, const RigObject *b) { return hasProblem(*a) && !hasProblem(*b); });
    return objects;
}

}  // namespace

void printRigCheck(std::FILE *out, const LwsScene &scene, const RigCheck &check) {
    std::size_t bones = 0, withFiles = 0, found = 0;
    for (const RigObject &object : check.objects) {
        bones += object.bones.size();
        withFiles += object.hasFile ? 1u : 0u;
        found += object.meshRead() ? 1u : 0u;
    }
    std::fprintf(out, "Scene       %s: LWSC %d, %s, %s\n", terminalText(check.scenePath).c_str(), scene.version,
                 plural(withFiles, "object file", "object files").c_str(), plural(bones, "bone", "bones").c_str());
    std::fprintf(out, "Objects     %s; %zu of %zu read\n",
                 check.contentDir.empty()
                     ? "looked for beside the scene, then in its parent folder"
                     : terminalText("looked for in the content directory " + check.contentDir).c_str(),
                 found, withFiles);

    std::vector<const RigObject *> withoutBones;
    for (const RigObject *object : ordered(check)) {
        if (object->bones.empty()) {
            if (object->hasFile)
                withoutBones.push_back(object);
            continue;
        }
        std::fprintf(out, "\nObject      %s, layer %d of %s%s\n", terminalText(object->name).c_str(),
                     object->reference.sceneLayer,
                     object->hasFile ? terminalText(object->reference.path).c_str() : "(no file)",
                     object->reference.layerAssumed ? " (LoadObject: layer 1 assumed)" : "");
        std::fprintf(out, "  file         %s\n", terminalText(fileText(*object)).c_str());
        if (object->meshRead()) {
            std::fprintf(out, "  layer        %s\n", terminalText(layerText(*object)).c_str());
            std::vector<std::string> maps;
            for (const RigMap &map : object->weightMaps)
                maps.push_back(map.name + " (" + plural(map.points, "point", "points") + ")");
            std::fprintf(out, "  weight maps  %s\n", maps.empty() ? "(none)" : terminalText(joined(maps)).c_str());
        }
        for (const std::string &note : object->notes)
            std::fprintf(out, "  note         %s\n", terminalText(note).c_str());
        std::vector<std::vector<std::string>> rows = {{"bone", "weight map", "in the mesh", "map only", "problem"}};
        std::vector<const RigBone *> sorted;
        for (const RigBone &bone : object->bones)
            sorted.push_back(&bone);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RigBone *a, const RigBone *b) { return a->problem() && !b->problem(); });
        for (const RigBone *bone : sorted) {
            const char *inMesh = bone->state == rigMapFound     ? "yes"
                                 : bone->state == rigMapMissing ? "no"
                                 : bone->state == rigMapNone    ? "-"
                                                                : "not checked";
            rows.push_back({bone->path, mapText(bone->weightMap), inMesh, bone->weightMapOnly ? "on" : "off",
                            boneProblem(*object, *bone)});
        }
        std::fprintf(out, "\n");
        printTable(out, rows);
        if (object->meshRead()) {
            std::vector<std::string> unnamed = unnamedMaps(*object);
            std::fprintf(out, "  maps no bone names: %s\n",
                         unnamed.empty() ? "(none)" : terminalText(joined(unnamed)).c_str());
        }
    }
    if (!withoutBones.empty()) {
        std::fprintf(out, "\nObjects without bones\n");
        std::vector<std::vector<std::string>> rows = {{"object", "layer", "file", "weight maps"}};
        std::vector<std::string> unread;
        for (const RigObject *object : withoutBones) {
            std::vector<std::string> maps;
            for (const RigMap &map : object->weightMaps)
                maps.push_back(map.name);
            std::string file = object->meshRead() && !object->layerFound ? fileText(*object) + "; " + layerText(*object)
                               : object->meshRead()                      ? fileText(*object)
                               : object->search.found.empty()            ? "not found (below)"
                                                                         : "cannot be read (below)";
            rows.push_back({object->name, std::to_string(object->reference.sceneLayer), file,
                            object->meshRead() ? (maps.empty() ? "(none)" : joined(maps)) : "-"});
            if (!object->meshRead())
                unread.push_back(object->name + ": " + fileText(*object));
        }
        printTable(out, rows);
        for (const std::string &line : unread)
            std::fprintf(out, "  %s\n", terminalText(line).c_str());
    }

    std::vector<std::string> counts;
    std::size_t nothing = 0, missing = 0, layers = 0, unread = 0;
    for (const RigObject &object : check.objects) {
        for (const RigBone &bone : object.bones) {
            nothing += bone.deformsNothing() ? 1u : 0u;
            missing += bone.problem() && !bone.deformsNothing() ? 1u : 0u;
        }
        layers += object.problem() && object.meshRead() ? 1u : 0u;
        unread += object.problem() && !object.meshRead() ? 1u : 0u;
    }
    if (nothing > 0)
        counts.push_back(plural(nothing, "bone deforms", "bones deform") + " nothing");
    if (missing > 0)
        counts.push_back(plural(missing, "bone names a map", "bones name maps") + " its mesh does not have");
    if (layers > 0)
        counts.push_back(plural(layers, "object loads a layer", "objects load layers") + " its file does not have");
    if (unread > 0)
        counts.push_back(plural(unread, "object", "objects") + " whose bones name maps could not be read");
    std::fprintf(out, "\nProblems    %d%s\n", check.problems(),
                 counts.empty() ? "" : (": " + joined(counts, "; ")).c_str());
}

Json rigCheckJson(const LwsScene &scene, const RigCheck &check) {
    Json objects = Json::array();
    for (const RigObject *object : ordered(check)) {
        if (!object->hasFile && object->bones.empty())
            continue;  // a null without bones: nothing to judge
        Json bones = Json::array();
        for (const RigBone &bone : object->bones)
            bones.push_back({{"bone", text(bone.path)},
                             {"id", itemNumberText(scene.items[static_cast<std::size_t>(bone.item)].number)},
                             {"weightMap", bone.weightMap.empty() ? Json(nullptr) : text(bone.weightMap)},
                             {"weightMapOnly", bone.weightMapOnly},
                             {"active", bone.active},
                             {"inMesh", stateWord(bone.state)},
                             {"deformsNothing", bone.deformsNothing()},
                             {"problem", bone.problem()}});
        Json maps = Json::array();
        for (const RigMap &map : object->weightMaps)
            maps.push_back({{"name", text(map.name)}, {"points", map.points}, {"namedByABone", map.named}});
        Json entry = {{"object", text(object->name)},
                      {"id", itemNumberText(scene.items[static_cast<std::size_t>(object->item)].number)},
                      {"problem", object->problem()}};
        if (object->hasFile) {
            entry["path"] = text(object->reference.path);
            entry["sceneLayer"] = object->reference.sceneLayer;
            entry["file"] = object->search.found.empty() ? Json(nullptr) : text(object->search.found);
            entry["tried"] = texts(object->search.tried);
            entry["readError"] = object->readError.empty() ? Json(nullptr) : text(object->readError);
        } else {
            entry["path"] = nullptr;
        }
        if (object->meshRead()) {
            entry["form"] = object->form;
            entry["fileLayers"] = object->fileLayers;
            entry["layer"] = object->layerFound ? Json{{"number", object->layerNumber},
                                                       {"name", text(object->layerName)},
                                                       {"points", object->points}}
                                                : Json(nullptr);
            entry["weightMaps"] = maps;
            entry["mapsNoBoneNames"] = texts(unnamedMaps(*object));
            entry["notes"] = texts(object->notes);
        }
        entry["bones"] = bones;
        objects.push_back(entry);
    }
    return {{"scene", text(check.scenePath)},
            {"version", scene.version},
            {"contentDir", check.contentDir.empty() ? Json(nullptr) : text(check.contentDir)},
            {"problems", check.problems()},
            {"objects", objects}};
}

std::string mapGuardRefusal(const RigMapGuard &guard, bool diff) {
    return std::string(diff ? "--diff: the write would be refused, so no diff is printed: " : "refused to write: ") +
           "this run points " + plural(guard.nowMissing.size(), "bone", "bones") +
           " at weight maps their meshes do not have (" +
           [&] {
               std::vector<std::string> names;
               for (const RigMapChange &change : guard.nowMissing)
                   names.push_back(change.path + " \u2192 " + change.after);
               return joined(names);
           }() +
           "); nothing was written. " +
           (diff ? "--allow-missing-maps --diff prints it" : "--allow-missing-maps writes it anyway");
}

void printMapGuard(std::FILE *out, const RigCheck &check, const RigMapGuard &guard, bool refused, bool allowed) {
    std::fprintf(out, "\nWeight maps against the meshes\n");
    if (guard.nowMissing.empty() && guard.unchecked.empty())
        std::fprintf(out, "  every weight-map name this run changed names a map its mesh has\n");
    if (!guard.nowMissing.empty()) {
        std::vector<std::vector<std::string>> rows = {
            {"bone now naming a missing map", "before", "after", "lost a map the mesh has", "so it deforms"}};
        for (const RigMapChange &change : guard.nowMissing)
            rows.push_back({change.path, mapText(change.before), change.after,
                            change.beforeState == rigMapFound ? "yes" : "no",
                            change.weightMapOnly ? "nothing (weight map only)" : "by distance"});
        printTable(out, rows);
    }
    for (int index : guard.uncheckedObjects) {
        const RigObject &object = check.objects[static_cast<std::size_t>(index)];
        std::vector<std::string> bones;
        for (const RigMapChange &change : guard.unchecked)
            if (change.object == index)
                bones.push_back(change.path);
        std::fprintf(out, "  not checked: %s; %s\n", terminalText(joined(bones)).c_str(),
                     terminalText(fileText(object)).c_str());
    }
    if (refused)
        std::fprintf(out, "Refused     %s at weight maps their meshes do not have; nothing was written\n",
                     guard.nowMissing.size() == 1
                         ? "the write would point 1 bone"
                         : ("the write would point " + std::to_string(guard.nowMissing.size()) + " bones").c_str());
    if (allowed)
        std::fprintf(out, "Allowed     --allow-missing-maps: written although %s\n",
                     guard.nowMissing.size() == 1
                         ? "1 bone names a missing map"
                         : (std::to_string(guard.nowMissing.size()) + " bones name missing maps").c_str());
}

Json mapGuardJson(const RigCheck &check, const RigMapGuard &guard, bool refused, bool allowed) {
    Json missing = Json::array();
    for (const RigMapChange &change : guard.nowMissing)
        missing.push_back({{"bone", text(change.path)},
                           {"before", change.before.empty() ? Json(nullptr) : text(change.before)},
                           {"after", text(change.after)},
                           {"lostAnExistingMap", change.beforeState == rigMapFound},
                           {"weightMapOnly", change.weightMapOnly}});
    Json unchecked = Json::array();
    for (int index : guard.uncheckedObjects) {
        const RigObject &object = check.objects[static_cast<std::size_t>(index)];
        Json bones = Json::array();
        for (const RigMapChange &change : guard.unchecked)
            if (change.object == index)
                bones.push_back(text(change.path));
        unchecked.push_back({{"object", text(object.name)},
                             {"path", text(object.reference.path)},
                             {"tried", texts(object.search.tried)},
                             {"readError", object.readError.empty() ? Json(nullptr) : text(object.readError)},
                             {"bones", bones}});
    }
    return {{"nowMissing", missing}, {"notChecked", unchecked}, {"refused", refused}, {"allowedByOption", allowed}};
}

int runRigCheck(const std::vector<std::string> &scenes, const std::string &contentDir, bool json, std::FILE *out,
                std::FILE *err) {
    Json reports = Json::array();
    int problems = 0;
    bool unreadable = false;
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        // Read within the bounds the commands read a scene in, "-" included.
        LwsScene scene;
        std::string content, error;
        InputStamp stamp;
        std::string name = scenes[k] == "-" ? "standard input" : scenes[k];
        bool read = readSceneInput(scenes[k], content, stamp, error);
        if (read && !readLwsScene(std::move(content), scene, error)) {
            error = name + ": " + error;
            read = false;
        }
        if (!read) {
            unreadable = true;
            std::fprintf(err, "marrowlink-sim: %s\n", terminalText(error).c_str());
            if (json)
                reports.push_back({{"scene", text(scenes[k])}, {"error", text(error)}});
            continue;
        }
        RigCheck check = checkRig(scene, scenes[k], contentDir);
        check.scenePath = name;
        problems += check.problems();
        if (json) {
            reports.push_back(rigCheckJson(scene, check));
        } else {
            if (k > 0)
                std::fprintf(out, "\n");
            printRigCheck(out, scene, check);
        }
    }
    int status = unreadable ? exitScene : problems > 0 ? exitProblems : exitDone;
    if (json)
        std::fputs((Json{{"schemaVersion", jsonSchemaVersion},
                         {"scenes", reports},
                         {"problems", problems},
                         {"exitStatus", status}}
                        .dump(2, ' ', false, Json::error_handler_t::replace) +
                    "\n")
                       .c_str(),
                   out);
    return status;
}
