// Report: collecting what a run did from the simulator.
#include "report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "formats/file_names.h"
#include "formats/item_numbers.h"
#include "simulated_user.h"

namespace {

BoneState stateOf(const SimItem &item) {
    return {(item.flags & boneFlagActive) != 0,
            (item.flags & boneFlagWeightMapOnly) != 0,
            (item.flags & boneFlagNormalization) != 0,
            item.weightMapName,
            item.restPosition,
            item.restRotation,
            item.pivotRotation,
            item.restRecords,
            item.pivotRecords};
}

bool sameState(const BoneState &a, const BoneState &b) {
    return a.active == b.active && a.weightMapOnly == b.weightMapOnly && a.normalization == b.normalization &&
           a.weightMap == b.weightMap && a.restPosition == b.restPosition && a.restRotation == b.restRotation &&
           a.pivotRotation == b.pivotRotation && a.restRecords == b.restRecords && a.pivotRecords == b.pivotRecords;
}

// The scene holds its values in single precision: a record that computes the
// values the bone already holds, up to that, leaves the scene as it was.
bool sameValues(const BoneState &a, const BoneState &b) {
    auto same = [](const SimVector &u, const SimVector &v) {
        return static_cast<float>(u.x) == static_cast<float>(v.x) &&
               static_cast<float>(u.y) == static_cast<float>(v.y) && static_cast<float>(u.z) == static_cast<float>(v.z);
    };
    return a.active == b.active && a.weightMapOnly == b.weightMapOnly && a.normalization == b.normalization &&
           a.weightMap == b.weightMap && same(a.restPosition, b.restPosition) && same(a.restRotation, b.restRotation) &&
           same(a.pivotRotation, b.pivotRotation);
}

// A path below the working folder is shown from there.
std::string shownPath(const std::string &path) {
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    if (error)
        return path;
    std::string prefix = utf8OfPath(here);
#if defined(_WIN32)
    if (prefix.empty() || (prefix.back() != '\\' && prefix.back() != '/'))
        prefix += '\\';
    // Windows spells a folder in any case and with either separator.
    std::string folded = path.substr(0, prefix.size());
    for (std::size_t k = 0; k < folded.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(folded[k])) !=
                std::tolower(static_cast<unsigned char>(prefix[k])) &&
            !((folded[k] == '/' || folded[k] == '\\') && (prefix[k] == '/' || prefix[k] == '\\')))
            return path;
    return folded.size() == prefix.size() ? path.substr(prefix.size()) : path;
#else
    prefix += "/";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
#endif
}

// The bones a command acts on: every bone of the selected objects when an
// object is selected first, the selected bones when a bone is.
std::vector<int> bonesInScope(const SimHost &host) {
    std::vector<int> bones;
    std::vector<ItemId> selected = host.selected();
    if (selected.empty() || host.indexOf(selected.front()) < 0)
        return bones;
    int type = host.item(selected.front()).type;
    for (ItemId id : selected) {
        int index = host.indexOf(id);
        if (index < 0 || host.items[static_cast<std::size_t>(index)].type != type)
            continue;
        if (type == itemBone)
            bones.push_back(index);
        else if (type == itemObject)
            for (int bone : host.items[static_cast<std::size_t>(index)].bones)
                bones.push_back(bone);
    }
    return bones;
}

// A pivot record zeroes a bone's rotation at the current frame only, as
// Layout does: where the rotation is keyed at other frames too, the pose at
// those frames now adds the pivot rotation. The animator should know.
void notePivotsOverKeys(Report &report, const World &world, const ReportBefore &before) {
    const SimHost &host = world.host;
    std::vector<std::string> bones;
    for (std::size_t i = 0; i < world.scene.items.size() && i < world.ids.size(); ++i) {
        const LwsItem &item = world.scene.items[i];
        int index = host.indexOf(world.ids[i]);
        if (item.type != itemBone || index < 0 ||
            host.item(world.ids[i]).pivotRecords <= before.states[static_cast<std::size_t>(index)].pivotRecords)
            continue;
        bool keyedElsewhere = false;
        for (int c = 3; c < 6; ++c)
            keyedElsewhere = keyedElsewhere || item.channels[c].keyCount > 1;
        if (keyedElsewhere)
            bones.push_back(host.pathOf(index));
    }
    if (bones.empty())
        return;
    constexpr std::size_t named = 3;
    std::string list;
    for (std::size_t k = 0; k < bones.size() && k < named; ++k)
        list += (k > 0 ? ", '" : "'") + bones[k] + "'";
    if (bones.size() > named)
        list += " and " + std::to_string(bones.size() - named) + " more";
    char frame[32];
    std::snprintf(frame, sizeof frame, "%g", world.scene.currentFrame);
    report.notes.push_back(std::string(bones.size() == 1 ? "the rotation of bone " : "the rotation of bones ") + list +
                           (bones.size() == 1 ? " is" : " are") +
                           " keyed at other frames too: the pivot record zeroed it at the current frame " + frame +
                           " only, so at those frames the pose now adds the pivot rotation");
}

const char *typeName(int type) {
    return type == itemObject ? "object" : type == itemLight ? "light" : type == itemCamera ? "camera" : "item";
}

// Why a bone in scope got no line when others did: the module reaches the
// bones of a selected object through the hierarchy below that object, so a
// bone that hangs below a light, a camera or another object is not met.
std::string notReachedWhy(const SimHost &host, int bone) {
    const SimItem &item = host.items[static_cast<std::size_t>(bone)];
    int above = item.parent;
    while (above >= 0 && host.items[static_cast<std::size_t>(above)].type == itemBone)
        above = host.items[static_cast<std::size_t>(above)].parent;
    if (above == item.object)
        return "";
    std::string where = above < 0
                            ? std::string("at the top of the hierarchy")
                            : std::string("below the ") + typeName(host.items[static_cast<std::size_t>(above)].type) +
                                  " '" + host.pathOf(above) + "'";
    return "no line was sent for it: it hangs " + where +
           ", not below its object, and the command reaches an object's bones through the hierarchy below it";
}

}  // namespace

std::vector<std::string> selectionNames(const SimHost &host) {
    std::vector<std::string> names;
    for (ItemId id : host.selected())
        names.push_back(host.indexOf(id) >= 0 ? host.pathOf(id) : "(unknown item)");
    return names;
}

std::string runtimeIdText(const SimHost &host, int index) {
    return hexText(reinterpret_cast<std::uintptr_t>(host.idOf(index)), 1);
}

Report startReport(const World &world, const LoadedModule &module, const LoadedServer &server) {
    const SimHost &host = world.host;
    Report report;
    report.encoding = world.encoding;
    if (world.fromFile) {
        report.scene = world.sceneName;
        report.version = world.scene.version;
        report.notes = world.scene.notes;
        report.skippedLines = world.scene.skippedLines;
        report.firstSkippedLine = world.scene.firstSkippedLine;
    } else {
        report.scene = "bundled sample rig";
    }
    report.objects = static_cast<int>(host.itemsOfType[itemObject].size());
    report.lights = static_cast<int>(host.itemsOfType[itemLight].size());
    report.cameras = static_cast<int>(host.itemsOfType[itemCamera].size());
    report.bones = static_cast<int>(host.allBones().size());
    report.modulePath = shownPath(module.path);
    report.server = server.name;
    report.label = server.fullLabel;
    report.selectionBefore = selectionNames(host);
    return report;
}

ReportBefore takeBefore(const SimHost &host) {
    // Where each bone stands in the scope: the order the command meets them.
    ReportBefore before;
    before.scope = bonesInScope(host);
    before.rank.assign(host.items.size(), -1);
    for (std::size_t k = 0; k < before.scope.size(); ++k)
        if (before.rank[static_cast<std::size_t>(before.scope[k])] < 0)
            before.rank[static_cast<std::size_t>(before.scope[k])] = static_cast<std::ptrdiff_t>(k);
    // A state an item of a large scene, kept until the report is printed: room for all at once.
    before.states.reserve(host.items.size());
    for (const SimItem &item : host.items)
        before.states.push_back(stateOf(item));
    return before;
}

void recordOutcome(Report &report, const World &world, const Options &options, ReportBefore before, int result) {
    const SimHost &host = world.host;
    report.world = &world;
    report.result = result;
    std::vector<bool> named(host.items.size(), false);  // bones some line names
    bool bonesNamed = false;
    for (SimLogEntry entry : host.log) {
        int index = host.itemOfLine(entry.line);
        if (index >= 0 && host.items[static_cast<std::size_t>(index)].type == itemBone)
            named[static_cast<std::size_t>(index)] = bonesNamed = true;
    }
    report.messages = host.messages;
    // As long as the scope of a large scene: room for all at once, not by doubling.
    report.boneRows.reserve(before.scope.size());
    for (std::size_t i = 0; i < host.items.size(); ++i) {
        const SimItem &item = host.items[i];
        if (item.type != itemBone)
            continue;
        bool inScope = before.rank[i] >= 0;
        BoneState after = stateOf(item);
        bool changed = !sameState(before.states[i], after);
        report.bonesChanged += sameValues(before.states[i], after) ? 0 : 1;
        if (!inScope && !changed)
            continue;
        report.boneRows.push_back(
            {static_cast<int>(i), inScope, world.poseExact[i], world.rotationExact[i],
             inScope && bonesNamed && !named[i] && !notReachedWhy(host, static_cast<int>(i)).empty()});
    }
    // Bones in scope first, in scope order; any other bone that changed after them.
    auto order = [&](const BoneRow &row) {
        std::ptrdiff_t at = before.rank[static_cast<std::size_t>(row.index)];
        return at >= 0 ? at : static_cast<std::ptrdiff_t>(before.scope.size()) + row.index;
    };
    std::stable_sort(report.boneRows.begin(), report.boneRows.end(),
                     [&](const BoneRow &a, const BoneRow &b) { return order(a) < order(b); });
    report.selectionAfter = selectionNames(host);
    if (world.fromFile)
        notePivotsOverKeys(report, world, before);

    if (const SimForm *form = world.panels->lastForm()) {
        report.formShown = true;
        report.formTitle = form->title;
        for (std::uint32_t control : {controlAdjust, controlOnly, controlNormalize}) {
            auto shown = form->shownAtPost.empty() ? form->values : form->shownAtPost.back();
            report.formPreset.push_back(shown.count(control) != 0 ? shown.at(control) : 0);
            report.formAnswer.push_back(form->values.count(control) != 0 ? form->values.at(control) : 0);
        }
        report.formConfirmed = !options.cancel;
        report.aboutPresses = options.about || !options.aboutPng.empty() ? 1 : 0;
    }
    for (const auto &panel : world.panels->panels)
        report.aboutPanels += panel->madeByModule ? 1 : 0;
    report.before = std::move(before);
}

std::size_t sentLineCount(const Report &report) { return report.world != nullptr ? report.world->host.log.size() : 0; }

SentLine sentLine(const Report &report, std::size_t k) {
    const SimHost &host = report.world->host;
    SimLogEntry entry = host.log[k];
    return {entry.line, host.itemOfLine(entry.line), entry.accepted, entry.why};
}

BoneState stateAfter(const Report &report, const BoneRow &row) { return stateOf(report.world->host.at(row.index)); }

std::string notReachedText(const Report &report, const BoneRow &row) {
    return row.notReached ? notReachedWhy(report.world->host, row.index) : std::string();
}
