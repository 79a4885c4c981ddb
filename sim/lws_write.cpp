// patchLwsScene: the simulator's bone state written back into a scene file's
// own lines, touching only the values that changed.
#include "sim/lws_scene.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "sim/lws_words.h"
#include "sim/sim_text.h"

using namespace lws;

namespace {

// LightWave 5's scenes (versions 1 and 2) have no weight-map settings and no
// pivot rotation; whether Layout keeps a statement its old-scene reader does
// not know is not known, so such a line is never added to them.
constexpr std::string_view statementsSinceVersion3[] = {"BoneWeightMapName", "BoneWeightMapOnly", "BoneNormalization",
                                                        "PivotRotation"};

struct Patch {
    const LwsScene &scene;
    std::map<int, std::string> replaced;               // line -> new text
    std::map<int, std::vector<std::string>> inserted;  // line -> lines to add after it
    std::map<std::string_view, int> lacking;           // statement the version lacks -> items that need it

    // Adds a line after anchor, unless the scene's version has no such statement.
    void insertLine(int anchor, std::string text) {
        std::string_view keyword = std::string_view(text).substr(0, text.find(' '));
        if (scene.version <= 2)
            for (std::string_view missing : statementsSinceVersion3)
                if (keyword == missing) {
                    ++lacking[missing];
                    return;
                }
        inserted[anchor].push_back(std::move(text));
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
    void setVector(int line, const SimVector &was, const SimVector &now, bool angle) {
        const double before[3] = {was.x, was.y, was.z}, after[3] = {now.x, now.y, now.z};
        for (int k = 0; k < 3; ++k)
            if (!sameAsWritten(before[k], after[k]))
                setField({line, k + 1}, numberText(after[k], angle));
    }
    std::string vectorText(const SimVector &value, bool angle) const {
        return numberText(value.x, angle) + " " + numberText(value.y, angle) + " " + numberText(value.z, angle);
    }

    // Where line starts in the text, or the text's end past the last line.
    std::size_t startOf(std::size_t line) const {
        return line < scene.lines.size() ? scene.lines.starts[line] : scene.lines.text.size();
    }

    // The lines added after a line: a last line without a line end gets one
    // before them, and the last added line goes without.
    template <typename Append>
    void addedLines(const LwsLine &line, const std::vector<std::string> &added, Append append) const {
        std::string_view end = line.end.empty() ? std::string_view(scene.dominantEnd) : line.end;
        append(end);
        for (std::size_t k = 0; k < added.size(); ++k) {
            append(added[k]);
            bool last = k + 1 == added.size();
            append(last && line.end.empty() ? std::string_view() : end);
        }
    }

    // The text with the changes: the runs of lines between changes are
    // copied from the file's text as they stand.
    std::string assemble() const {
        std::size_t size = scene.lines.text.size();
        for (const auto &[line, text] : replaced)
            size = size + text.size() - scene.lines[static_cast<std::size_t>(line)].text.size();
        for (const auto &[line, added] : inserted)
            addedLines(scene.lines[static_cast<std::size_t>(line)], added,
                       [&](std::string_view part) { size += part.size(); });
        for (const auto &[line, added] : inserted)
            size -= scene.lines[static_cast<std::size_t>(line)].end.size();
        std::string out;
        out.reserve(size);
        const std::string_view text = scene.lines.text;
        std::size_t copied = 0;  // bytes of the text copied or replaced so far
        auto changed = replaced.begin();
        auto added = inserted.begin();
        while (changed != replaced.end() || added != inserted.end()) {
            int next = changed == replaced.end() ? added->first
                       : added == inserted.end() ? changed->first
                                                 : std::min(changed->first, added->first);
            auto index = static_cast<std::size_t>(next);
            out.append(text.substr(copied, startOf(index) - copied));
            LwsLine line = scene.lines[index];
            if (changed != replaced.end() && changed->first == next)
                out += (changed++)->second;
            else
                out += line.text;
            if (added != inserted.end() && added->first == next)
                addedLines(line, (added++)->second, [&](std::string_view part) { out += part; });
            else
                out += line.end;
            copied = startOf(index + 1);
        }
        out.append(text.substr(copied));
        return out;
    }
};

bool holdsLineEnd(const std::string &text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

bool patchLwsScene(const LwsScene &scene, const SimHost &host, const std::vector<ItemId> &ids, std::string &out,
                   std::string &error, int *changedLines, int *addedLines, std::vector<std::string> *refusedAll,
                   LwsEdits *edits, bool *versionLacks) {
    Patch patch{scene, {}, {}, {}};
    if (versionLacks != nullptr)
        *versionLacks = false;
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const LwsItem &item = scene.items[i];
        const SimItem &now = host.item(ids[i]);
        std::string path = scene.pathOf(static_cast<int>(i));
        std::string why;

        // Pivot rotation, for any item: the record adds the rotation to the
        // pivot and zeroes the rotation at the current frame.
        SimVector rotationRead;
        {
            double r[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c) {
                LwsPoseValue value = scene.poseValue(item, c + 3);
                r[c] = value.exact ? toDegrees(scene, value.value) : 0;
            }
            rotationRead = {r[0], r[1], r[2]};
        }
        bool pivotChanged = now.pivotRotation != item.pivotRotation || now.rotation != rotationRead;
        if (now.pivotRecords > 0 || pivotChanged) {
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
        if (item.type != itemBone)
            continue;

        bool active = (now.flags & boneFlagActive) != 0;
        if (active != item.active) {
            if (item.keywordLines[lwsBoneActive] >= 0)
                patch.setField({item.keywordLines[lwsBoneActive], 1}, active ? "1" : "0");
            else
                patch.insertBoneLine(item, lwsBoneActive, std::string("BoneActive ") + (active ? "1" : "0"));
        }

        bool only = (now.flags & boneFlagWeightMapOnly) != 0;
        bool normalization = (now.flags & boneFlagNormalization) != 0;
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
        if (only != item.weightMapOnly || (nameAdded && item.keywordLines[lwsBoneWeightMapOnly] < 0)) {
            if (item.keywordLines[lwsBoneWeightMapOnly] >= 0)
                patch.setField({item.keywordLines[lwsBoneWeightMapOnly], 1}, only ? "1" : "0");
            else
                patch.insertBoneLine(item, lwsBoneWeightMapOnly,
                                     std::string("BoneWeightMapOnly ") + (only ? "1" : "0"));
        }
        if (normalization != item.normalization || (nameAdded && item.keywordLines[lwsBoneNormalization] < 0)) {
            if (item.keywordLines[lwsBoneNormalization] >= 0)
                patch.setField({item.keywordLines[lwsBoneNormalization], 1}, normalization ? "1" : "0");
            else
                patch.insertBoneLine(item, lwsBoneNormalization,
                                     std::string("BoneNormalization ") + (normalization ? "1" : "0"));
        }

        bool restChanged = now.restPosition != item.restPosition || now.restRotation != item.restDirection;
        if (now.restRecords > 0 || restChanged) {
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
                patch.setVector(item.keywordLines[lwsBoneRestDirection], item.restDirection, now.restRotation, true);
            else if (now.restRotation != item.restDirection)
                patch.insertBoneLine(item, lwsBoneRestDirection,
                                     "BoneRestDirection " + patch.vectorText(now.restRotation, true));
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
        if (versionLacks != nullptr)
            *versionLacks = true;
        return false;
    }
    if (!refused.empty()) {
        // A large rig can refuse every bone: name a few, count the rest.
        error = "nothing written: ";
        for (std::size_t k = 0; k < refused.size() && k < refusalsNamed; ++k)
            error += (k > 0 ? "; " : "") + refused[k];
        if (refused.size() > refusalsNamed)
            error += "; and " + std::to_string(refused.size() - refusalsNamed) + " more that cannot be written";
        if (refusedAll != nullptr)
            *refusedAll = std::move(refused);
        return false;
    }
    out = patch.assemble();
    if (changedLines != nullptr) {
        *changedLines = 0;
        for (const auto &[line, text] : patch.replaced)
            *changedLines += text != scene.lines[static_cast<std::size_t>(line)].text ? 1 : 0;
    }
    if (addedLines != nullptr) {
        *addedLines = 0;
        for (const auto &[line, added] : patch.inserted)
            *addedLines += static_cast<int>(added.size());
    }
    if (edits != nullptr) {
        edits->replaced.clear();
        for (const auto &[line, text] : patch.replaced)
            if (text != scene.lines[static_cast<std::size_t>(line)].text)
                edits->replaced.emplace(line, text);
        edits->inserted = patch.inserted;
    }
    return true;
}
