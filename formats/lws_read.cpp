// LwsScene: reading a LightWave scene file, statement by statement, into the
// scene model (items, bone settings, motion keys), keeping every line. The
// keywords it knows are one table (lws_keywords.cpp); the lines are split in
// lws_lines.cpp and the references resolved in lws_resolve.cpp.
//
// Index: object names; the reader (Reader: declarations, values, motion keys,
// each statement in turn); reading a scene (readLwsScene from text, loadLwsFile
// from disk).
#include "formats/lws_scene.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "formats/file_names.h"
#include "formats/item_numbers.h"
#include "formats/lws_reader.h"
#include "formats/lws_words.h"

using namespace lws;

namespace {

// ---- object names ----

// Object names come from the file name: no folders, no disk, no extension.
std::string objectNameFromPath(std::string_view path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == '/' || path[i] == '\\' || path[i] == ':')
            start = i + 1;
    std::string_view base = path.substr(start);
    std::size_t dot = base.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        base = base.substr(0, dot);
    return std::string(base.empty() ? path : base);
}

// ---- the reader ----

struct Reader {
    LwsScene &scene;
    std::string &error;
    int current = -1;  // item whose statements these are
    int lastObject = -1;
    int motionItem = -1;      // item whose motion channels follow
    int pendingChannel = -1;  // "Channel n" waits for its "{ Envelope"
    // The statements after the current item's motion are still the ones
    // LightWave writes before PivotRotation.
    bool beforePivot = true;
    std::vector<int> bonesSoFar;     // object index -> bones declared under it
    int declared[4] = {0, 0, 0, 0};  // items declared so far, by type
    bool currentFrameSeen = false;
    // The words of the line being read, and of the part of it a statement
    // looks into; both keep their room from line to line. No statement looks
    // past the fourth word of its line, nor a key past the third.
    static constexpr std::size_t statementWords = 4, keyWords = 3;
    std::vector<Word> words;
    std::vector<Word> innerWords;

    Reader(LwsScene &target, std::string &message) : scene(target), error(message) {}

    bool fail(int line, const std::string &text) {
        error = "line " + std::to_string(line + 1) + ": " + text;
        return false;
    }
    std::string_view textOf(int line) const { return scene.lines[static_cast<std::size_t>(line)].text; }
    std::size_t readSoFar(int line) const { return scene.lines.start(static_cast<std::size_t>(line)); }
    LwsItem &item() { return scene.items[static_cast<std::size_t>(current)]; }

    int &bonesOf(int object) {
        if (static_cast<std::size_t>(object) >= bonesSoFar.size())
            bonesSoFar.resize(static_cast<std::size_t>(object) + 1, 0);
        return bonesSoFar[static_cast<std::size_t>(object)];
    }

    bool declare(int line, int type, std::string name, bool numbered, std::uint32_t number) {
        LwsItem item;
        item.type = type;
        item.name = std::move(name);
        item.declarationLine = line;
        item.pivotRotationAfter = line;
        item.numberFromFile = numbered;
        int index = static_cast<int>(scene.items.size());
        if (type == lwsBone) {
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
                auto boneOrdinal = static_cast<std::uint32_t>(bonesOf(lastObject));
                if (boneOrdinal > 0xfffu)
                    return fail(line, "this is bone 4,097 of object '" + owner.name +
                                          "': an item number has room for 4,096 bones per object (three hex digits), "
                                          "so ParentItem lines could not name it; move some of the object's bones to "
                                          "another object");
                number = boneItemNumber(boneOrdinal, owner.number);
            }
            ++bonesOf(item.object);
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
        makeRoom(scene.items, readSoFar(line), scene.lines.text.size());
        scene.items.push_back(std::move(item));
        scene.byNumber[number] = index;
        current = index;
        motionItem = -1;
        pendingChannel = -1;
        beforePivot = true;
        if (type == lwsObject)
            lastObject = index;
        return true;
    }

    // "[<id>] rest": an ID first from version 4 on, when the first word is
    // one. Eight hex digits of another type's number are an error, not a name.
    bool splitNumber(int line, std::string_view rest, int type, bool &numbered, std::uint32_t &number,
                     std::string_view &after) {
        numbered = false;
        after = rest;
        if (scene.version < 4)
            return true;
        wordsOf(rest, innerWords, 1);
        if (innerWords.empty() || innerWords[0].begin != 0)
            return true;
        std::uint32_t value;
        std::string_view word = wordAt(rest, innerWords[0]);
        if (!parseItemNumber(word, value))
            return true;
        if (!isItemNumberOf(value, type)) {
            if (word.size() == 8)
                return fail(line, "item number " + std::string(word) + " is not the number of a " + typeWord(type));
            return true;
        }
        numbered = true;
        number = value;
        after = restAfter(rest, innerWords[0].end);
        return true;
    }

    bool readVector(int line, std::string_view keyword, LwsVector &value) {
        std::string_view text = textOf(line);
        wordsAfterKeyword(text);
        double v[3];
        if (words.size() < 4)
            return fail(line, std::string(keyword) + " needs three numbers");
        for (int k = 0; k < 3; ++k)
            if (!parseDouble(wordAt(text, words[static_cast<std::size_t>(k) + 1]), v[k]))
                return fail(line, std::string(keyword) + " needs three numbers, found '" +
                                      wordText(text, words[static_cast<std::size_t>(k) + 1]) + "'");
        value = {v[0], v[1], v[2]};
        return true;
    }

    bool readFlag(int line, std::string_view keyword, bool &value) {
        std::string_view text = textOf(line);
        wordsAfterKeyword(text);
        std::string_view word = words.size() > 1 ? wordAt(text, words[1]) : std::string_view();
        if (word != "0" && word != "1")
            return fail(line, std::string(keyword) + " needs 0 or 1, found '" + std::string(word) + "'");
        value = word == "1";
        return true;
    }

    // Versions 1-2: "ObjectMotion (unnamed)" and then lines of numbers.
    // Version 1 writes key by key (all channel values, then the frame and
    // spline line); version 2 channel by channel (key count, then one line per
    // key: value, time in seconds, span type and parameters).
    // A count in old motion data, as written: a number beyond an int counts
    // nothing (converting it would be undefined).
    static int countOf(double value) {
        return value > -2147483649.0 && value < 2147483648.0 ? static_cast<int>(value) : 0;
    }

    // Appends keys to the scene's keys as the whole of one channel's.
    void setKeys(LwsChannel &channel, const std::vector<LwsKey> &keys) {
        channel.firstKey = static_cast<int>(scene.keys.size());
        channel.keyCount = static_cast<int>(keys.size());
        scene.keys.insert(scene.keys.end(), keys.begin(), keys.end());
    }

    bool readOldMotion(int &line, LwsItem &target) {
        int last = static_cast<int>(scene.lines.size()) - 1;
        int start = line;
        // The next line when it is numbers only, least to most of them (a
        // count: one); false where the data stops: a statement comes first,
        // a line is laid out otherwise, or the file ends (ended).
        bool ended = false;
        auto next = [&](std::vector<double> &numbers, std::size_t least, std::size_t most) {
            if (line >= last) {
                ended = true;
                return false;
            }
            if (!isNumericLine(trimmedStart(textOf(line + 1))))
                return false;
            ++line;
            numbers.clear();
            std::string_view text = textOf(line);
            wordsOf(text, innerWords);
            for (const Word &word : innerWords) {
                double value;
                if (!parseDouble(wordAt(text, word), value))
                    return false;
                numbers.push_back(value);
            }
            return numbers.size() >= least && numbers.size() <= most;
        };
        constexpr std::size_t any = static_cast<std::size_t>(-1);
        // Data laid out otherwise is read past as data; data the file ends
        // inside fails the read.
        auto stop = [&]() { return !ended || fail(start, "the motion data that starts here ends with the file"); };
        std::vector<double> numbers;
        if (!next(numbers, 1, 1))
            return stop();
        auto channelCount = countOf(numbers[0]);
        if (scene.version <= 1) {
            // Key by key: each channel's keys are gathered and kept, as far
            // as they were read, however the data ends.
            std::vector<LwsKey> channelKeys[6];
            auto keep = [&](bool result) {
                for (int c = 0; c < 6; ++c)
                    if (!channelKeys[c].empty()) {
                        LwsChannel &channel = target.channels[c];
                        channel.line = start;
                        setKeys(channel, channelKeys[c]);
                    }
                return result;
            };
            if (!next(numbers, 1, 1))
                return stop();
            auto keyCount = countOf(numbers[0]);
            std::vector<double> keyValues;
            for (int k = 0; k < keyCount; ++k) {
                if (!next(keyValues, 0, any))
                    return keep(stop());
                int valueLine = line;
                if (!next(numbers, 1, any))
                    return keep(stop());
                for (int c = 0; c < 6 && c < channelCount && c < static_cast<int>(keyValues.size()); ++c)
                    channelKeys[c].push_back({keyValues[static_cast<std::size_t>(c)], numbers[0], {valueLine, c}});
            }
            keep(true);
        } else {
            std::vector<LwsKey> keys;
            for (int c = 0; c < channelCount; ++c) {
                if (!next(numbers, 1, 1))
                    return stop();
                auto keyCount = countOf(numbers[0]);
                int countLine = line;
                keys.clear();
                for (int k = 0; k < keyCount; ++k) {
                    if (!next(numbers, 2, any))
                        return stop();
                    keys.push_back({numbers[0], numbers[1], {line, 0}});
                }
                if (c < 6) {
                    LwsChannel &channel = target.channels[c];
                    channel.line = countLine;
                    setKeys(channel, keys);
                }
            }
        }
        target.motionEndLine = line;
        target.pivotRotationAfter = line;
        return true;
    }

    // Where a PivotRotation the item lacks would go: after its motion (the
    // channel count, every channel block, the old layout's behaviour line)
    // and after the statements LightWave writes before it, up to the first
    // statement it writes after it. The channel blocks move the place in run().
    void notePivotPlace(int line, Statement kind) {
        LwsItem &target = item();
        if (!beforePivot)
            return;
        bool inMotion = target.motionLine >= 0 && motionItem == current;
        if (kind == stBeforePivot || kind == stPivotPosition) {
            target.pivotRotationAfter = line;
        } else if (inMotion && (kind == stNumChannels ||
                                (scene.version <= 2 && (kind == stEndBehavior || kind == stPrePostBehavior)))) {
            target.motionEndLine = line;
            target.pivotRotationAfter = line;
        } else if (target.motionLine >= 0 && kind != stBoneMotion && kind != stObjectMotion && kind != stLightMotion &&
                   kind != stCameraMotion) {
            beforePivot = false;
        }
    }

    // The words of a statement's line after its keyword, for the statements
    // that read them: most read none, or only the rest of the line.
    void wordsAfterKeyword(std::string_view text) { wordsOf(text, words, statementWords); }

    // A line that is not blank, data or a block: its keyword is words[0].
    bool statement(int &line) {
        std::string_view text = textOf(line);
        std::string_view keyword = wordAt(text, words[0]);
        std::string_view rest = restAfter(text, words[0].end);
        const Keyword entry = keywordOf(keyword);
        const Statement kind = entry.kind;

        if (kind == stChannel) {
            wordsAfterKeyword(text);
            long channel;
            pendingChannel = words.size() > 1 && parseInteger(wordAt(text, words[1]), channel) && motionItem >= 0 &&
                                     motionItem == current
                                 ? static_cast<int>(channel)
                                 : -1;
            return true;
        }
        pendingChannel = -1;
        if (current >= 0)
            notePivotPlace(line, kind);
        if (kind == stOther)
            return true;  // a keyword this reader does not read

        // Declarations.
        bool numbered;
        std::uint32_t number = 0;
        std::string_view after;
        if (kind == stLoadObjectLayer) {
            wordsAfterKeyword(text);
            std::string_view layerRest = words.size() > 1 ? restAfter(text, words[1].end) : std::string_view();
            return splitNumber(line, layerRest, lwsObject, numbered, number, after) &&
                   declare(line, lwsObject, objectNameFromPath(after), numbered, number);
        }
        if (kind == stLoadObject) {
            return splitNumber(line, rest, lwsObject, numbered, number, after) &&
                   declare(line, lwsObject, objectNameFromPath(after), numbered, number);
        }
        if (kind == stAddNullObject) {
            return splitNumber(line, rest, lwsObject, numbered, number, after) &&
                   declare(line, lwsObject, after.empty() ? "Null" : std::string(after), numbered, number);
        }
        if (kind == stAddLight) {
            return splitNumber(line, rest, lwsLight, numbered, number, after) &&
                   declare(line, lwsLight, "Light", numbered, number);
        }
        if (kind == stAddCamera) {
            return splitNumber(line, rest, lwsCamera, numbered, number, after) &&
                   declare(line, lwsCamera, "Camera", numbered, number);
        }
        if (kind == stAddBone) {
            return splitNumber(line, rest, lwsBone, numbered, number, after) &&
                   declare(line, lwsBone, "Bone", numbered, number);
        }
        // Version 1 has one camera and no AddCamera: its section starts at
        // the first camera statement.
        if (scene.version <= 1 && (kind == stShowCamera || kind == stCameraMotion) && declared[lwsCamera] == 0 &&
            !declare(line, lwsCamera, "Camera", false, 0))
            return false;

        // Scene settings.
        if (kind == stFramesPerSecond || kind == stCurrentFrame || kind == stFirstFrame) {
            wordsAfterKeyword(text);
            double value;
            if (words.size() > 1 && parseDouble(wordAt(text, words[1]), value)) {
                if (kind == stFramesPerSecond && value > 0)
                    scene.framesPerSecond = value;
                else if (kind == stCurrentFrame)
                    currentFrameSeen = true, scene.currentFrame = value;
                else if (kind == stFirstFrame && !currentFrameSeen)
                    scene.currentFrame = value;
            }
            return true;
        }
        if (kind == stCurrentObject) {
            wordsAfterKeyword(text);
            long value;
            if (words.size() > 1 && parseInteger(wordAt(text, words[1]), value) && value >= 0)
                scene.currentObject = static_cast<int>(value);
            return true;
        }
        if (current < 0)
            return true;

        LwsItem &target = item();
        if (kind == stBoneSetting) {
            if (target.type != lwsBone)
                return true;  // ItemLock and SchematicPosition: any item's, kept for bones only
            target.keywordLines[entry.boneSlot] = line;
            switch (entry.boneSlot) {
            case lwsBoneName: target.name = rest; return true;
            case lwsBoneActive: return readFlag(line, keyword, target.active);
            case lwsBoneRestPosition: return readVector(line, keyword, target.restPosition);
            case lwsBoneRestDirection: return readVector(line, keyword, target.restDirection);
            case lwsBoneWeightMapName: target.weightMapName = rest; return true;
            case lwsBoneWeightMapOnly: return readFlag(line, keyword, target.weightMapOnly);
            case lwsBoneNormalization: return readFlag(line, keyword, target.normalization);
            default: return true;
            }
        }
        if ((kind == stLightName && target.type == lwsLight) || (kind == stCameraName && target.type == lwsCamera)) {
            target.name = rest;
            return true;
        }
        if (kind == stParentItem) {
            wordsAfterKeyword(text);
            std::string_view word = words.size() > 1 ? wordAt(text, words[1]) : std::string_view();
            if (!parseItemNumber(word, target.parentNumber))
                return fail(line, "ParentItem needs an item number, found '" + std::string(word) + "'");
            target.parentLine = line;
            target.parentByOrdinal = false;
            return true;
        }
        if (kind == stParentObject && scene.version <= 2) {
            wordsAfterKeyword(text);
            long ordinal;
            std::string_view word = words.size() > 1 ? wordAt(text, words[1]) : std::string_view();
            if (!parseInteger(word, ordinal) || ordinal < 0 || ordinal > 0x0fffffff)
                return fail(line, "ParentObject needs an object number, found '" + std::string(word) + "'");
            if (ordinal > 0) {
                target.parentLine = line;
                target.parentByOrdinal = true;
                target.parentNumber = itemNumber(lwsObject, static_cast<std::uint32_t>(ordinal - 1));
            }
            return true;
        }
        if (kind == stUseBonesFrom) {
            // Object-level; after the object's bones it still is the object's.
            int object = target.type == lwsBone ? target.object : current;
            if (object >= 0 && scene.items[static_cast<std::size_t>(object)].type == lwsObject)
                scene.items[static_cast<std::size_t>(object)].bonesFromLine = line;
            return true;
        }
        if (kind == stPivotPosition) {
            target.pivotPositionLine = line;
            return true;
        }
        if (kind == stPivotRotation) {
            target.pivotRotationLine = line;
            return readVector(line, keyword, target.pivotRotation);
        }
        if (kind == stObjectMotion || kind == stBoneMotion || kind == stLightMotion || kind == stCameraMotion) {
            target.motionLine = line;
            target.motionEndLine = line;
            target.pivotRotationAfter = line;
            beforePivot = true;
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
        int channelBlockItem = -1;  // the item whose channel block is open, any channel
        bool envelopeCounted = false;
        for (int line = 2; line < count; ++line) {
            std::string_view text = textOf(line);
            std::string_view trimmed = trimmedStart(text);
            bool opens = trimmed == "{" || trimmed.starts_with("{ ");
            bool closes = trimmed == "}";
            if (pluginLine >= 0) {
                // A plug-in's body is its own: nothing in it is a statement of ours.
                if (opens)
                    ++pluginDepth;
                else if (closes && pluginDepth > 0)
                    --pluginDepth;
                else if (pluginDepth == 0 && (trimmed == "EndPlugin" || trimmed.starts_with("EndPlugin "))) {
                    if (--pluginNesting == 0)
                        pluginLine = -1;
                } else if (pluginDepth == 0 && trimmed.starts_with("Plugin "))
                    ++pluginNesting;
                continue;
            }
            if (depth > 0) {
                if (opens) {
                    ++depth;
                } else if (closes) {
                    if (--depth == 0 && channelBlockItem >= 0) {
                        // Every channel block, the scale channels 6-8 included, is motion.
                        LwsItem &moved = scene.items[static_cast<std::size_t>(channelBlockItem)];
                        moved.motionEndLine = line;
                        if (beforePivot && channelBlockItem == current)
                            moved.pivotRotationAfter = line;
                        channelBlockItem = -1;
                        envelopeItem = -1;
                    }
                } else if (envelopeItem >= 0 && depth == 1 && !trimmed.empty()) {
                    // The key count, then "Key value time ..." lines; a line
                    // has words exactly when its trimmed text is not empty.
                    if (!envelopeCounted && isNumericLine(trimmed)) {
                        envelopeCounted = true;
                    } else if (trimmed.starts_with("Key") && (trimmed.size() == 3 || isBlank(trimmed[3]))) {
                        wordsOf(text, words, keyWords);
                        LwsKey key;
                        key.valueField = {line, 1};
                        LwsChannel &channel =
                            scene.items[static_cast<std::size_t>(envelopeItem)].channels[envelopeChannel];
                        if (words.size() >= 3 && parseDouble(wordAt(text, words[1]), key.value) &&
                            parseDouble(wordAt(text, words[2]), key.time)) {
                            makeRoom(scene.keys, readSoFar(line), scene.lines.text.size());
                            scene.keys.push_back(key);
                            ++channel.keyCount;
                        } else if (channel.unreadKeyLine < 0) {
                            channel.unreadKeyLine = line;  // its value is unknown: the pose is not given exactly
                        }
                    }
                }
                continue;
            }
            if (trimmed.empty())
                continue;
            if (opens) {
                depth = 1;
                blockLine = line;
                if (pendingChannel >= 0) {
                    wordsOf(text, words);
                    bool envelope = words.size() >= 2 && wordAt(text, words[1]) == "Envelope";
                    if (envelope)
                        channelBlockItem = current;  // its closing line ends the motion so far
                    if (envelope && pendingChannel < 6) {
                        envelopeItem = current;
                        envelopeChannel = pendingChannel;
                        envelopeCounted = false;
                        LwsChannel &channel = item().channels[envelopeChannel];
                        channel = LwsChannel{};
                        channel.line = line;
                        channel.firstKey = static_cast<int>(scene.keys.size());
                    }
                }
                pendingChannel = -1;
                continue;
            }
            if (closes)
                return fail(line, "'}' closes a block that was never opened");
            if (trimmed.starts_with("Plugin ") || trimmed == "Plugin") {
                if (current >= 0 && item().motionLine >= 0)
                    beforePivot = false;  // plug-ins come after the item's own statements
                pluginLine = line;
                pluginDepth = 0;
                pluginNesting = 1;
                pendingChannel = -1;
                continue;
            }
            if (isNumericLine(trimmed))
                continue;  // data of a statement we do not read
            std::size_t keyword = statementKeyword(trimmed);
            if (keyword == 0) {
                if (scene.skippedLines++ == 0)
                    scene.firstSkippedLine = line;
                continue;
            }
            auto begin = static_cast<std::size_t>(trimmed.data() - text.data());
            words.clear();
            words.push_back({begin, begin + keyword});
            if (!statement(line))
                return false;
        }
        if (pluginLine >= 0)
            return fail(pluginLine, "the file ends inside this plug-in's data (no EndPlugin): truncated scene");
        if (depth > 0)
            return fail(blockLine, "the file ends inside this block (no closing '}'): truncated scene");
        return resolveScene(scene, error);
    }
};

}  // namespace

// ---- reading a scene ----

namespace {

// The line without its trailing blanks.
std::string_view trimmedEnd(std::string_view text) {
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool readLwsScene(std::string text, LwsScene &scene, std::string &error) {
    scene = LwsScene{};
    if (text.size() > LwsLines::maxText) {
        error = "the scene is " + std::to_string(text.size() >> 20) + " MB, larger than the 2048 MB this reader holds";
        return false;
    }
    scene.lines.text = std::move(text);
    splitLines(scene);

    std::string_view first = scene.lines.empty() ? std::string_view() : scene.lines[0].text;
    if (first.starts_with("\xef\xbb\xbf"))
        first.remove_prefix(3);
    // Lines that end in CR alone (old Mac files) run together into one: say
    // so, rather than that the scene does not start as one.
    if (first.starts_with("LWSC\r") && first.size() > 5) {
        error = "not a LightWave scene as it stands: its lines end in CR alone, and LightWave's end in LF or CR LF";
        return false;
    }
    if (trimmedEnd(first) != "LWSC") {
        error = "not a LightWave scene: the first line is not \"LWSC\"";
        return false;
    }
    std::string_view second = trimmedEnd(scene.lines.size() > 1 ? scene.lines[1].text : std::string_view());
    long version;
    if (!parseInteger(trimmedStart(second), version)) {
        error = "not a LightWave scene: line 2 should hold the format version, found '" + std::string(second) + "'";
        return false;
    }
    if (version != 1 && version != 2 && version != 3 && version != 4 && version != 5 && version != 8) {
        error = "unsupported scene version " + std::to_string(version) +
                ": this reader knows LWSC versions 1, 2, 3, 4, 5 and 8";
        return false;
    }
    scene.version = static_cast<int>(version);
    Reader reader(scene, error);
    if (!reader.run())
        return false;
    trimRoom(scene.items);
    trimRoom(scene.keys);
    return true;
}

// The file is read once into the text the scene keeps: no stream of a copy.
bool loadLwsFile(const std::string &path, LwsScene &scene, std::string &error) {
    std::ifstream file(pathOfUtf8(path), std::ios::binary);
    if (!file) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string content;
    std::error_code sizeError;
    std::uintmax_t size = std::filesystem::file_size(pathOfUtf8(path), sizeError);
    if (!sizeError && size <= LwsLines::maxText)
        content.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
        content.append(chunk, static_cast<std::size_t>(file.gcount()));
    if (file.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    if (!readLwsScene(std::move(content), scene, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
