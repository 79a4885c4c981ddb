// patchLwsScene: the values the commands left each item with written back
// into a scene file's own lines, touching only the values that changed.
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

    // Where line starts in the text, or the text's end past the last line.
    std::size_t startOf(std::size_t line) const { return scene.lines.start(line); }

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

bool patchLwsScene(const LwsScene &scene, const std::vector<LwsItemValues> &values, std::string &out,
                   std::string &error, LwsPatchResult *result) {
    Patch patch{scene, {}, {}, {}};
    if (result != nullptr)
        *result = {};
    if (values.size() != scene.items.size()) {
        error = "nothing written: values for " + std::to_string(values.size()) + " items, and the scene has " +
                std::to_string(scene.items.size());
        return false;
    }
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const LwsItem &item = scene.items[i];
        const LwsItemValues &now = values[i];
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
        if (result != nullptr)
            result->versionLacks = true;
        return false;
    }
    if (!refused.empty()) {
        // A large rig can refuse every bone: name a few, count the rest.
        error = "nothing written: ";
        for (std::size_t k = 0; k < refused.size() && k < refusalsNamed; ++k)
            error += (k > 0 ? "; " : "") + refused[k];
        if (refused.size() > refusalsNamed)
            error += "; and " + std::to_string(refused.size() - refusalsNamed) + " more that cannot be written";
        if (result != nullptr)
            result->refused = std::move(refused);
        return false;
    }
    out = patch.assemble();
    if (result != nullptr) {
        for (auto &[line, text] : patch.replaced)
            if (text != scene.lines[static_cast<std::size_t>(line)].text) {
                ++result->changedLines;
                result->edits.replaced.emplace(line, std::move(text));
            }
        for (const auto &[line, added] : patch.inserted)
            result->addedLines += static_cast<int>(added.size());
        result->edits.inserted = std::move(patch.inserted);
    }
    return true;
}
