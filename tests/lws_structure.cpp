// The structure check of a LightWave scene file: the header, the file's line
// ends, blocks and plug-in bodies, each motion's channels, and the statements
// of each item, their values and their order. The words it reads the lines
// into are lws_structure_words.cpp's; nothing here comes from the scene reader
// of formats/.
//
// Index: the checker (the item's record, the checker's state and its run); line
// ends and statements (each item's statements, their values and order); blocks
// and plug-in bodies; motions (LWSC 3 and later, then LWSC 1 and 2); the entry
// points (checkLwsStructure, describeLwsProblems).
#include "lws_structure.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string_view>

#include "lws_structure_words.h"

namespace {

using namespace structure;

// ---- the checker ----

struct Item {
    Kind kind = Kind::none;
    std::size_t declaration = 0;
    int highestRank = -1;
    std::string_view highestKeyword;
    std::size_t highestLine = 0;
    std::map<std::string_view, std::size_t> seen;  // ranked statement -> its line
};

struct Checker {
    std::vector<Line> lines;
    int version = 0;
    std::vector<LwsStructureProblem> problems;
    Item item;
    bool objectDeclared = false;

    void report(std::size_t index, std::string what) { problems.push_back({static_cast<int>(index) + 1, what}); }
    std::string lineNumber(std::size_t index) const { return std::to_string(index + 1); }
    std::string_view trimmed(std::size_t index) const { return trim(lines[index].text); }
    std::string_view keywordAt(std::size_t index) const { return firstToken(trimmed(index)); }
    bool isNothing(std::size_t index) const {
        std::string_view text = trimmed(index);
        return text.empty() || text.substr(0, 2) == "//";
    }
    // The next line at or after index that holds anything.
    std::size_t nextStatement(std::size_t index) const {
        while (index < lines.size() && isNothing(index))
            ++index;
        return index;
    }

    void run(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        lines = splitLines(text);
        if (lines.empty()) {
            problems.push_back({0, "the file is empty"});
            return;
        }
        lineEnds();
        if (lines[0].text != "LWSC") {
            report(0, "the first line is '" + std::string(lines[0].text) + "', not LWSC");
            return;
        }
        long number = 0;
        if (lines.size() < 2 || !toInteger(trimmed(1), number) ||
            (number != 1 && number != 2 && number != 3 && number != 4 && number != 5 && number != 8)) {
            report(1, "the second line is '" + std::string(lines.size() < 2 ? "" : lines[1].text) +
                          "', not a scene version (1, 2, 3, 4, 5 or 8)");
            return;
        }
        version = static_cast<int>(number);
        std::size_t index = 2;
        while (index < lines.size())
            index = statement(index);
        endItem();
        std::stable_sort(problems.begin(), problems.end(),
                         [](const LwsStructureProblem &a, const LwsStructureProblem &b) { return a.line < b.line; });
    }

    // ---- line ends and statements ----

    // A file's lines end alike: all LF or all CRLF (the last may have none).
    void lineEnds() {
        std::string_view style = lines[0].end;
        std::size_t first = 0, count = 0;
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (!lines[i].end.empty() && lines[i].end != style && !style.empty())
                if (count++ == 0)
                    first = i;
        if (count > 0)
            report(first, std::string("the line ends in ") + (lines[first].end == "\n" ? "LF" : "CRLF") +
                              " where the file's lines end in " + (style == "\n" ? "LF" : "CRLF") + " (" +
                              std::to_string(count) + " such lines)");
    }

    // One line outside blocks, plug-in bodies and motions; the index of the
    // line after what it opened.
    std::size_t statement(std::size_t index) {
        if (isNothing(index))
            return index + 1;
        std::string_view text = trimmed(index), keyword = firstToken(text);
        if (text.front() == '{')
            return skipBlock(index, false);
        if (text == "}") {
            report(index, "'}' closes no block");
            return index + 1;
        }
        if (keyword == "Plugin")
            return skipPlugin(index);
        if (keyword == "EndPlugin") {
            report(index, "EndPlugin without a Plugin line opening it");
            return index + 1;
        }
        if (keyword == "NumChannels" || keyword == "Channel") {
            report(index, "'" + std::string(text) +
                              "' outside a motion (ObjectMotion, BoneMotion, LightMotion or CameraMotion, then "
                              "NumChannels, then the channels)");
            return index + 1;
        }
        itemStatement(index);
        if (isMotion(keyword))
            return version >= 3 ? motion(index) : oldMotion(index);
        return index + 1;
    }

    // The checks of a statement of the current item: declarations and their
    // item numbers, the version's statements, values, and (unless it stands
    // where no statement may) its order.
    void itemStatement(std::size_t index, bool ordered = true) {
        std::string_view text = trimmed(index), keyword = firstToken(text), rest = afterFirstToken(text);
        std::vector<std::string_view> values = tokens(rest);
        Kind kind = declaredKind(keyword);
        // Version 1 has no AddCamera: its one camera starts at ShowCamera.
        if (kind == Kind::none && keyword == "ShowCamera" && item.kind != Kind::camera)
            kind = Kind::camera;
        if (kind != Kind::none) {
            endItem();
            item = Item{};
            item.kind = kind;
            item.declaration = index;
            if (kind == Kind::object)
                objectDeclared = true;
            if (kind == Kind::bone && !objectDeclared)
                report(index, "AddBone before any object: a bone belongs to the object declared before it");
            if (keyword != "ShowCamera")
                itemNumber(index, keyword, kind, values);
            return;
        }
        if (version <= 2 && cameWithVersion3(keyword))
            report(index, std::string(keyword) + " is not a statement of LWSC " + std::to_string(version) +
                              " (it came with LWSC 3)");
        checkValues(index, keyword, rest, values);
        if (ordered)
            order(index, keyword);
    }

    void itemNumber(std::size_t index, std::string_view keyword, Kind kind,
                    const std::vector<std::string_view> &values) {
        std::string name(keyword);
        if (version <= 3) {
            if (kind != Kind::object && !values.empty())
                report(index, name + " carries a value; in LWSC " + std::to_string(version) +
                                  " item numbers are implicit (they came with LWSC 4)");
            return;
        }
        // From LWSC 4 on the declaration carries the item number (LoadObject
        // of versions 1 and 2 is not seen with one, and is left alone).
        std::string_view number;
        if (keyword == "LoadObjectLayer") {
            long layer = 0;
            if (values.size() < 3 || !toInteger(values[0], layer)) {
                report(index, "LoadObjectLayer needs a layer, an item number and a file name");
                return;
            }
            number = values[1];
        } else if (keyword == "AddNullObject") {
            if (values.size() < 2) {
                report(index, "AddNullObject needs an item number and a name");
                return;
            }
            number = values[0];
        } else if (keyword == "LoadObject") {
            return;
        } else {
            if (values.size() != 1) {
                report(index, name + " needs its item number alone in LWSC " + std::to_string(version));
                return;
            }
            number = values[0];
        }
        if (!isHex8(number) || number[0] != typeDigit(kind))
            report(index, name + "'s item number '" + std::string(number) + "' is not 8 hexadecimal digits starting " +
                              typeDigit(kind) + " (a " + kindWord(kind) + ")");
    }

    void checkValues(std::size_t index, std::string_view keyword, std::string_view rest,
                     const std::vector<std::string_view> &values) {
        if (std::any_of(values.begin(), values.end(), gluedStatement))
            return;  // LightWave's glued lines: the values run into the next statement
        std::string name(keyword);
        if (keyword == "BoneWeightMapName" && rest.empty())
            report(index, "BoneWeightMapName without a name");
        if (keyword == "ParentItem" && version >= 3 && (values.size() != 1 || !isHex8(values[0])))
            report(index, "ParentItem needs one item number of 8 hexadecimal digits, not '" + std::string(rest) + "'");
        int numbers = valueNumbers(keyword);
        if (numbers == 0) {
            if (values.size() != 1 || (values[0] != "0" && values[0] != "1"))
                report(index, name + " needs 0 or 1, not '" + std::string(rest) + "'");
        } else if (numbers > 0 && (values.size() != static_cast<std::size_t>(numbers) ||
                                   !std::all_of(values.begin(), values.end(), isNumber))) {
            report(index, name + " needs " + std::to_string(numbers) + " number" + (numbers == 1 ? "" : "s") +
                              ", not '" + std::string(rest) + "'");
        }
    }

    void order(std::size_t index, std::string_view keyword) {
        std::string name(keyword);
        if (isBoneOnly(keyword) && item.kind != Kind::bone) {
            report(index, name + " in " +
                              (item.kind == Kind::none ? std::string("the scene settings, before any item")
                                                       : std::string("the ") + kindWord(item.kind) +
                                                             " declared at line " + lineNumber(item.declaration)) +
                              ": it belongs to a bone");
            return;
        }
        if (isMotion(keyword) && item.kind != Kind::none && keyword != motionKeyword(item.kind))
            report(index, name + " in the " + kindWord(item.kind) + " declared at line " +
                              lineNumber(item.declaration) + ", whose motion is " + motionKeyword(item.kind));
        int rank = rankOf(keyword);
        if (rank < 0 || item.kind == Kind::none)
            return;
        auto seen = item.seen.find(isMotion(keyword) ? std::string_view("motion") : keyword);
        if (seen != item.seen.end()) {
            report(index, "a second " + name + " in the " + kindWord(item.kind) + " declared at line " +
                              lineNumber(item.declaration) + " (the first is at line " + lineNumber(seen->second) +
                              ")");
            return;
        }
        item.seen[isMotion(keyword) ? std::string_view("motion") : keyword] = index;
        if (rank < item.highestRank) {
            report(index, name + " comes after " + std::string(item.highestKeyword) + " (line " +
                              lineNumber(item.highestLine) + ") in the " + kindWord(item.kind) + " declared at line " +
                              lineNumber(item.declaration) + "; LightWave writes " + name + " before " +
                              std::string(item.highestKeyword));
            return;
        }
        if (rank > item.highestRank) {
            item.highestRank = rank;
            item.highestKeyword = keyword;
            item.highestLine = index;
        }
    }

    void endItem() {
        if (item.kind != Kind::bone || item.seen.count("BoneWeightMapName"))
            return;
        for (const char *word : {"BoneWeightMapOnly", "BoneNormalization"}) {
            auto seen = item.seen.find(word);
            if (seen != item.seen.end())
                report(seen->second, std::string(word) + " in a bone without a BoneWeightMapName (declared at line " +
                                         lineNumber(item.declaration) + "); LightWave writes it only with a map name");
        }
    }

    // ---- blocks and plug-in bodies ----

    // A `{ Name` block up to its matching `}`; an envelope's key count must
    // match its Key lines. The index of the line after the block.
    std::size_t skipBlock(std::size_t open, bool envelope) {
        int depth = 1;
        long declared = -1, keys = 0;
        bool first = true;
        for (std::size_t index = open + 1; index < lines.size(); ++index) {
            std::string_view text = trimmed(index);
            if (text == "}") {
                if (--depth > 0)
                    continue;
                if (envelope && declared >= 0 && declared != keys)
                    report(open, "the envelope's key count is " + std::to_string(declared) + " but it holds " +
                                     std::to_string(keys) + " Key lines");
                return index + 1;
            }
            if (!text.empty() && text.front() == '{') {
                ++depth;
                continue;
            }
            if (!envelope || depth != 1 || text.empty())
                continue;
            if (first) {
                first = false;
                if (!toInteger(text, declared))
                    report(index, "the envelope's first line '" + std::string(text) + "' is not its key count");
                continue;
            }
            if (firstToken(text) == "Key")
                ++keys;
        }
        report(open, "the block '" + std::string(trimmed(open)) + "' is never closed");
        return lines.size();
    }

    // A plug-in's body is free form, keyword-looking lines included; nested
    // Plugin ... EndPlugin spans count.
    std::size_t skipPlugin(std::size_t open) {
        int depth = 1;
        for (std::size_t index = open + 1; index < lines.size(); ++index) {
            std::string_view keyword = keywordAt(index);
            if (keyword == "Plugin" && tokens(trimmed(index)).size() >= 4)
                ++depth;
            else if (keyword == "EndPlugin" && trimmed(index) == "EndPlugin" && --depth == 0)
                return index + 1;
        }
        report(open, "'" + std::string(trimmed(open)) + "' has no EndPlugin");
        return lines.size();
    }

    // Past one statement inside a motion: a block or a plug-in as a whole.
    std::size_t skipStatement(std::size_t index) {
        std::string_view text = trimmed(index);
        if (!text.empty() && text.front() == '{')
            return skipBlock(index, false);
        if (firstToken(text) == "Plugin")
            return skipPlugin(index);
        return index + 1;
    }

    // ---- motions ----

    // Whether a line `wanted` (a keyword, or a keyword and value) comes
    // before the next item or motion: then what stands before it is inside
    // the motion, not after it.
    bool ahead(std::size_t index, std::string_view wanted) {
        for (std::size_t at = index; at < lines.size();) {
            if (isNothing(at)) {
                ++at;
                continue;
            }
            std::string_view text = trimmed(at), keyword = firstToken(text);
            if (text == wanted || keyword == wanted)
                return true;
            if (declaredKind(keyword) != Kind::none || isMotion(keyword) || keyword == "NumChannels")
                return false;
            std::size_t problemsBefore = problems.size();
            at = skipStatement(at);
            problems.resize(problemsBefore);  // a look ahead reports nothing
        }
        return false;
    }

    // The `{ Envelope` line at or after index within the motion (before the
    // next channel, item or motion), or the end of the file.
    std::size_t envelopeAhead(std::size_t index) {
        for (std::size_t at = index; at < lines.size();) {
            std::string_view text = trimmed(at), keyword = firstToken(text);
            if (text == "{ Envelope")
                return at;
            if (keyword == "Channel" || declaredKind(keyword) != Kind::none || isMotion(keyword) ||
                keyword == "NumChannels")
                break;
            std::size_t problemsBefore = problems.size();
            at = isNothing(at) ? at + 1 : skipStatement(at);
            problems.resize(problemsBefore);  // a look ahead reports nothing
        }
        return lines.size();
    }

    // LWSC 3 and later: `NumChannels N`, then `Channel 0` ... `Channel N-1`,
    // each directly followed by its `{ Envelope` block, nothing between them.
    // Blank lines are no statement and may stand between them.
    std::size_t motion(std::size_t motionLine) {
        std::string name(keywordAt(motionLine));
        std::string where = "the " + name + " at line " + lineNumber(motionLine);
        std::size_t countLine = nextStatement(motionLine + 1);
        if (countLine == lines.size() || keywordAt(countLine) != "NumChannels") {
            report(motionLine, name + " is not followed by NumChannels");
            return motionLine + 1;
        }
        long count = 0;
        if (!toInteger(afterFirstToken(trimmed(countLine)), count) || count > 64) {
            report(countLine, "NumChannels needs a channel count, not '" + std::string(trimmed(countLine)) + "'");
            return countLine + 1;
        }
        std::size_t at = countLine + 1, lastClose = countLine;
        for (long channel = 0; channel < count;) {
            std::size_t index = nextStatement(at);
            std::string wanted = "Channel " + std::to_string(channel);
            if (index == lines.size()) {
                report(countLine, "NumChannels " + std::to_string(count) + " but only " + std::to_string(channel) +
                                      " channels follow (the file ends)");
                return index;
            }
            std::string_view text = trimmed(index);
            if (firstToken(text) == "Channel") {
                long number = -1;
                toInteger(afterFirstToken(text), number);
                if (text != wanted)
                    report(index, "'" + std::string(text) + "' where " + wanted + " of " + where + " was expected");
                // Channels left out: go on from the one found.
                if (number > channel && number < count)
                    channel = number;
                if (index + 1 >= lines.size() || trimmed(index + 1) != "{ Envelope") {
                    report(index, "'" + std::string(text) + "' is not directly followed by a '{ Envelope' block");
                    // When its envelope comes after all, what stands between
                    // is part of this problem; the envelope is still checked.
                    at = index + 1;
                    std::size_t envelope = envelopeAhead(index + 1);
                    if (envelope < lines.size()) {
                        for (; at < envelope; at = skipStatement(at))
                            if (!isNothing(at))
                                itemStatement(at, false);
                        at = skipBlock(envelope, true);
                        lastClose = at - 1;
                    }
                } else {
                    at = skipBlock(index + 1, true);
                    lastClose = at - 1;
                }
                ++channel;
                continue;
            }
            if (ahead(index, wanted)) {
                report(index, "'" + std::string(text) + "' stands inside " + where + ", between " +
                                  (channel == 0 ? std::string("NumChannels")
                                                : "Channel " + std::to_string(channel - 1) +
                                                      "'s envelope (closed at line " + lineNumber(lastClose) + ")") +
                                  " and " + wanted + ": nothing may stand between a motion's channels");
                itemStatement(index, false);  // reported as out of place already
                at = skipStatement(index);
                continue;
            }
            report(countLine, "NumChannels " + std::to_string(count) + " but only " + std::to_string(channel) +
                                  " channels follow (line " + lineNumber(index) + " holds '" + std::string(text) +
                                  "' where " + wanted + " was expected)");
            return index;
        }
        for (std::size_t index = nextStatement(at); index < lines.size() && keywordAt(index) == "Channel";
             index = nextStatement(at)) {
            report(index, "'" + std::string(trimmed(index)) + "' is one channel more than NumChannels " +
                              std::to_string(count) + " of " + where);
            at =
                index + 1 < lines.size() && trimmed(index + 1) == "{ Envelope" ? skipBlock(index + 1, true) : index + 1;
        }
        return at;
    }

    bool isNumberLine(std::size_t index) const {
        std::vector<std::string_view> values = tokens(trimmed(index));
        return !values.empty() && std::all_of(values.begin(), values.end(), isNumber);
    }

    // LWSC 1 and 2: `ObjectMotion (unnamed)`, then lines of numbers only, then
    // the behaviour line: `EndBehavior n` in version 1, `Pre/PostBehavior ...`
    // in version 2. Version 1 gives the channel count, the key count, then two
    // lines per key; version 2 the channel count, then per channel its key
    // count and one line per key.
    std::size_t oldMotion(std::size_t motionLine) {
        std::string name(keywordAt(motionLine));
        std::string where = "the old-layout " + name + " at line " + lineNumber(motionLine);
        const char *behaviour = version == 1 ? "EndBehavior" : "Pre/PostBehavior";
        std::vector<long> numbers;
        for (std::size_t index = motionLine + 1; index < lines.size();) {
            if (isNothing(index)) {
                ++index;
                continue;
            }
            if (isNumberLine(index)) {
                long value = -1;
                toInteger(trimmed(index), value);
                numbers.push_back(value);
                ++index;
                continue;
            }
            std::string_view text = trimmed(index), keyword = firstToken(text);
            if (keyword == "EndBehavior" || keyword == "Pre/PostBehavior") {
                if (keyword != behaviour)
                    report(index, std::string(keyword) + " in LWSC " + std::to_string(version) +
                                      ", whose motions end in " + behaviour);
                std::size_t expected = oldLayoutLines(numbers);
                if (expected != numbers.size())
                    report(motionLine, "the numbers of " + where + " do not add up: its counts give " +
                                           std::to_string(expected) + " number lines, it has " +
                                           std::to_string(numbers.size()));
                return index + 1;
            }
            if (ahead(index, "EndBehavior") || ahead(index, "Pre/PostBehavior")) {
                report(index, "'" + std::string(text) + "' stands inside " + where + ", before its " + behaviour +
                                  " line: only number lines may stand there");
                itemStatement(index, false);  // reported as out of place already
                index = skipStatement(index);
                continue;
            }
            report(motionLine, where + " has no " + behaviour + " line after its numbers (line " + lineNumber(index) +
                                   " holds '" + std::string(text) + "')");
            return index;
        }
        report(motionLine, where + " runs to the end of the file without its " + behaviour + " line");
        return lines.size();
    }

    // How many number lines the old layout's counts call for (a count that is
    // no count gives 0, which no real motion matches).
    std::size_t oldLayoutLines(const std::vector<long> &numbers) const {
        if (numbers.empty() || numbers[0] < 0)
            return 0;
        if (version == 1) {
            if (numbers.size() < 2 || numbers[1] < 0)
                return 0;
            return 2 + 2 * static_cast<std::size_t>(numbers[1]);
        }
        std::size_t at = 1;
        for (long channel = 0; channel < numbers[0]; ++channel) {
            if (at >= numbers.size() || numbers[at] < 0)
                return 0;
            at += 1 + static_cast<std::size_t>(numbers[at]);
        }
        return at;
    }
};

}  // namespace

// ---- the entry points ----

std::vector<LwsStructureProblem> checkLwsStructure(const std::string &text) {
    Checker checker;
    checker.run(text);
    return checker.problems;
}

std::string describeLwsProblems(const std::vector<LwsStructureProblem> &problems) {
    std::string out;
    for (const LwsStructureProblem &problem : problems)
        out += "line " + std::to_string(problem.line) + ": " + problem.what + "\n";
    return out;
}