// marrowlink-sim's rig check and weight-map guard, as text and JSON.
#include "rig_report.h"

#include <algorithm>
#include <utility>

#include "check_summary.h"
#include "formats/object_names.h"
#include "json_output.h"
#include "sim/sim_text.h"
#include "sim_tool.h"
#include "spelling.h"
#include "text_table.h"
#include "wording.h"
#include "world.h"

namespace {

using Json = nlohmann::ordered_json;

// Short local names for the JSON text helpers; every string field in the JSON below goes through
// them.
Json text(const std::string &value) { return jsonText(value); }
Json texts(const std::vector<std::string> &values) { return jsonTexts(values); }

// Gives the "inMesh" word of the JSON bone entry; rigMapNone, and any state not listed, gives
// "none".
const char *stateWord(RigMapState state) {
    switch (state) {
    case rigMapFound: return "found";
    case rigMapMissing: return "missing";
    case rigMapUnchecked: return "unchecked";
    default: return "none";
    }
}

// An empty weight-map name shows as "(none)" in the tables, so the cell is never blank.
std::string mapText(const std::string &name) { return name.empty() ? "(none)" : name; }

// The names of objects of the check, "A, B, C".
std::vector<std::string> objectNames(const RigCheck &check, const std::vector<int> &objects) {
    // Each index is a position in check.objects, as bone.without, borrowers and change.without
    // hold them. The names come back in the order the indices are given.
    std::vector<std::string> names;
    for (int index : objects)
        names.push_back(check.objects[static_cast<std::size_t>(index)].name);
    return names;
}

// What is wrong with a bone, in a few words; empty when nothing is. On a rig
// whose bones deform other objects' meshes it says which meshes lack the map.
std::string boneProblem(const RigCheck &check, const RigObject &object, const RigBone &bone) {
    // Checked in order: an unchecked bone first, then a bone that deforms nothing, then any other
    // problem. The stronger case therefore wins. An unchecked bone on an object with no meshes
    // yields an empty problem.
    if (bone.state == rigMapUnchecked)
        return object.meshes.empty() ? ""
               : object.borrowing()  ? "not checked: no mesh it deforms was read"
                                     : "not checked: the object's mesh was not read";
    // The " from ..." tail names the meshes without the map, and only on a rig that borrows bones.
    // Example: a bone missing its map in objects Arm and Leg gives "map missing from Arm, Leg:
    // deforms by distance instead".
    std::string from = object.borrowing() ? " from " + joined(objectNames(check, bone.without)) : "";
    if (bone.deformsNothing())
        return (bone.active ? "deforms nothing: weight map only, and its map is missing"
                            : "inactive; would deform nothing: weight map only, and its map is missing") +
               from;
    // Reached only when deformsNothing() is false, so this is the milder case: the bone still
    // deforms, by distance.
    if (bone.problem())
        return "map missing" + from + ": deforms by distance instead";
    return "";
}

// The scene's notes on UseBonesFrom lines that name no object: they change
// which bones deform which mesh.
std::vector<std::string> borrowingNotes(const LwsScene &scene) {
    std::vector<std::string> notes;
    for (const LwsItem &item : scene.items) {
        if (item.type != itemObject || item.bonesFromLine < 0 || item.bonesFrom >= 0)
            continue;
        std::string prefix = "line " + std::to_string(item.bonesFromLine + 1) + ": UseBonesFrom ";
        for (const std::string &note : scene.notes)
            if (note.rfind(prefix, 0) == 0)
                notes.push_back(note);
    }
    return notes;
}

// Where the object's mesh stands: the file read, or why it is not known.
std::string fileText(const RigObject &object) {
    // Checked in order: no file at all, then no file found on the search, then a read error, then
    // the file found with its form.
    if (!object.hasFile)
        return "a null object: no mesh";
    if (object.search.found.empty())
        return notFoundNote(object.reference.path, object.search);
    if (!object.readError.empty())
        return "cannot be read: " + object.readError;
    return object.search.found + " (" + object.form + ")";
}

// The folders the object files were found under, each with how many files it served.
std::string contentText(const RigCheck &check) {
    // folders and counts run in parallel. files records each found path once, so an object file
    // that serves several layer objects counts once. Example: a.lwo found for two objects and
    // b.lwo for one, both in X, gives "X (2 object files)".
    std::vector<std::string> folders, files;
    std::vector<std::size_t> counts;
    for (const RigObject &object : check.objects) {
        const ObjectFileSearch &search = object.search;
        if (search.found.empty() || std::find(files.begin(), files.end(), search.found) != files.end())
            continue;
        files.push_back(search.found);
        // Files found with no content directory are grouped under one label of their own.
        std::string folder = search.contentDir.empty() ? "(as the scene names them)" : search.contentDir;
        auto at = std::find(folders.begin(), folders.end(), folder);
        if (at == folders.end()) {
            folders.push_back(folder);
            counts.push_back(1);
        } else {
            ++counts[static_cast<std::size_t>(at - folders.begin())];
        }
    }
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < folders.size(); ++k)
        parts.push_back(folders[k] + " (" + plural(counts[k], "object file", "object files") + ")");
    return parts.empty() ? "(none: no object file was found)" : joined(parts, "; ");
}

// fileText, but a file already said to be missing or unreadable (another
// layer of it) only points back: the paths tried, or the error, are said once.
std::string fileTextOnce(const RigObject &object, std::vector<const RigObject *> &said) {
    // Only a file that was not found or not read is shortened. Null objects and read meshes always
    // get the full text.
    if (!object.hasFile || object.meshRead())
        return fileText(object);
    // An earlier object counts as the same file only when both the path the scene gives and the
    // path found match.
    for (const RigObject *earlier : said)
        if (earlier->reference.path == object.reference.path && earlier->search.found == object.search.found)
            return (object.search.found.empty() ? "object file '" + object.reference.path + "' not found"
                                                : "cannot be read") +
                   " (as for " + earlier->name + ")";
    // The first object with this file is remembered and gets the full text. said holds pointers
    // into the check's objects, so the check must outlive its use.
    said.push_back(&object);
    return fileText(object);
}

// Returns an empty string when the mesh was not read.
std::string layerText(const RigObject &object) {
    if (!object.meshRead())
        return "";
    if (!object.layerFound) {
        std::vector<std::string> numbers;
        // Layers as the scene numbers them (from 1); the file numbers them from 0.
        for (int number : object.fileLayers)
            numbers.push_back(std::to_string(number + 1));
        // Both sides use scene numbering. Example: fileLayers {0, 2} and sceneLayer 2 report that
        // there is no layer 2 and list layers 1 and 3.
        return "the file has no layer " + std::to_string(object.reference.sceneLayer) +
               " (its layers: " + (numbers.empty() ? "none" : joined(numbers)) + ")";
    }
    // layerNumber counts from 0, so file layer 0 prints as 1. It is followed by the quoted layer
    // name, if any, and the point count.
    return std::to_string(object.layerNumber + 1) + (object.layerName.empty() ? "" : " '" + object.layerName + "'") +
           ", " + plural(object.points, "point", "points");
}

// These are the weight maps that no bone names (named is false), in the object's own order.
std::vector<std::string> unnamedMaps(const RigObject &object) {
    std::vector<std::string> names;
    for (const RigMap &map : object.weightMaps)
        if (!map.named)
            names.push_back(map.name);
    return names;
}

// An object counts as a problem for ordering if it has an object-level problem or at least one
// bone with a problem.
bool hasProblem(const RigObject &object) { return object.problem() || object.boneProblems() > 0; }

// The objects a check shows, problems first and scene order within each kind.
std::vector<const RigObject *> ordered(const RigCheck &check) {
    // The comparator puts an object with a problem before one without. The stable sort keeps scene
    // order within each group. Example: A ok, B problem, C ok, D problem gives B, D, A, C.
    std::vector<const RigObject *> objects;
    for (const RigObject &object : check.objects)
        objects.push_back(&object);
    std::stable_sort(objects.begin(), objects.end(),
                     [](const RigObject *a, const RigObject *b) { return hasProblem(*a) && !hasProblem(*b); });
    return objects;
}

}  // namespace

void printRigCheck(std::FILE *out, const LwsScene &scene, const RigCheck &check) {
    // These are totals over every object in the check. found counts meshes actually read, not just
    // files found.
    std::size_t bones = 0, withFiles = 0, found = 0;
    for (const RigObject &object : check.objects) {
        bones += object.bones.size();
        withFiles += object.hasFile ? 1u : 0u;
        found += object.meshRead() ? 1u : 0u;
    }
    // Every name and path that comes from the scene or the file system is passed through
    // terminalText before printing.
    std::fprintf(out, "Scene       %s: LWSC %d, %s, %s\n", terminalText(check.scenePath).c_str(), scene.version,
                 plural(withFiles, "object file", "object files").c_str(), plural(bones, "bone", "bones").c_str());
    // The search order printed depends on whether a content directory was given.
    std::fprintf(out, "Objects     %s; %zu of %zu read\n",
                 check.contentDir.empty() ? "looked for beside the scene, then in each folder above it"
                                          : terminalText("looked for in the content directory " + check.contentDir +
                                                         ", then beside the scene and in each folder above it")
                                                .c_str(),
                 found, withFiles);
    std::fprintf(out, "Content     %s\n", terminalText(contentText(check)).c_str());
    for (const std::string &note : borrowingNotes(scene))
        std::fprintf(out, "Note        %s\n", terminalText(note).c_str());

    // withoutBones defers bone-less objects to one table at the end. saidMissing is shared by both
    // sections, so a missing or unreadable file is described in full only once.
    std::vector<const RigObject *> withoutBones, saidMissing;
    for (const RigObject *object : ordered(check)) {
        // An object with neither bones nor a lender gets no section. A null object is dropped; one
        // with a file goes to the closing table.
        if (object->bones.empty() && object->bonesFrom < 0) {
            if (object->hasFile)
                withoutBones.push_back(object);
            continue;
        }
        // The layer shown uses the scene's numbering. layerAssumed marks a LoadObject line that
        // gave no layer.
        std::fprintf(out, "\nObject      %s, layer %d of %s%s\n", terminalText(object->name).c_str(),
                     object->reference.sceneLayer,
                     object->hasFile ? terminalText(object->reference.path).c_str() : "(no file)",
                     object->reference.layerAssumed ? " (LoadObject: layer 1 assumed)" : "");
        std::fprintf(out, "  file         %s\n", terminalText(fileTextOnce(*object, saidMissing)).c_str());
        // The layer and the weight maps are known only when the mesh was read.
        if (object->meshRead()) {
            std::fprintf(out, "  layer        %s\n", terminalText(layerText(*object)).c_str());
            std::vector<std::string> maps;
            for (const RigMap &map : object->weightMaps)
                maps.push_back(map.name + " (" + plural(map.points, "point", "points") + ")");
            std::fprintf(out, "  weight maps  %s\n", maps.empty() ? "(none)" : terminalText(joined(maps)).c_str());
        }
        for (const std::string &note : object->notes)
            std::fprintf(out, "  note         %s\n", terminalText(note).c_str());
        // These objects deform with this object's bones through UseBonesFrom.
        if (!object->borrowers.empty())
            std::fprintf(out, "  used by      %s: they deform with its bones (UseBonesFrom)\n",
                         terminalText(joined(objectNames(check, object->borrowers))).c_str());
        // A borrowing object gets no bone table of its own. It shows the lender's bone count and
        // its own unnamed maps, then skips to the next object.
        if (object->bonesFrom >= 0) {
            // Its bones are another object's: judged, and listed, there.
            const RigObject &lender = check.objects[static_cast<std::size_t>(object->bonesFrom)];
            std::fprintf(out, "  bones        uses the bones of '%s' (%s, judged there)\n",
                         terminalText(lender.name).c_str(), plural(lender.bones.size(), "bone", "bones").c_str());
            if (object->meshRead()) {
                std::vector<std::string> unnamed = unnamedMaps(*object);
                std::fprintf(out, "  maps no bone names: %s\n",
                             unnamed.empty() ? "(none)" : terminalText(joined(unnamed)).c_str());
            }
            continue;
        }
        // The header has five columns, and each bone row below fills all five.
        std::vector<std::vector<std::string>> rows = {{"bone", "weight map", "in the mesh", "map only", "problem"}};
        std::vector<const RigBone *> sorted;
        for (const RigBone &bone : object->bones)
            sorted.push_back(&bone);
        // Bones with a problem come first, the rest keep the object's order, as ordered() does for
        // objects.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RigBone *a, const RigBone *b) { return a->problem() && !b->problem(); });
        for (const RigBone *bone : sorted) {
            // Maps the bone's state: rigMapFound to "yes", rigMapMissing to "no", rigMapNone to
            // "-", and anything else to "not checked".
            const char *inMesh = bone->state == rigMapFound     ? "yes"
                                 : bone->state == rigMapMissing ? "no"
                                 : bone->state == rigMapNone    ? "-"
                                                                : "not checked";
            rows.push_back({bone->path, mapText(bone->weightMap), inMesh, bone->weightMapOnly ? "on" : "off",
                            boneProblem(check, *object, *bone)});
        }
        // A blank line sets the table apart from the object's lines.
        std::fprintf(out, "\n");
        printTable(out, rows);
        // Unnamed maps are listed after the table, and only for a mesh that was read.
        if (object->meshRead()) {
            std::vector<std::string> unnamed = unnamedMaps(*object);
            std::fprintf(out, "  maps no bone names: %s\n",
                         unnamed.empty() ? "(none)" : terminalText(joined(unnamed)).c_str());
        }
    }
    // This table holds the objects with a file but no bones, collected in the loop above in
    // problem-first order.
    if (!withoutBones.empty()) {
        std::fprintf(out, "\nObjects without bones\n");
        std::vector<std::vector<std::string>> rows = {{"object", "layer", "file", "weight maps"}};
        std::vector<std::string> unread;
        for (const RigObject *object : withoutBones) {
            std::vector<std::string> maps;
            for (const RigMap &map : object->weightMaps)
                maps.push_back(map.name);
            // Chosen in order: a read mesh whose layer is missing shows the file and the layer
            // text; a read mesh shows its file. Otherwise only a short "(below)" pointer goes in
            // the cell, and the full text follows the table.
            std::string file = object->meshRead() && !object->layerFound ? fileText(*object) + "; " + layerText(*object)
                               : object->meshRead()                      ? fileText(*object)
                               : object->search.found.empty()            ? "not found (below)"
                                                                         : "cannot be read (below)";
            rows.push_back({object->name, std::to_string(object->reference.sceneLayer), file,
                            object->meshRead() ? (maps.empty() ? "(none)" : joined(maps)) : "-"});
            // Unread files go through fileTextOnce with the same list, so a file already described
            // in an object section only points back.
            if (!object->meshRead())
                unread.push_back(object->name + ": " + fileTextOnce(*object, saidMissing));
        }
        printTable(out, rows);
        for (const std::string &line : unread)
            std::fprintf(out, "  %s\n", terminalText(line).c_str());
    }

    // The problem total is followed by the per-kind counts from rigProblemCounts, joined by "; ",
    // or by nothing when there are none.
    std::vector<std::string> counts = rigProblemCounts(check);
    std::fprintf(out, "\nProblems    %d%s\n", check.problems(),
                 counts.empty() ? "" : (": " + joined(counts, "; ")).c_str());
}

// Objects come problem-first as in the text, but bone entries keep the object's order. Unlike the
// text, objects with a file but no bones, and borrowing objects, appear here as entries.
Json rigCheckJson(const LwsScene &scene, const RigCheck &check) {
    Json objects = Json::array();
    for (const RigObject *object : ordered(check)) {
        if (!object->hasFile && object->bones.empty())
            continue;  // a null without bones: nothing to judge
        Json bones = Json::array();
        for (const RigBone &bone : object->bones) {
            // bone.item indexes scene.items, and the ID printed is that item's number.
            bones.push_back({{"bone", text(bone.path)},
                             {"id", itemNumberText(scene.items[static_cast<std::size_t>(bone.item)].number)},
                             {"weightMap", text(bone.weightMap)},
                             {"weightMapOnly", bone.weightMapOnly},
                             {"active", bone.active},
                             {"inMesh", stateWord(bone.state)},
                             {"deformsNothing", bone.deformsNothing()},
                             {"problem", bone.problem()}});
            // "meshesWithout" appears only on a borrowing rig, as in boneProblem.
            if (object->borrowing())
                bones.back()["meshesWithout"] = texts(objectNames(check, bone.without));
        }
        Json maps = Json::array();
        for (const RigMap &map : object->weightMaps)
            maps.push_back({{"name", text(map.name)}, {"points", map.points}, {"namedByABone", map.named}});
        Json entry = {{"object", text(object->name)},
                      {"id", itemNumberText(scene.items[static_cast<std::size_t>(object->item)].number)},
                      {"problem", object->problem()}};
        // Absent values are written as JSON null rather than an empty string. A null object gets
        // only "path": null.
        if (object->hasFile) {
            entry["path"] = text(object->reference.path);
            entry["sceneLayer"] = object->reference.sceneLayer;
            entry["file"] = object->search.found.empty() ? Json(nullptr) : text(object->search.found);
            entry["contentDir"] = object->search.contentDir.empty() ? Json(nullptr) : text(object->search.contentDir);
            entry["tried"] = texts(object->search.tried);
            entry["readError"] = object->readError.empty() ? Json(nullptr) : text(object->readError);
        } else {
            entry["path"] = nullptr;
        }
        // Mesh fields appear only when the mesh was read. Unlike the text, layer numbers here are
        // the file's own, counted from 0. "layer" is null when the scene's layer is not in the
        // file.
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
        // The lender is named with its scene ID, so the reader can find its entry, where the bones
        // are listed.
        if (object->bonesFrom >= 0) {
            const RigObject &lender = check.objects[static_cast<std::size_t>(object->bonesFrom)];
            entry["usesBonesOf"] = {{"object", text(lender.name)},
                                    {"id", itemNumberText(scene.items[static_cast<std::size_t>(lender.item)].number)}};
        }
        if (!object->borrowers.empty())
            entry["usedBy"] = texts(objectNames(check, object->borrowers));
        entry["bones"] = bones;
        objects.push_back(entry);
    }
    // ordered_json keeps insertion order, so the keys come out as: scene, version, contentDir,
    // notes (only when there are any), problems, objects.
    Json document = {{"scene", text(check.scenePath)},
                     {"version", scene.version},
                     {"contentDir", check.contentDir.empty() ? Json(nullptr) : text(check.contentDir)}};
    std::vector<std::string> notes = borrowingNotes(scene);
    if (!notes.empty())
        document["notes"] = texts(notes);
    document["problems"] = check.problems();
    document["objects"] = objects;
    return document;
}

// diff changes only the opening and the closing hint. Example: one bone Hip now naming hipW gives
// "refused to write: this run points" followed by the count, "(Hip → hipW); nothing was written."
// and the --allow-missing-maps hint.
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

// The all-clear line is printed only when no change names a missing map and no bone went
// unchecked.
void printMapGuard(std::FILE *out, const RigCheck &check, const RigMapGuard &guard, bool refused, bool allowed) {
    std::fprintf(out, "\nWeight maps against the meshes\n");
    if (guard.nowMissing.empty() && guard.unchecked.empty())
        std::fprintf(out, "  every weight-map name this run changed names a map its mesh has\n");
    if (!guard.nowMissing.empty()) {
        // On a rig whose bones deform other objects' meshes: which meshes lack the map.
        bool borrowing = std::any_of(guard.nowMissing.begin(), guard.nowMissing.end(), [&](const RigMapChange &change) {
            return check.objects[static_cast<std::size_t>(change.object)].borrowing();
        });
        std::vector<std::vector<std::string>> rows = {
            {"bone now naming a missing map", "before", "after", "lost a map the mesh has", "so it deforms"}};
        if (borrowing)
            rows[0].push_back("meshes without the map");
        for (const RigMapChange &change : guard.nowMissing) {
            // "lost a map the mesh has" is "yes" only when the bone's old map was found in the
            // mesh. weightMapOnly decides whether the bone now deforms nothing or by distance.
            rows.push_back({change.path, mapText(change.before), change.after,
                            change.beforeState == rigMapFound ? "yes" : "no",
                            change.weightMapOnly ? "nothing (weight map only)" : "by distance"});
            if (borrowing)
                rows.back().push_back(joined(objectNames(check, change.without)));
        }
        printTable(out, rows);
    }
    // missing is the list passed to fileTextOnce, so objects that share one missing file describe
    // it once. Each unchecked object gets one line, with its bones gathered from guard.unchecked
    // by object index.
    std::vector<const RigObject *> missing;
    for (int index : guard.uncheckedObjects) {
        const RigObject &object = check.objects[static_cast<std::size_t>(index)];
        std::vector<std::string> bones;
        for (const RigUncheckedBone &change : guard.unchecked)
            if (change.object == index)
                bones.push_back(change.path);
        std::fprintf(out, "  not checked: %s; %s\n", terminalText(joined(bones)).c_str(),
                     terminalText(fileTextOnce(object, missing)).c_str());
    }
    // The singular wording is chosen by hand for exactly one bone; any other count uses the plural
    // sentence.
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

// This mirrors printMapGuard. "meshesWithout" is added per change, only where that change's object
// borrows, rather than to every row.
Json mapGuardJson(const RigCheck &check, const RigMapGuard &guard, bool refused, bool allowed) {
    Json missing = Json::array();
    for (const RigMapChange &change : guard.nowMissing) {
        missing.push_back({{"bone", text(change.path)},
                           {"before", text(change.before)},
                           {"after", text(change.after)},
                           {"lostAnExistingMap", change.beforeState == rigMapFound},
                           {"weightMapOnly", change.weightMapOnly}});
        if (check.objects[static_cast<std::size_t>(change.object)].borrowing())
            missing.back()["meshesWithout"] = texts(objectNames(check, change.without));
    }
    Json unchecked = Json::array();
    for (int index : guard.uncheckedObjects) {
        const RigObject &object = check.objects[static_cast<std::size_t>(index)];
        Json bones = Json::array();
        for (const RigUncheckedBone &change : guard.unchecked)
            if (change.object == index)
                bones.push_back(text(change.path));
        unchecked.push_back({{"object", text(object.name)},
                             {"path", text(object.reference.path)},
                             {"tried", texts(object.search.tried)},
                             {"readError", object.readError.empty() ? Json(nullptr) : text(object.readError)},
                             {"bones", bones}});
    }
    // "refused" and "allowedByOption" repeat the caller's flags, so the JSON shows the outcome on
    // its own.
    return {{"nowMissing", missing}, {"notChecked", unchecked}, {"refused", refused}, {"allowedByOption", allowed}};
}

// Each scene is read, parsed, checked and reported in turn. Counts are kept across scenes for the
// exit status and the closing line. An unread scene is counted and reported, and the loop moves
// on.
int runRigCheck(const std::vector<std::string> &scenes, const std::string &contentDir, bool json, bool quiet,
                std::FILE *out, std::FILE *err) {
    Json reports = Json::array();
    int problems = 0, withProblems = 0, unreadScenes = 0, unchecked = 0, uncheckedScenes = 0;
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        // Read within the bounds the commands read a scene in, "-" included.
        LwsScene scene;
        std::string content, error;
        InputStamp stamp;
        std::string name = scenes[k] == "-" ? "standard input" : scenes[k];
        bool read = readSceneInput(scenes[k], content, stamp, error);
        // Only a parse error is prefixed here with the scene's display name; an error from reading
        // is printed as it came back.
        if (read && !readLwsScene(std::move(content), scene, error)) {
            error = name + ": " + error;
            read = false;
        }
        // out is flushed before err is written, so when both go to one terminal the message
        // follows the report lines already printed. In JSON mode the scene still gets an entry,
        // with its error.
        if (!read) {
            ++unreadScenes;
            if (quiet)
                std::fprintf(out, "%s\n",
                             terminalText(name + ": not read (exit " + std::to_string(exitScene) + ")").c_str());
            std::fflush(out);
            std::fprintf(err, "marrowlink-sim: %s\n", terminalText(error).c_str());
            if (json)
                reports.push_back({{"scene", text(scenes[k])}, {"error", text(error)}});
            continue;
        }
        qualifyLayerNames(scene);
        RigCheck check = checkRig(scene, scenes[k], contentDir);
        // The check searched from the path as given, but it is reported under the display name, so
        // "-" shows as "standard input".
        check.scenePath = name;
        // withProblems and uncheckedScenes count scenes; problems and unchecked count problems and
        // bones.
        problems += check.problems();
        withProblems += check.problems() > 0 ? 1 : 0;
        int bones = uncheckedBones(check);
        unchecked += bones;
        uncheckedScenes += bones > 0 ? 1 : 0;
        // Each scene gets one of three outputs: a JSON entry, a one-line summary, or the full
        // report, with a blank line between full reports.
        if (json) {
            reports.push_back(rigCheckJson(scene, check));
        } else if (quiet) {
            std::fprintf(out, "%s\n", terminalText(rigCheckSummary(scenes[k], check)).c_str());
        } else {
            if (k > 0)
                std::fprintf(out, "\n");
            printRigCheck(out, scene, check);
        }
        // The reason for the exit status after the report, a line a scene.
        if (check.problems() > 0) {
            // The flush comes before the error line for the same reason as for an unread scene.
            std::fflush(out);
            std::fprintf(err, "marrowlink-sim: %s\n", terminalText(rigProblemsLine(scenes[k], check)).c_str());
        }
    }
    // An unread scene outranks problems. Example: three scenes, one unread and one with two
    // problems, exit with exitScene. Unchecked bones do not change the status.
    int status = unreadScenes > 0 ? exitScene : problems > 0 ? exitProblems : exitDone;
    // In JSON mode the whole run is one document printed at the end, with its status.
    if (json)
        std::fputs((jsonDumped(Json{{"schemaVersion", jsonSchemaVersion},
                                    {"scenes", reports},
                                    {"problems", problems},
                                    {"exitStatus", status}}) +
                    "\n")
                       .c_str(),
                   out);
    else if (quiet && scenes.size() > 1)
        std::fprintf(out, "%zu scenes: %zu without problems, %d with problems, %d not read%s; exit status %d\n",
                     scenes.size(), scenes.size() - static_cast<std::size_t>(withProblems + unreadScenes), withProblems,
                     unreadScenes, uncheckedRunText(unchecked, uncheckedScenes).c_str(), status);
    return status;
}
