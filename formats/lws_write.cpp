// planLwsPatch, writePatchedScene, patchLwsScene: the values the commands left
// each item with written back into a scene file's own lines, touching only
// the values that changed; the new text handed over in pieces, so that a
// large scene is never held twice.
#include "formats/lws_scene.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "formats/item_numbers.h"
#include "formats/lws_words.h"

using namespace lws;

namespace {

// LightWave 5's scenes (versions 1 and 2) have no weight-map settings and no
// pivot rotation; whether Layout keeps a statement its old-scene reader does
// not know is not known, so such a line is never added to them.
constexpr std::string_view statementsSinceVersion3[] = {"BoneWeightMapName", "BoneWeightMapOnly", "BoneNormalization",
                                                        "PivotRotation"};

struct Patch {
    const LwsScene &scene;
    std::map<int, std::string> replaced;      // line -> new text
    std::map<int, std::string> inserted;      // line -> lines to add after it, each ended by '\n'
    std::map<std::string_view, int> lacking;  // statement the version lacks -> items that need it

    // Adds a line after anchor, unless the scene's version has no such statement.
    void insertLine(int anchor, std::string text) {
        std::string_view keyword = std::string_view(text).substr(0, text.find(' '));
        if (scene.version <= 2)
            for (std::string_view missing : statementsSinceVersion3)
                if (keyword == missing) {
                    ++lacking[missing];
                    return;
                }
        std::string &block = inserted[anchor];
        block += text;
        block += '\n';
    }

    std::string_view textOf(int line) const {
        auto found = replaced.find(line);
        return found != replaced.end() ? std::string_view(found->second)
                                       : scene.lines[static_cast<std::size_t>(line)].text;
    }
    void setField(LwsField field, const std::string &value) {
        std::string_view text = textOf(field.line);
        std::vector<Word> words = wordsOf(text);
        if (field.field < 0 || static_cast<std::size_t>(field.field) >= words.size())
            return;
        const Word &word = words[static_cast<std::size_t>(field.field)];
        replaced[field.line] = std::string(text.substr(0, word.begin)) + value + std::string(text.substr(word.end));
    }
    // Everything after the keyword and its blank.
    void setRest(int line, const std::string &value) {
        std::string_view text = textOf(line);
        std::vector<Word> words = wordsOf(text);
        replaced[line] = std::string(text.substr(0, words[0].end)) + " " + value;
    }
    // A bone line that is not there goes after the last of the bone lines
    // LightWave writes before it.
    void insertBoneLine(const LwsItem &bone, int keyword, const std::string &text) {
        int anchor = bone.declarationLine;
        for (int k = 0; k < keyword; ++k)
            anchor = std::max(anchor, bone.keywordLines[k]);
        insertLine(anchor, text);
    }
    // A bone's 0-or-1 setting: set where its line is, else its line added.
    // Written when the value changed, or when addAnyway and the line is missing.
    void setFlag(const LwsItem &bone, int keyword, std::string_view name, bool was, bool now, bool addAnyway) {
        int line = bone.keywordLines[keyword];
        if (now == was && !(addAnyway && line < 0))
            return;
        if (line >= 0)
            setField({line, 1}, now ? "1" : "0");
        else
            insertBoneLine(bone, keyword, std::string(name) + (now ? " 1" : " 0"));
    }
    std::string numberText(double value, bool angle) const {
        return angle && !scene.channelAnglesInDegrees() ? formatFloat(value) : formatNumber(value);
    }
    // LightWave writes a value as seven significant digits of a float: a
    // rest or pivot angle it wrote and the same angle worked out from the
    // channel's radians differ by up to two units of the seventh digit.
    // Within that the value is the one the file holds, and its text stays.
    static bool sameAsWritten(double written, double now) {
        double scale = std::max(std::fabs(written), std::fabs(now));
        return written == now || std::fabs(written - now) <= 2e-6 * scale;
    }
    void setVector(int line, const LwsVector &was, const LwsVector &now, bool angle) {
        const double before[3] = {was.x, was.y, was.z}, after[3] = {now.x, now.y, now.z};
        for (int k = 0; k < 3; ++k)
            if (!sameAsWritten(before[k], after[k]))
                setField({line, k + 1}, numberText(after[k], angle));
    }
    std::string vectorText(const LwsVector &value, bool angle) const {
        return numberText(value.x, angle) + " " + numberText(value.y, angle) + " " + numberText(value.z, angle);
    }
};

bool holdsLineEnd(const std::string &text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

bool planLwsPatch(const LwsScene &scene, const std::vector<LwsItemValues> &values, LwsPatchResult &result,
                  std::string &error) {
    if (values.size() != scene.items.size()) {
        result = {};
        error = "nothing written: values for " + std::to_string(values.size()) + " items, and the scene has " +
                std::to_string(scene.items.size());
        return false;
    }
    return planLwsPatch(
        scene, [&](std::size_t item) { return values[item]; }, result, error);
}

bool planLwsPatch(const LwsScene &scene, const LwsValuesOf &valuesOf, LwsPatchResult &result, std::string &error) {
    Patch patch{scene, {}, {}, {}};
    result = {};
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const LwsItem &item = scene.items[i];
        const LwsItemValues now = valuesOf(i);
        std::string path = scene.pathOf(static_cast<int>(i));
        std::string why;

        // Pivot rotation, for any item: the record adds the rotation to the
        // pivot and zeroes the rotation at the current frame.
        LwsVector rotationRead;
        {
            double r[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c) {
                LwsPoseValue value = scene.poseValue(item, c + 3);
                r[c] = value.exact ? toDegrees(scene, value.value) : 0;
            }
            rotationRead = {r[0], r[1], r[2]};
        }
        bool pivotChanged = now.pivotRotation != item.pivotRotation || now.rotation != rotationRead;
        if (now.pivotRecorded || pivotChanged) {
            if (!poseIsExact(scene, item, false, true, &why)) {
                refused.push_back("the pivot rotation of " + std::string(typeWord(item.type)) + " '" + path +
                                  "' cannot be written: " + why);
            } else {
                if (item.pivotRotationLine >= 0)
                    patch.setVector(item.pivotRotationLine, item.pivotRotation, now.pivotRotation, true);
                else if (now.pivotRotation != item.pivotRotation)
                    patch.insertLine(item.pivotRotationAfter,
                                     "PivotRotation " + patch.vectorText(now.pivotRotation, true));
                const double after[3] = {now.rotation.x, now.rotation.y, now.rotation.z};
                const double before[3] = {rotationRead.x, rotationRead.y, rotationRead.z};
                for (int c = 0; c < 3; ++c)
                    if (after[c] != before[c])
                        patch.setField(scene.poseValue(item, c + 3).field, formatNumber(fromDegrees(scene, after[c])));
            }
        }
        if (item.type != lwsBone)
            continue;

        patch.setFlag(item, lwsBoneActive, "BoneActive", item.active, now.active, false);

        bool nameAdded = false;
        if (now.weightMapName != item.weightMapName) {
            if (holdsLineEnd(now.weightMapName)) {
                refused.push_back("the weight-map name of bone '" + path + "' holds a line end");
                continue;
            }
            if (item.keywordLines[lwsBoneWeightMapName] >= 0) {
                patch.setRest(item.keywordLines[lwsBoneWeightMapName], now.weightMapName);
            } else {
                patch.insertBoneLine(item, lwsBoneWeightMapName, "BoneWeightMapName " + now.weightMapName);
                nameAdded = true;
            }
        }
        // LightWave writes the two settings with a map name; a name we add
        // brings them along.
        patch.setFlag(item, lwsBoneWeightMapOnly, "BoneWeightMapOnly", item.weightMapOnly, now.weightMapOnly,
                      nameAdded);
        patch.setFlag(item, lwsBoneNormalization, "BoneNormalization", item.normalization, now.normalization,
                      nameAdded);

        bool restChanged = now.restPosition != item.restPosition || now.restDirection != item.restDirection;
        if (now.restRecorded || restChanged) {
            if (!poseIsExact(scene, item, true, true, &why)) {
                refused.push_back("the rest position of bone '" + path + "' cannot be written: " + why);
                continue;
            }
            if (item.keywordLines[lwsBoneRestPosition] >= 0)
                patch.setVector(item.keywordLines[lwsBoneRestPosition], item.restPosition, now.restPosition, false);
            else if (now.restPosition != item.restPosition)
                patch.insertBoneLine(item, lwsBoneRestPosition,
                                     "BoneRestPosition " + patch.vectorText(now.restPosition, false));
            if (item.keywordLines[lwsBoneRestDirection] >= 0)
                patch.setVector(item.keywordLines[lwsBoneRestDirection], item.restDirection, now.restDirection, true);
            else if (now.restDirection != item.restDirection)
                patch.insertBoneLine(item, lwsBoneRestDirection,
                                     "BoneRestDirection " + patch.vectorText(now.restDirection, true));
        }
    }
    if (!patch.lacking.empty()) {
        std::string names;
        int items = 0;
        std::size_t named = 0;
        for (std::string_view keyword : statementsSinceVersion3) {
            auto found = patch.lacking.find(keyword);
            if (found == patch.lacking.end())
                continue;
            ++named;
            names += (named == 1 ? "" : named == patch.lacking.size() ? " or " : ", ") + std::string(keyword);
            items = std::max(items, found->second);
        }
        error = "nothing written: LWSC " + std::to_string(scene.version) + " scenes (LightWave 5) have no " + names +
                " statement, and this change needs one on " + std::to_string(items) +
                (items == 1 ? " item" : " items") +
                "; resave the scene from LightWave 6 or later (LWSC 3 or newer) and run the command on that";
        result.versionLacks = true;
        return false;
    }
    if (!refused.empty()) {
        // A large rig can refuse every bone: name a few, count the rest.
        error = "nothing written: ";
        for (std::size_t k = 0; k < refused.size() && k < refusalsNamed; ++k)
            error += (k > 0 ? "; " : "") + refused[k];
        if (refused.size() > refusalsNamed)
            error += "; and " + std::to_string(refused.size() - refusalsNamed) + " more that cannot be written";
        result.refused = std::move(refused);
        return false;
    }
    // A line set to the text it had is no change: the edits keep the others,
    // moved, not copied.
    result.edits.replaced = std::move(patch.replaced);
    std::erase_if(result.edits.replaced, [&](const auto &entry) {
        return entry.second == scene.lines[static_cast<std::size_t>(entry.first)].text;
    });
    result.changedLines = static_cast<int>(result.edits.replaced.size());
    for (const auto &[line, added] : patch.inserted)
        result.addedLines += static_cast<int>(std::count(added.begin(), added.end(), '\n'));
    result.edits.inserted = std::move(patch.inserted);
    return true;
}

bool writePatchedScene(const LwsScene &scene, const LwsEdits &edits, const LwsSink &sink) {
    const std::string_view text = scene.lines.text;
    auto put = [&](std::string_view piece) { return piece.empty() || sink(piece); };
    // Where a line starts in the text, or the text's end past the last line.
    auto startOf = [&](std::size_t line) { return scene.lines.start(line); };
    std::size_t copied = 0;  // bytes of the text handed over or replaced so far
    auto changed = edits.replaced.begin();
    auto added = edits.inserted.begin();
    while (changed != edits.replaced.end() || added != edits.inserted.end()) {
        int next = changed == edits.replaced.end() ? added->first
                   : added == edits.inserted.end() ? changed->first
                                                   : std::min(changed->first, added->first);
        auto index = static_cast<std::size_t>(next);
        const LwsLine line = scene.lines[index];
        const std::size_t start = startOf(index), textEnd = start + line.text.size();
        if (changed != edits.replaced.end() && changed->first == next) {
            if (!put(text.substr(copied, start - copied)) || !put((changed++)->second))
                return false;
        } else if (!put(text.substr(copied, textEnd - copied))) {
            return false;
        }
        // The line's own end goes out with the next run, unless lines are
        // added after it.
        copied = textEnd;
        if (added == edits.inserted.end() || added->first != next)
            continue;
        const std::string &lines = (added++)->second;
        std::string_view end = line.end.empty() ? std::string_view(scene.dominantEnd) : line.end;
        if (!put(end))
            return false;
        bool stopped = false;
        forEachAddedLine(lines, [&](std::string_view addedLine, bool last) {
            stopped = stopped || !put(addedLine) || !put(last && line.end.empty() ? std::string_view() : end);
        });
        if (stopped)
            return false;
        copied = startOf(index + 1);
    }
    return put(text.substr(copied));
}

bool patchLwsScene(const LwsScene &scene, const std::vector<LwsItemValues> &values, std::string &out,
                   std::string &error, LwsPatchResult *result) {
    LwsPatchResult own;
    LwsPatchResult &patch = result != nullptr ? *result : own;
    if (!planLwsPatch(scene, values, patch, error))
        return false;
    std::size_t size = 0;
    writePatchedScene(scene, patch.edits, [&](std::string_view piece) {
        size += piece.size();
        return true;
    });
    out.clear();
    out.reserve(size);
    writePatchedScene(scene, patch.edits, [&](std::string_view piece) {
        out += piece;
        return true;
    });
    return true;
}
