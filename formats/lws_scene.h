// LwsScene: a LightWave scene file (.lws) as the tools read and write it.
// Keeps every line of the file as it was, line end included, and notes where
// each item's statements stand, so that writing a changed scene touches only
// the values that changed and copies every other byte.
//
// Reads LWSC versions 1, 2, 3, 4, 5 and 8: objects (LoadObjectLayer,
// LoadObject, AddNullObject), lights, cameras (the implicit camera of version
// 1 included), bones with their owning objects, the object whose bones an
// object uses (UseBonesFrom), parents (resolved once the whole file is read),
// the bone settings the commands touch, pivot rotations
// and the motion channels that give the pose at the scene's current frame.
// Blocks and plug-in bodies are read past as a whole; unknown keywords are
// read past too. A line that is no statement at all (no keyword, no numbers,
// no comment: garbage) is skipped and counted.
//
// The file's text is held once, as read; a line is where it starts in that
// text, two bytes a line (LwsLines), and the lines and words the reader looks
// at are views into it. A large rig costs about 1.7 times its file in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/scene_values.h"

// One line of the file: views into the scene's text, valid while the scene is.
struct LwsLine {
    std::string_view text;  // without its line end
    std::string_view end;   // "\n", "\r\n", or "" for a last line without one
};

// The file's lines: its whole text and where each line starts. A line ends
// with its "\n" (a "\r" before it makes the end "\r\n"); the last line may
// have no end. The text is at most maxText bytes, so a start fits 32 bits and
// a line number an int.
//
// Where the lines start is kept in two bytes a line: lines come in runs of 64,
// each run with the start of its first line, and each line with how far it
// starts after that. A run longer than 64 KB (a plug-in's long line) keeps its
// 64 starts whole instead. A large rig's lines are short: the index costs a
// sixth of the text where whole starts would cost a third.
struct LwsLines {
    static constexpr std::size_t maxText = 0x7fffffff;
    static constexpr std::size_t runLines = 64;
    static constexpr std::uint32_t narrow = 0xffffffffu;  // a run whose starts fit its offsets
    struct Run {
        std::uint32_t first = 0;       // where the run's first line starts
        std::uint32_t whole = narrow;  // else: where its starts begin in wholeStarts
    };
    std::string text;
    std::vector<Run> runs;
    std::vector<std::uint16_t> offsets;      // line -> its start after its run's first (narrow runs)
    std::vector<std::uint32_t> wholeStarts;  // the starts of the runs too long for offsets

    std::size_t size() const { return offsets.size(); }
    bool empty() const { return offsets.empty(); }
    // Where line index starts in the text; the text's size past the last line.
    std::size_t start(std::size_t index) const {
        if (index >= offsets.size())
            return text.size();
        const Run &run = runs[index / runLines];
        return run.whole == narrow ? std::size_t{run.first} + offsets[index]
                                   : wholeStarts[run.whole + index % runLines];
    }
    // Room for count lines, and the next line starting at begin (in order).
    void reserve(std::size_t count);
    void add(std::uint32_t begin) {
        std::size_t index = offsets.size();
        if (index % runLines == 0)
            runs.push_back({begin, narrow});
        std::uint32_t after = begin - runs.back().first;
        if (after > 0xffffu && runs.back().whole == narrow)
            widen(index);
        if (runs.back().whole != narrow) {
            wholeStarts.push_back(begin);
            after = 0;
        }
        offsets.push_back(static_cast<std::uint16_t>(after));
    }
    void widen(std::size_t index);
    // Let go of the text and the index: the lines are gone.
    void release();
    LwsLine operator[](std::size_t index) const {
        const char *all = text.data();
        std::size_t begin = start(index);
        std::size_t next = start(index + 1);
        std::size_t end = next;
        if (end > begin && all[end - 1] == '\n') {
            --end;
            if (end > begin && all[end - 1] == '\r')
                --end;
        }
        return {{all + begin, end - begin}, {all + end, next - end}};
    }
};

// One value of a line: the field-th word (counted from 0, the keyword included).
struct LwsField {
    int line = -1;  // index into LwsScene::lines; -1 for none
    int field = -1;
};

struct LwsKey {
    double value = 0;  // in the file's units
    double time = 0;   // seconds (versions >= 2) or a frame number (version 1)
    LwsField valueField;
};

// One motion channel of an item: 0-2 position, 3-5 heading, pitch, bank.
// Its keys are keyCount keys of LwsScene::keys from firstKey on.
struct LwsChannel {
    int line = -1;  // where the channel's data starts; -1 when the item has no such channel
    int firstKey = 0;
    int keyCount = 0;
    int unreadKeyLine = -1;  // the first Key line whose value or time is no number; -1 for none

    bool present() const { return line >= 0; }
};

enum LwsBoneKeyword : int {
    lwsAddBone,
    lwsBoneName,
    lwsShowBone,
    lwsItemLock,
    lwsSchematicPosition,
    lwsBoneActive,
    lwsBoneRestPosition,
    lwsBoneRestDirection,
    lwsBoneRestLength,
    lwsBoneWeightMapName,
    lwsBoneWeightMapOnly,
    lwsBoneNormalization,
    lwsBoneKeywordCount,
};

// A large rig holds one of these an item: its flags sit beside its numbers,
// not each in a word of its own.
struct LwsItem {
    int type = lwsObject;      // lwsObject, lwsLight, lwsCamera, lwsBone
    std::uint32_t number = 0;  // the scene's item number: 1xxxxxxx object ... 4xxxxxxx bone
    std::string name;
    bool numberFromFile = false;  // written on the declaration line (versions >= 4)
    int declarationLine = -1;
    int lastLine = -1;  // last line of the item's section

    // Hierarchy, as written and as resolved.
    int parentLine = -1;             // the ParentItem / ParentObject line
    std::uint32_t parentNumber = 0;  // item number the ParentItem line names
    bool parentByOrdinal = false;    // ParentObject n of versions 1-2: n counts objects from 1 (assumed)
    int parent = -1;                 // index into LwsScene::items; -1 for top level
    int object = -1;                 // bones: index of the owning object

    // Objects: UseBonesFrom, the object whose bones deform this one. Real rigs
    // keep the skeleton on one object (a null or a bone layer) and the weight
    // maps on the meshes that borrow its bones.
    int bonesFromLine = -1;  // the UseBonesFrom line; -1 for none
    int bonesFrom = -1;      // index into LwsScene::items; -1: its own bones (also when the line names no object)

    // Bone settings (bones only).
    int keywordLines[lwsBoneKeywordCount];  // line of each bone keyword, -1 when absent
    bool active = true;                     // a missing BoneActive reads as active
    bool weightMapOnly = false;             // a missing line reads as off
    bool normalization = false;             // a missing line reads as off
    std::string weightMapName;
    LwsVector restPosition;   // metres
    LwsVector restDirection;  // heading, pitch, bank in degrees

    // Any item.
    int pivotPositionLine = -1;
    int pivotRotationLine = -1;
    LwsVector pivotRotation;  // degrees
    int motionLine = -1;      // the ObjectMotion / BoneMotion / ... line
    int motionEndLine = -1;   // last line of the motion: its last channel block, or the old layout's behaviour line
    // A PivotRotation the item lacks goes after this line: the motion's end,
    // or the last of the statements LightWave writes between the motion and
    // PivotRotation (locks, controllers and limits, PivotPosition, ...).
    int pivotRotationAfter = -1;
    LwsChannel channels[6];

    LwsItem() {
        for (int &line : keywordLines)
            line = -1;
    }
};

// The value of one channel at the scene's current frame, where the file gives
// it exactly: the channel has a key at that frame, or only one key.
struct LwsPoseValue {
    bool exact = false;
    double value = 0;  // file units
    LwsField field;    // the key that holds it
    std::string why;   // when not exact: why not
};

struct LwsScene {
    LwsLines lines;
    int version = 0;
    double currentFrame = 0;  // CurrentFrame, else FirstFrame, else 0 (assumed)
    double framesPerSecond = 30;
    int currentObject = -1;                           // CurrentObject: ordinal among the objects; -1 when absent
    std::vector<LwsItem> items;                       // in file order
    std::vector<std::string> notes;                   // things read by assumption (a missing BoneActive, ...)
    int skippedLines = 0;                             // lines outside blocks and plug-ins that are no statement
    int firstSkippedLine = -1;                        // the first of them
    std::string dominantEnd = "\n";                   // the line end most lines use
    std::unordered_map<std::uint32_t, int> byNumber;  // item number -> index into items
    std::vector<LwsKey> keys;                         // the channels' keys, each channel's together

    // Angles in channels are degrees in versions 1-2 (assumed) and radians from 3 on.
    bool channelAnglesInDegrees() const { return version <= 2; }
    int count(int type) const;
    int indexOfNumber(std::uint32_t number) const;  // -1 when no item has it
    // "Object/Bone" for bones, the name otherwise.
    std::string pathOf(int index) const;
    LwsPoseValue poseValue(const LwsItem &item, int channel) const;
    const LwsKey *keysOf(const LwsChannel &channel) const { return keys.data() + channel.firstKey; }
};

// Reads a scene from the file's text, which the scene keeps (pass it with
// std::move to spare the copy). On failure returns false with a message that
// says what is wrong and where ("line 12: ...").
bool readLwsScene(std::string text, LwsScene &scene, std::string &error);
bool loadLwsFile(const std::string &path, LwsScene &scene, std::string &error);

// True when the item's channels give its position (and/or rotation) exactly
// at the current frame; otherwise why, when given, says which channel does
// not.
bool poseIsExact(const LwsScene &scene, const LwsItem &item, bool position, bool rotation, std::string *why);

// The values one item of the scene should have once written: what the
// commands left it with. A value equal to the one read leaves its line alone;
// a record writes the item's rest or pivot even when nothing changed, so that
// a pose the file cannot give exactly is refused rather than guessed.
struct LwsItemValues {
    bool active = true;
    bool weightMapOnly = false;
    bool normalization = false;
    std::string weightMapName;
    LwsVector restPosition;   // metres
    LwsVector restDirection;  // heading, pitch, bank in degrees
    LwsVector pivotRotation;  // degrees
    LwsVector rotation;       // at the current frame, degrees: written into the rotation channels' keys
    bool restRecorded = false;
    bool pivotRecorded = false;
};

// The lines a write changes: the new file and a diff of the scene are made
// from them and the scene's own text. The lines added after one line are one
// text, each line ended by '\n' (no line the writer adds holds a line end),
// so that a rig that gains lines on every bone holds one block a bone, not a
// list of strings.
struct LwsEdits {
    std::map<int, std::string> replaced;  // line -> its new text, where it differs
    std::map<int, std::string> inserted;  // line -> the lines added after it, each ended by '\n'
};

// visit(line, last) for each line of a block of added lines, in order.
template <typename Visit>
void forEachAddedLine(std::string_view block, Visit visit) {
    for (std::size_t at = 0; at < block.size();) {
        std::size_t end = std::min(block.find('\n', at), block.size());
        visit(block.substr(at, end - at), end + 1 >= block.size());
        at = end + 1;
    }
}

// What a write did, or why it wrote nothing.
struct LwsPatchResult {
    int changedLines = 0;              // lines rewritten
    int addedLines = 0;                // lines added
    std::vector<std::string> refused;  // every value that cannot be written exactly
    LwsEdits edits;                    // the lines changed and added
    bool versionLacks = false;         // the change needs a statement the scene's version has not
};

// What writing values[i] into scene.items[i], for every item, changes: bone
// active, weight-map name, weight-map-only, normalization, rest position and
// direction, pivot rotation and the rotation channels a pivot record zeroed.
// result gets the counts and the edits, which hold only the lines that change
// or are added, never the rest of the file. Missing bone lines are added where
// LightWave writes them. False, with a message naming the bone, when a changed
// value cannot be written exactly: the message names the first few and counts
// the rest, and result.refused gets every one. A change that needs a statement
// the scene's version does not have (a weight-map setting or a pivot rotation
// in an LWSC 1 or 2 scene) is refused as a whole, and result.versionLacks says
// so.
bool planLwsPatch(const LwsScene &scene, const std::vector<LwsItemValues> &values, LwsPatchResult &result,
                  std::string &error);
// The same with each item's values asked for as its turn comes, so that a
// large scene's values are never held all at once.
using LwsValuesOf = std::function<LwsItemValues(std::size_t item)>;
bool planLwsPatch(const LwsScene &scene, const LwsValuesOf &valuesOf, LwsPatchResult &result, std::string &error);

// Takes the new file's bytes a piece at a time, in order; a piece is valid
// only during the call. Returns false to stop the writing.
using LwsSink = std::function<bool(std::string_view piece)>;

// Hands the scene's text with the edits to sink: the runs of lines between
// changes as views of the file's own text, the changed and added lines
// between them, added lines with the file's line end (a last line without a
// line end gets one before them, and the last added line goes without). Every
// other byte is the file's. False when sink stopped it.
bool writePatchedScene(const LwsScene &scene, const LwsEdits &edits, const LwsSink &sink);

// planLwsPatch and writePatchedScene in one, the whole text in out (left as
// it was when nothing can be written); result, when given, gets the counts
// and the edits.
bool patchLwsScene(const LwsScene &scene, const std::vector<LwsItemValues> &values, std::string &out,
                   std::string &error, LwsPatchResult *result = nullptr);

// How many values a refusal's message names before it counts the rest.
constexpr std::size_t refusalsNamed = 3;
