// One-line summaries of a rig check.
#include "check_summary.h"

#include <algorithm>

#include "sim_tool.h"
#include "wording.h"

namespace {

// The unchecked bones of each object, by index into RigCheck::objects, and why.
std::string uncheckedText(const RigCheck &check, const std::vector<int> &bonesOf) {
    std::size_t bones = 0;
    std::vector<std::string> missing, unreadable;
    std::size_t nulls = 0;
    for (std::size_t k = 0; k < bonesOf.size(); ++k) {
        // An object with no unchecked bones adds neither bones nor a reason, so an object whose
        // file is missing but whose bones were all checked goes unnamed.
        if (bonesOf[k] == 0)
            continue;
        const RigObject &object = check.objects[k];
        bones += static_cast<std::size_t>(bonesOf[k]);
        // An object whose search found no file goes to missing under the path the scene gives; one
        // found yet left with unchecked bones goes to unreadable under the path found.
        std::vector<std::string> &files = object.search.found.empty() ? missing : unreadable;
        const std::string &file = object.search.found.empty() ? object.reference.path : object.search.found;
        // An object without a file is counted once for each such object, while files are listed
        // once each: two objects naming the same missing file make one entry, and the text then
        // says "object file not found".
        if (!object.hasFile)
            ++nulls;
        else if (std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    }
    // No unchecked bone at all gives the empty string, which callers test in order to leave the
    // part out.
    if (bones == 0)
        return "";
    std::vector<std::string> why;
    if (!missing.empty())
        why.push_back(missing.size() == 1 ? "object file not found"
                                          : std::to_string(missing.size()) + " object files not found");
    if (!unreadable.empty())
        why.push_back(unreadable.size() == 1 ? "object file cannot be read"
                                             : std::to_string(unreadable.size()) + " object files cannot be read");
    if (nulls > 0)
        why.push_back(nulls == 1 ? "a null object has no mesh" : std::to_string(nulls) + " null objects have no mesh");
    // Example: 28 bones over two objects sharing one file that was not found, plus one null
    // object, give "maps not checked: 28 bones, object file not found, a null object has no mesh".
    return "maps not checked: " + plural(bones, "bone", "bones") + ", " + joined(why, ", ");
}

// Per object, in the order of check.objects, the number of its bones whose map state is
// rigMapUnchecked.
std::vector<int> uncheckedOf(const RigCheck &check) {
    std::vector<int> bonesOf(check.objects.size(), 0);
    for (std::size_t k = 0; k < check.objects.size(); ++k)
        for (const RigBone &bone : check.objects[k].bones)
            bonesOf[k] += bone.state == rigMapUnchecked ? 1 : 0;
    return bonesOf;
}

}  // namespace

// Each bone lands in at most one count: one that deforms nothing is not also counted as naming a
// missing map. Objects split the same way, by whether their mesh was read. Only nonzero counts
// appear, in a fixed order, so a clean check gives an empty list.
std::vector<std::string> rigProblemCounts(const RigCheck &check) {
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
    return counts;
}

std::string rigProblemsLine(const std::string &scene, const RigCheck &check) {
    // The total comes from check.problems(), not from adding up the counts listed after it.
    auto problems = static_cast<std::size_t>(check.problems());
    return plural(problems, "problem", "problems") + " in " + scene + ": " + joined(rigProblemCounts(check), "; ");
}

std::string uncheckedMapsText(const RigCheck &check) { return uncheckedText(check, uncheckedOf(check)); }

// Counts one bone for each entry of guard.unchecked at that entry's object index; an index outside
// objects is dropped rather than read.
std::string uncheckedMapsText(const RigCheck &check, const RigMapGuard &guard) {
    std::vector<int> bonesOf(check.objects.size(), 0);
    for (const RigUncheckedBone &change : guard.unchecked)
        if (change.object >= 0 && static_cast<std::size_t>(change.object) < bonesOf.size())
            ++bonesOf[static_cast<std::size_t>(change.object)];
    return uncheckedText(check, bonesOf);
}

int uncheckedBones(const RigCheck &check) {
    std::vector<int> bonesOf = uncheckedOf(check);
    int bones = 0;
    for (int count : bonesOf)
        bones += count;
    return bones;
}

// files counts the objects that have a file and read counts those whose mesh was read, as in "1 of
// 2 object files read"; the exit status named beside the problems is exitProblems.
std::string rigCheckSummary(const std::string &scene, const RigCheck &check) {
    std::size_t bones = 0, files = 0, read = 0;
    for (const RigObject &object : check.objects) {
        bones += object.bones.size();
        files += object.hasFile ? 1u : 0u;
        read += object.meshRead() ? 1u : 0u;
    }
    std::vector<std::string> counts = rigProblemCounts(check);
    std::string line =
        scene + ": " +
        (check.problems() == 0 ? std::string("no problems")
                               : plural(static_cast<std::size_t>(check.problems()), "problem", "problems") + " (exit " +
                                     std::to_string(exitProblems) + "): " + joined(counts, "; ")) +
        "; " + plural(bones, "bone", "bones") + ", " + std::to_string(read) + " of " +
        plural(files, "object file", "object files") + " read";
    std::string unchecked = uncheckedMapsText(check);
    return unchecked.empty() ? line : line + "; " + unchecked;
}

// With no unchecked bones the scene count is ignored and the result is empty, so a caller can
// append it either way.
std::string uncheckedRunText(int bones, int scenes) {
    return bones == 0 ? std::string()
                      : "; maps not checked: " + plural(static_cast<std::size_t>(bones), "bone", "bones") + " in " +
                            plural(static_cast<std::size_t>(scenes), "scene", "scenes");
}
