// LwsScene: reading a LightWave scene file, statement by statement, into the
// scene model (items, bone settings, motion keys), keeping every line.
#include "sim/lws_scene.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "sim/lws_words.h"
#include "sim/sim_text.h"

using namespace lws;

namespace {

// Object names come from the file name: no folders, no disk, no extension.
std::string objectNameFromPath(const std::string &path) {
    // start ends one past the last '/', '\\' or ':', so "C:\\obj\\Cow.lwo" gives the base
    // "Cow.lwo" and then the name "Cow".
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == '/' || path[i] == '\\' || path[i] == ':')
            start = i + 1;
    std::string base = path.substr(start);
    std::size_t dot = base.rfind('.');
    // dot > 0 keeps a name that starts with a dot, such as ".hidden", whole rather than empty.
    // When the base is empty, as for a path ending in a separator, the whole path becomes the
    // name.
    if (dot != std::string::npos && dot > 0)
        base = base.substr(0, dot);
    return base.empty() ? path : base;
}

// Pairs each bone statement keyword with the keywordLines slot that records its line; statement()
// scans this table in order for bone items only.
struct BoneKeywordName {
    const char *keyword;
    LwsBoneKeyword index;
};
constexpr BoneKeywordName boneKeywords[] = {
    {"BoneName", lwsBoneName},
    {"ShowBone", lwsShowBone},
    {"ItemLock", lwsItemLock},
    {"SchematicPosition", lwsSchematicPosition},
    {"BoneActive", lwsBoneActive},
    {"BoneRestPosition", lwsBoneRestPosition},
    {"BoneRestDirection", lwsBoneRestDirection},
    {"BoneRestLength", lwsBoneRestLength},
    {"BoneWeightMapName", lwsBoneWeightMapName},
    {"BoneWeightMapOnly", lwsBoneWeightMapOnly},
    {"BoneNormalization", lwsBoneNormalization},
};

// ---- the reader ----

struct Reader {
    LwsScene &scene;
    std::string &error;
    int current = -1;               // item whose statements these are
    // Index of the most recently declared object; an AddBone without a number belongs to it.
    int lastObject = -1;
    int motionItem = -1;            // item whose motion channels follow
    int pendingChannel = -1;        // "Channel n" waits for its "{ Envelope"
    std::map<int, int> bonesSoFar;  // object index -> bones declared under it
    int declared[4] = {0, 0, 0, 0};  // items declared so far, by type
    // Set once a CurrentFrame line is read, so a FirstFrame line after it no longer changes the
    // current frame.
    bool currentFrameSeen = false;

    Reader(LwsScene &target, std::string &message) : scene(target), error(message) {}

    bool fail(int line, const std::string &text) {
        error = "line " + std::to_string(line + 1) + ": " + text;
        return false;
    }
    const std::string &textOf(int line) const { return scene.lines[static_cast<std::size_t>(line)].text; }
    LwsItem &item() { return scene.items[static_cast<std::size_t>(current)]; }

    // Appends a new item and makes it the target of the statements that follow. An unnumbered
    // non-bone takes the number for its type's running count; an unnumbered bone combines its
    // ordinal under the last object with that object's number. Fails when the number does not
    // belong to the type or is already taken.
    bool declare(int line, int type, const std::string &name, bool numbered, std::uint32_t number) {
        LwsItem item;
        item.type = type;
        item.name = name;
        item.declarationLine = line;
        item.numberFromFile = numbered;
        int index = static_cast<int>(scene.items.size());
        if (type == itemBone) {
            item.keywordLines[lwsAddBone] = line;
            if (numbered) {
                // The low 16 bits of a bone's number name its object.
                std::uint32_t objectNumber = objectNumberOfBone(number);
                int owner = scene.indexOfNumber(objectNumber);
                if (owner < 0)
                    return fail(line, "bone " + itemNumberText(number) + " names object " +
                                          itemNumberText(objectNumber) + ", which is not in the scene");
                item.object = owner;
            } else {
                if (lastObject < 0)
                    return fail(line, "AddBone comes before any object; a bone needs an object to belong to");
                item.object = lastObject;
                const LwsItem &owner = scene.items[static_cast<std::size_t>(lastObject)];
                // bonesSoFar counts per owner, so the second bone under an object gets ordinal 1
                // whatever bones other objects have.
                auto boneOrdinal = static_cast<std::uint32_t>(bonesSoFar[lastObject]);
                number = boneItemNumber(boneOrdinal, owner.number);
            }
            // Numbered bones are counted too, so unnumbered bones after them continue their
            // owner's count.
            ++bonesSoFar[item.object];
        } else if (!numbered) {
            number = itemNumber(type, static_cast<std::uint32_t>(declared[type]));
        }
        if (!isItemNumberOf(number, type))
            return fail(line, "item number " + itemNumberText(number) + " is not the number of a " + typeWord(type));
        int other = scene.indexOfNumber(number);
        if (other >= 0)
            return fail(line, "item number " + itemNumberText(number) + " is already used by '" + scene.pathOf(other) +
                                  "' on line " +
                                  std::to_string(scene.items[static_cast<std::size_t>(other)].declarationLine + 1));
        item.number = number;
        ++declared[type];
        scene.items.push_back(std::move(item));
        scene.byNumber[number] = index;
        current = index;
        // A new item ends the previous item's motion and any pending Channel, so an envelope after
        // it cannot be filed under the old item.
        motionItem = -1;
        pendingChannel = -1;
        if (type == itemObject)
            lastObject = index;
        return true;
    }

    // "[<id>] rest": an ID first from version 4 on, when the first word is
    // one. Eight hex digits of another type's number are an error, not a name.
    bool splitNumber(int line, const std::string &rest, int type, bool &numbered, std::uint32_t &number,
                     std::string &after) {
        // numbered stays false and after keeps the whole text whenever no ID is taken: before
        // version 4, when the text is empty or starts with a blank, or when the first word does
        // not parse as an item number.
        numbered = false;
        after = rest;
        if (scene.version < 4)
            return true;
        std::vector<Word> words = wordsOf(rest);
        if (words.empty() || words[0].begin != 0)
            return true;
        std::uint32_t value;
        std::string word = wordText(rest, words[0]);
        if (!parseItemNumber(word, value))
            return true;
        // A parsable number of another type stays part of the name, unless it is exactly eight
        // characters long, in which case it is an error.
        if (!isItemNumberOf(value, type)) {
            if (word.size() == 8)
                return fail(line, "item number " + word + " is not the number of a " + typeWord(type));
            return true;
        }
        numbered = true;
        number = value;
        after = restAfter(rest, words[0].end);
        return true;
    }

    bool readVector(int line, const std::string &keyword, const std::vector<Word> &words, SimVector &value) {
        const std::string &text = textOf(line);
        double v[3];
        // words[0] is the keyword, so three numbers need at least four words; any words after the
        // third number are ignored.
        if (words.size() < 4)
            return fail(line, keyword + " needs three numbers");
        for (int k = 0; k < 3; ++k)
            if (!parseDouble(wordText(text, words[static_cast<std::size_t>(k) + 1]), v[k]))
                return fail(line, keyword + " needs three numbers, found '" +
                                      wordText(text, words[static_cast<std::size_t>(k) + 1]) + "'");
        value = {v[0], v[1], v[2]};
        return true;
    }

    bool readFlag(int line, const std::string &keyword, const std::vector<Word> &words, bool &value) {
        const std::string &text = textOf(line);
        std::string word = words.size() > 1 ? wordText(text, words[1]) : "";
        // Only the exact words 0 and 1 pass. A missing word is reported as found ''.
        if (word != "0" && word != "1")
            return fail(line, keyword + " needs 0 or 1, found '" + word + "'");
        value = word == "1";
        return true;
    }

    // Versions 1-2: "ObjectMotion (unnamed)" and then lines of numbers.
    // Version 1 writes key by key (all channel values, then the frame and
    // spline line); version 2 channel by channel (key count, then one line per
    // key: value, time in seconds, span type and parameters).
    bool readOldMotion(int &line, LwsItem &target) {
        // line is advanced past each numeric line this consumes. A line that breaks the expected
        // layout ends the reading with success, and run's loop then skips the remaining numeric
        // lines as data.
        int last = static_cast<int>(scene.lines.size()) - 1;
        int start = line;
        // Consumes line+1 only when it is numeric; first is set to that line's column 0.
        auto nextNumbers = [&](std::vector<double> &numbers, LwsField &first) -> int {
            // 1: read; 0: a statement came first; -1: end of file
            if (line >= last)
                return -1;
            std::string trimmed = trimmedStart(textOf(line + 1));
            if (!isNumericLine(trimmed))
                return 0;
            ++line;
            numbers.clear();
            const std::string &text = textOf(line);
            for (const Word &word : wordsOf(text)) {
                double value;
                if (!parseDouble(wordText(text, word), value))
                    return 0;
                numbers.push_back(value);
            }
            first = {line, 0};
            return 1;
        };
        auto truncated = [&]() { return fail(start, "the motion data that starts here ends with the file"); };
        std::vector<double> numbers;
        LwsField field;
        int got = nextNumbers(numbers, field);
        if (got < 0)
            return truncated();
        if (got == 0 || numbers.size() != 1)
            return true;  // not the layout we know: read past it as data
        // The first number is the channel count. At most six channels are kept on the item.
        auto channelCount = static_cast<int>(numbers[0]);
        if (scene.version <= 1) {
            got = nextNumbers(numbers, field);
            if (got < 0)
                return truncated();
            if (got == 0 || numbers.size() != 1)
                return true;
            // Version 1 layout: a key count, then for each key one line of channel values and one
            // line whose first number is the key's time. With 9 channels and 2 keys, 4 lines
            // follow, and each key adds up to six values, each with valueField (valueLine, c).
            auto keyCount = static_cast<int>(numbers[0]);
            std::vector<std::vector<double>> values;
            std::vector<int> valueLines;
            for (int k = 0; k < keyCount; ++k) {
                std::vector<double> keyValues;
                got = nextNumbers(keyValues, field);
                if (got < 0)
                    return truncated();
                if (got == 0)
                    return true;
                int valueLine = line;
                got = nextNumbers(numbers, field);
                if (got < 0)
                    return truncated();
                if (got == 0 || numbers.empty())
                    return true;
                for (int c = 0; c < 6 && c < channelCount && c < static_cast<int>(keyValues.size()); ++c) {
                    LwsChannel &channel = target.channels[c];
                    channel.present = true;
                    // All version 1 channels point at the motion statement's line, because their
                    // keys are interleaved rather than grouped per channel.
                    channel.line = start;
                    channel.keys.push_back({keyValues[static_cast<std::size_t>(c)], numbers[0], {valueLine, c}});
                }
            }
        } else {
            // Version 2: each channel has its own count line, followed by that many key lines with
            // value first and time second. Channels past the sixth are read so that line advances
            // past them, but they are dropped.
            for (int c = 0; c < channelCount; ++c) {
                got = nextNumbers(numbers, field);
                if (got < 0)
                    return truncated();
                if (got == 0 || numbers.size() != 1)
                    return true;
                auto keyCount = static_cast<int>(numbers[0]);
                int countLine = line;
                std::vector<LwsKey> keys;
                for (int k = 0; k < keyCount; ++k) {
                    got = nextNumbers(numbers, field);
                    if (got < 0)
                        return truncated();
                    if (got == 0 || numbers.size() < 2)
                        return true;
                    keys.push_back({numbers[0], numbers[1], {line, 0}});
                }
                if (c < 6) {
                    LwsChannel &channel = target.channels[c];
                    channel.present = true;
                    channel.line = countLine;
                    channel.keys = std::move(keys);
                }
            }
        }
        // Reached only when the whole block parsed; the early returns above leave motionEndLine at
        // the motion statement's line, where statement() set it.
        target.motionEndLine = line;
        return true;
    }

    // Handles one top-level line that is not a brace or plug-in line and not numeric. line is
    // taken by reference because reading old-style motion consumes the lines that follow it.
    bool statement(int &line) {
        const std::string &text = textOf(line);
        std::vector<Word> words = wordsOf(text);
        std::string keyword = wordText(text, words[0]);
        std::string rest = restAfter(text, words[0].end);

        // Channel arms pendingChannel only when it follows a motion statement of the current item;
        // run then turns the next "{ Envelope" block into that channel's keys. Every other
        // statement clears pendingChannel below.
        if (keyword == "Channel") {
            long channel;
            pendingChannel = words.size() > 1 && parseInteger(wordText(text, words[1]), channel) && motionItem >= 0 &&
                                     motionItem == current
                                 ? static_cast<int>(channel)
                                 : -1;
            return true;
        }
        pendingChannel = -1;

        // Declarations.
        bool numbered;
        std::uint32_t number = 0;
        std::string after;
        if (keyword == "LoadObjectLayer") {
            // The first word after the keyword is skipped; the optional ID and the path follow it.
            std::string layerRest = words.size() > 1 ? restAfter(text, words[1].end) : "";
            return splitNumber(line, layerRest, itemObject, numbered, number, after) &&
                   declare(line, itemObject, objectNameFromPath(after), numbered, number);
        }
        if (keyword == "LoadObject") {
            return splitNumber(line, rest, itemObject, numbered, number, after) &&
                   declare(line, itemObject, objectNameFromPath(after), numbered, number);
        }
        if (keyword == "AddNullObject") {
            // An AddNullObject with nothing after its ID is named Null.
            return splitNumber(line, rest, itemObject, numbered, number, after) &&
                   declare(line, itemObject, after.empty() ? "Null" : after, numbered, number);
        }
        if (keyword == "AddLight") {
            return splitNumber(line, rest, itemLight, numbered, number, after) &&
                   declare(line, itemLight, "Light", numbered, number);
        }
        if (keyword == "AddCamera") {
            return splitNumber(line, rest, itemCamera, numbered, number, after) &&
                   declare(line, itemCamera, "Camera", numbered, number);
        }
        if (keyword == "AddBone") {
            return splitNumber(line, rest, itemBone, numbered, number, after) &&
                   declare(line, itemBone, "Bone", numbered, number);
        }
        // Version 1 has one camera and no AddCamera: its section starts at
        // the first camera statement.
        if (scene.version <= 1 && (keyword == "ShowCamera" || keyword == "CameraMotion") &&
            declared[itemCamera] == 0 && !declare(line, itemCamera, "Camera", false, 0))
            return false;

        // Scene settings.
        if (keyword == "FramesPerSecond" || keyword == "CurrentFrame" || keyword == "FirstFrame") {
            double value;
            if (words.size() > 1 && parseDouble(wordText(text, words[1]), value)) {
                if (keyword == "FramesPerSecond" && value > 0)
                    scene.framesPerSecond = value;
                else if (keyword == "CurrentFrame")
                    currentFrameSeen = true, scene.currentFrame = value;
                else if (keyword == "FirstFrame" && !currentFrameSeen)
                    scene.currentFrame = value;
            }
            return true;
        }
        if (keyword == "CurrentObject") {
            long value;
            // A negative or unparsable value leaves currentObject unchanged; resolve sets it to -1
            // when it is past the number of objects.
            if (words.size() > 1 && parseInteger(wordText(text, words[1]), value) && value >= 0)
                scene.currentObject = static_cast<int>(value);
            return true;
        }
        // Statements before the first declared item have no item to attach to and are skipped.
        if (current < 0)
            return true;

        LwsItem &target = item();
        // A bone keyword's line is recorded even when its value is not read, as for ShowBone or
        // ItemLock.
        if (target.type == itemBone)
            for (const BoneKeywordName &entry : boneKeywords) {
                if (keyword != entry.keyword)
                    continue;
                target.keywordLines[entry.index] = line;
                switch (entry.index) {
                case lwsBoneName:
                    // BoneName and BoneWeightMapName take the rest of the line as it stands,
                    // spaces included.
                    target.name = rest;
                    return true;
                case lwsBoneActive: return readFlag(line, keyword, words, target.active);
                case lwsBoneRestPosition: return readVector(line, keyword, words, target.restPosition);
                case lwsBoneRestDirection: return readVector(line, keyword, words, target.restDirection);
                case lwsBoneWeightMapName:
                    target.weightMapName = rest;
                    return true;
                case lwsBoneWeightMapOnly: return readFlag(line, keyword, words, target.weightMapOnly);
                case lwsBoneNormalization: return readFlag(line, keyword, words, target.normalization);
                default: return true;
                }
            }
        if ((keyword == "LightName" && target.type == itemLight) ||
            (keyword == "CameraName" && target.type == itemCamera)) {
            target.name = rest;
            return true;
        }
        // ParentItem names the parent by item number; resolve turns it into an index once every
        // item has been declared, which allows forward references.
        if (keyword == "ParentItem") {
            std::string word = words.size() > 1 ? wordText(text, words[1]) : "";
            if (!parseItemNumber(word, target.parentNumber))
                return fail(line, "ParentItem needs an item number, found '" + word + "'");
            target.parentLine = line;
            target.parentByOrdinal = false;
            return true;
        }
        // ParentObject, in versions 1-2, counts objects from 1, and 0 means no parent: ordinal 3
        // becomes the number of the object with running count 2.
        if (keyword == "ParentObject" && scene.version <= 2) {
            long ordinal;
            std::string word = words.size() > 1 ? wordText(text, words[1]) : "";
            if (!parseInteger(word, ordinal) || ordinal < 0 || ordinal > 0x0fffffff)
                return fail(line, "ParentObject needs an object number, found '" + word + "'");
            if (ordinal > 0) {
                target.parentLine = line;
                target.parentByOrdinal = true;
                target.parentNumber = itemNumber(itemObject, static_cast<std::uint32_t>(ordinal - 1));
            }
            return true;
        }
        // Only the line of PivotPosition is kept; its values are not read.
        if (keyword == "PivotPosition") {
            target.pivotPositionLine = line;
            return true;
        }
        if (keyword == "PivotRotation") {
            target.pivotRotationLine = line;
            return readVector(line, keyword, words, target.pivotRotation);
        }
        // A motion statement discards channels read earlier for this item. From version 3 on, its
        // keys come later, from Channel and envelope blocks that run reads.
        if (keyword == "ObjectMotion" || keyword == "BoneMotion" || keyword == "LightMotion" ||
            keyword == "CameraMotion") {
            target.motionLine = line;
            target.motionEndLine = line;
            for (LwsChannel &channel : target.channels)
                channel = LwsChannel{};
            motionItem = current;
            if (scene.version <= 2)
                return readOldMotion(line, target);
            return true;
        }
        return true;
    }

    bool run() {
        int count = static_cast<int>(scene.lines.size());
        int depth = 0, blockLine = -1;
        int pluginLine = -1, pluginDepth = 0, pluginNesting = 0;
        int envelopeItem = -1, envelopeChannel = -1;
        bool envelopeCounted = false;
        for (int line = 2; line < count; ++line) {
            const std::string &text = textOf(line);
            std::string trimmed = trimmedStart(text);
            // A line opens a block when it is "{" alone or starts with "{ ", and closes one only
            // when it is "}" alone after leading blanks.
            bool opens = trimmed == "{" || trimmed.compare(0, 2, "{ ") == 0;
            bool closes = trimmed == "}";
            // Plugin and EndPlugin lines are counted only at brace depth 0, so a nested Plugin
            // needs its own EndPlugin before the outer region ends.
            if (pluginLine >= 0) {
                // A plug-in's body is its own: nothing in it is a statement of ours.
                if (opens)
                    ++pluginDepth;
                else if (closes && pluginDepth > 0)
                    --pluginDepth;
                else if (pluginDepth == 0 && (trimmed == "EndPlugin" || trimmed.compare(0, 10, "EndPlugin ") == 0)) {
                    if (--pluginNesting == 0)
                        pluginLine = -1;
                } else if (pluginDepth == 0 && trimmed.compare(0, 7, "Plugin ") == 0)
                    ++pluginNesting;
                continue;
            }
            if (depth > 0) {
                if (opens) {
                    ++depth;
                } else if (closes) {
                    // Closing the envelope's outermost block sets the item's motionEndLine to the
                    // '}' line.
                    if (--depth == 0 && envelopeItem >= 0) {
                        scene.items[static_cast<std::size_t>(envelopeItem)].motionEndLine = line;
                        envelopeItem = -1;
                    }
                } else if (envelopeItem >= 0 && depth == 1) {
                    std::vector<Word> words = wordsOf(text);
                    if (!words.empty() && !envelopeCounted && isNumericLine(trimmed)) {
                        envelopeCounted = true;
                    } else if (!words.empty() && wordText(text, words[0]) == "Key" && words.size() >= 3) {
                        LwsKey key;
                        key.valueField = {line, 1};
                        if (parseDouble(wordText(text, words[1]), key.value) &&
                            parseDouble(wordText(text, words[2]), key.time)) {
                            LwsItem &target = scene.items[static_cast<std::size_t>(envelopeItem)];
                            target.channels[envelopeChannel].keys.push_back(key);
                        }
                    }
                }
                continue;
            }
            if (trimmed.empty())
                continue;
            // Any top-level block consumes pendingChannel. Only an "{ Envelope" right after
            // Channel 0-5 becomes a channel, replacing what that channel held before.
            if (opens) {
                depth = 1;
                blockLine = line;
                std::vector<Word> words = wordsOf(text);
                if (pendingChannel >= 0 && pendingChannel < 6 && words.size() >= 2 &&
                    wordText(text, words[1]) == "Envelope") {
                    envelopeItem = current;
                    envelopeChannel = pendingChannel;
                    envelopeCounted = false;
                    LwsChannel &channel = item().channels[envelopeChannel];
                    channel = LwsChannel{};
                    channel.present = true;
                    channel.line = line;
                    item().motionEndLine = line;
                }
                pendingChannel = -1;
                continue;
            }
            // A '}' at depth 0 has no block to close, so it fails the read.
            if (closes)
                return fail(line, "'}' closes a block that was never opened");
            // A Plugin line starts a region that the branch above reads until its matching
            // EndPlugin.
            if (trimmed.compare(0, 7, "Plugin ") == 0 || trimmed == "Plugin") {
                pluginLine = line;
                pluginDepth = 0;
                pluginNesting = 1;
                pendingChannel = -1;
                continue;
            }
            if (isNumericLine(trimmed))
                continue;  // data of a statement we do not read
            if (!statement(line))
                return false;
        }
        // Reaching the end of the file inside a plug-in or a block fails, pointing at the line
        // that opened it.
        if (pluginLine >= 0)
            return fail(pluginLine, "the file ends inside this plug-in's data (no EndPlugin): truncated scene");
        if (depth > 0)
            return fail(blockLine, "the file ends inside this block (no closing '}'): truncated scene");
        return resolve();
    }

    // Parents given by number become indices; a bone without a parent line hangs under its object.
    // Then a walk up from each item detects loops.
    bool resolve() {
        for (LwsItem &target : scene.items) {
            if (target.parentLine < 0) {
                target.parent = target.type == itemBone ? target.object : -1;
                continue;
            }
            int parent = scene.indexOfNumber(target.parentNumber);
            std::string what = std::string(target.parentByOrdinal ? "ParentObject" : "ParentItem");
            if (parent < 0)
                return fail(target.parentLine, what + " of " + typeWord(target.type) + " '" + target.name +
                                                   "' names " + itemNumberText(target.parentNumber) +
                                                   ", which is not in the scene");
            target.parent = parent;
        }
        // A loop of parents would have no top: LightWave cannot write one, and
        // a walk down the hierarchy would never reach the items in it.
        int count = static_cast<int>(scene.items.size());
        // A's parent is B and B's parent is A: from A, the path holds A then B, the walk comes
        // back to A with state 1, and the loop is reported at A. Paths that reach the top are
        // marked 2, so each item is walked only once.
        std::vector<char> state(scene.items.size(), 0);  // 0 unseen, 1 on the current path, 2 reaches the top
        for (int start = 0; start < count; ++start) {
            std::vector<int> path;
            int at = start;
            while (at >= 0 && state[static_cast<std::size_t>(at)] == 0) {
                state[static_cast<std::size_t>(at)] = 1;
                path.push_back(at);
                at = scene.items[static_cast<std::size_t>(at)].parent;
            }
            if (at >= 0 && state[static_cast<std::size_t>(at)] == 1) {
                const LwsItem &looped = scene.items[static_cast<std::size_t>(at)];
                return fail(looped.parentLine >= 0 ? looped.parentLine : looped.declarationLine,
                            "the parents of " + std::string(typeWord(looped.type)) + " '" + looped.name +
                                "' form a loop");
            }
            for (int index : path)
                state[static_cast<std::size_t>(index)] = 2;
        }
        // A bone without BoneActive only gets a note; its active value is whatever the item
        // already held.
        for (LwsItem &target : scene.items)
            if (target.type == itemBone && target.keywordLines[lwsBoneActive] < 0)
                scene.notes.push_back("bone '" + scene.pathOf(static_cast<int>(&target - scene.items.data())) +
                                      "' has no BoneActive line: read as active");
        // A CurrentObject past the number of objects becomes -1 instead of failing the read.
        if (scene.currentObject >= scene.count(itemObject))
            scene.currentObject = -1;
        return true;
    }
};

}  // namespace

// Splits the text at each '\n' and keeps each line's ending, so the text can be written back as
// read; a last line without '\n' gets an empty ending. The more frequent ending becomes
// dominantEnd, with ties going to "\n".
bool readLwsScene(const std::string &text, LwsScene &scene, std::string &error) {
    scene = LwsScene{};
    scene.lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    int crlf = 0, lf = 0;
    while (start < text.size()) {
        std::size_t newline = text.find('\n', start);
        LwsLine line;
        if (newline == std::string::npos) {
            line.text = text.substr(start);
            start = text.size();
        } else {
            line.text = text.substr(start, newline - start);
            line.end = "\n";
            start = newline + 1;
        }
        // A '\r' counts as part of the ending only when a '\n' follows it.
        if (!line.end.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r\n";
            ++crlf;
        } else if (!line.end.empty()) {
            ++lf;
        }
        scene.lines.push_back(std::move(line));
    }
    scene.dominantEnd = crlf > lf ? "\r\n" : "\n";

    std::string first = scene.lines.empty() ? "" : scene.lines[0].text;
    if (first.size() >= 3 && first.compare(0, 3, "\xef\xbb\xbf") == 0)
        first = first.substr(3);
    while (!first.empty() && isBlank(first.back()))
        first.pop_back();
    // Trailing blanks are trimmed from both header lines before they are compared.
    if (first != "LWSC") {
        error = "not a LightWave scene: the first line is not \"LWSC\"";
        return false;
    }
    std::string second = scene.lines.size() > 1 ? scene.lines[1].text : "";
    while (!second.empty() && isBlank(second.back()))
        second.pop_back();
    long version;
    if (!parseInteger(trimmedStart(second), version)) {
        error = "not a LightWave scene: line 2 should hold the format version, found '" + second + "'";
        return false;
    }
    // Only these six version numbers are accepted.
    if (version != 1 && version != 2 && version != 3 && version != 4 && version != 5 && version != 8) {
        error = "unsupported scene version " + std::to_string(version) +
                ": this reader knows LWSC versions 1, 2, 3, 4, 5 and 8";
        return false;
    }
    scene.version = static_cast<int>(version);
    Reader reader(scene, error);
    return reader.run();
}

bool loadLwsFile(const std::string &path, LwsScene &scene, std::string &error) {
    // Binary mode keeps '\r' in the text, so readLwsScene can tell which line ending the file
    // uses.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    // Parse errors are prefixed with the path, so the message reads as "path: line n: text".
    if (!readLwsScene(content.str(), scene, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
