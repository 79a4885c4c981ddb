// --diff: the scene file's lines against those a write would make, as a
// unified diff with three lines of context.
#include "scene_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t context = 3;

// One line of the diff: kept (' '), removed ('-') or added ('+'), with its own
// line end ("" for a last line without one).
struct DiffLine {
    char kind;
    std::string_view text;  // views into the scene and the edits, which outlive the diff
    std::string_view end;
};

// The diff's lines: every line of the scene in order, the changed ones as
// removed and added, and the lines added after a line. Held only where a line
// changed or has lines added after it; the others are the scene's own lines,
// one diff line each, so that the diff of a large scene costs its changes,
// not its size.
struct DiffLines {
    struct Block {
        std::size_t line = 0;   // the scene's line
        std::size_t first = 0;  // its first diff line
        std::vector<DiffLine> lines;
    };
    const LwsScene &scene;
    std::vector<Block> blocks;  // in the scene's order
    std::size_t size = 0;

    DiffLine at(std::size_t index) const {
        auto after = std::upper_bound(blocks.begin(), blocks.end(), index,
                                      [](std::size_t wanted, const Block &block) { return wanted < block.first; });
        std::size_t line = index;  // before the first block, diff lines are the scene's lines
        if (after != blocks.begin()) {
            const Block &block = *(after - 1);
            if (index < block.first + block.lines.size())
                return block.lines[index - block.first];
            line = block.line + 1 + (index - block.first - block.lines.size());
        }
        const LwsLine kept = scene.lines[line];
        return {' ', kept.text, kept.end};
    }
};

// The writer rewrites lines in place and adds lines after a line; it never
// removes or moves one. A last line without a line end gets one when lines
// are added after it, and the last added line goes without.
DiffLines diffLines(const LwsScene &scene, const LwsEdits &edits) {
    DiffLines lines{scene, {}, scene.lines.size()};
    std::vector<std::size_t> touched;
    touched.reserve(edits.replaced.size() + edits.inserted.size());
    for (const auto &[line, text] : edits.replaced)
        touched.push_back(static_cast<std::size_t>(line));
    for (const auto &[line, added] : edits.inserted)
        touched.push_back(static_cast<std::size_t>(line));
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    const std::string_view dominantEnd = scene.dominantEnd;
    for (std::size_t i : touched) {
        if (i >= scene.lines.size())
            continue;
        DiffLines::Block block{i, i + (lines.size - scene.lines.size()), {}};
        const LwsLine &line = scene.lines[i];
        std::string_view was = line.text, wasEnd = line.end;
        auto replaced = edits.replaced.find(static_cast<int>(i));
        auto inserted = edits.inserted.find(static_cast<int>(i));
        bool adds = inserted != edits.inserted.end() && !inserted->second.empty();
        std::string_view text = replaced != edits.replaced.end() ? std::string_view(replaced->second) : was;
        std::string_view end = adds && wasEnd.empty() ? dominantEnd : wasEnd;
        if (text == was && end == wasEnd) {
            block.lines.push_back({' ', was, wasEnd});
        } else {
            block.lines.push_back({'-', was, wasEnd});
            block.lines.push_back({'+', text, end});
        }
        if (adds)
            forEachAddedLine(inserted->second, [&](std::string_view added, bool last) {
                block.lines.push_back(
                    {'+', added, wasEnd.empty() ? (last ? std::string_view() : dominantEnd) : wasEnd});
            });
        lines.size += block.lines.size() - 1;
        lines.blocks.push_back(std::move(block));
    }
    return lines;
}

std::size_t onOldSide(const DiffLine &line) { return line.kind != '+' ? 1u : 0u; }
std::size_t onNewSide(const DiffLine &line) { return line.kind != '-' ? 1u : 0u; }

std::string range(std::size_t start, std::size_t count) {
    // A hunk without lines on one side names the line before it.
    std::string text = std::to_string(count == 0 ? start : start + 1);
    return count == 1 ? text : text + "," + std::to_string(count);
}

// The name as GNU diff writes it in a header: as it is, or in double quotes
// with C escapes when it holds a blank, a quote, a backslash, a control
// character or a byte past ASCII; `patch` and `git apply` read both.
std::string headerName(const std::string &name) {
    bool quote = std::any_of(name.begin(), name.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == '"' || byte == '\\' || byte >= 0x80;
    });
    if (!quote)
        return name;
    std::string text = "\"";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        const char *escape = c == '\a'   ? "\\a"
                             : c == '\b' ? "\\b"
                             : c == '\t' ? "\\t"
                             : c == '\n' ? "\\n"
                             : c == '\v' ? "\\v"
                             : c == '\f' ? "\\f"
                             : c == '\r' ? "\\r"
                             : c == '"'  ? "\\\""
                             : c == '\\' ? "\\\\"
                                         : nullptr;
        if (escape != nullptr) {
            text += escape;
        } else if (byte < ' ' || byte >= 0x80) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            text += octal;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// A header's time as GNU diff writes it, in UTC.
std::string headerTime(std::int64_t seconds, std::int64_t nanoseconds) {
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[64];
#if defined(_WIN32)
    bool broken = ::gmtime_s(&parts, &when) != 0;
#else
    bool broken = ::gmtime_r(&when, &parts) == nullptr;
#endif
    if (broken || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0)
        return "1970-01-01 00:00:00.000000000 +0000";
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, ".%09lld +0000", static_cast<long long>(nanoseconds));
    return std::string(text) + fraction;
}

}  // namespace

bool sceneDiff(const World &world, const std::string &name, std::string &diff, std::string &error, bool &versionLacks,
               std::vector<std::string> &refused) {
    LwsPatchResult result;
    bool wrote = planLwsPatch(world.scene, world.host, world.ids, result, error);
    versionLacks = result.versionLacks;
    refused = result.refused;
    if (!wrote)
        return false;
    const LwsEdits &edits = result.edits;
    diff.clear();
    if (edits.replaced.empty() && edits.inserted.empty())
        return true;
    DiffLines lines = diffLines(world.scene, edits);
    std::vector<std::size_t> changes;
    for (const DiffLines::Block &block : lines.blocks)
        for (std::size_t k = 0; k < block.lines.size(); ++k)
            if (block.lines[k].kind != ' ')
                changes.push_back(block.first + k);
    if (changes.empty())
        return true;
    // The old side at the scene's time, the new at the time of the run.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    diff = "--- " + headerName(name) + "\t" +
           headerTime(world.input.modifiedSeconds, world.input.regular ? world.input.modifiedNanoseconds : 0) + "\n";
    diff += "+++ " + headerName(name) + "\t" + headerTime(now.tv_sec, now.tv_nsec) + "\n";
    std::size_t oldLine = 0, newLine = 0, at = 0;  // lines before `at`, on each side
    for (std::size_t c = 0; c < changes.size();) {
        // A hunk: the changes whose gaps are at most twice the context.
        std::size_t last = c;
        while (last + 1 < changes.size() && changes[last + 1] - changes[last] <= 2 * context + 1)
            ++last;
        std::size_t begin = changes[c] > context ? changes[c] - context : 0;
        std::size_t end = std::min(lines.size, changes[last] + context + 1);
        // Between two hunks every line is kept: one line on each side.
        oldLine += begin - at;
        newLine += begin - at;
        std::size_t oldCount = 0, newCount = 0;
        for (std::size_t i = begin; i < end; ++i) {
            DiffLine line = lines.at(i);
            oldCount += onOldSide(line);
            newCount += onNewSide(line);
        }
        diff += "@@ -" + range(oldLine, oldCount) + " +" + range(newLine, newCount) + " @@\n";
        for (std::size_t i = begin; i < end; ++i) {
            DiffLine line = lines.at(i);
            diff += line.kind;
            diff += line.text;
            if (line.end.empty())
                diff += "\n\\ No newline at end of file\n";
            else
                diff += line.end;
        }
        oldLine += oldCount;
        newLine += newCount;
        at = end;
        c = last + 1;
    }
    return true;
}
