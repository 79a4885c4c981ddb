// The text report: what a run did, as tables a person reads on a terminal,
// the --list table of a scene's items and the --servers table.
#include "text_output.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "rig_report.h"
#include "sim/sim_text.h"

std::size_t utf8SequenceLength(const std::string &text, std::size_t i) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
            return 0;
    return length;
}

// The form's title starts its notice with byte 169, the Windows-1252 ©.
std::string displayText(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = utf8SequenceLength(text, i);
        if (length > 0) {
            out += text.substr(i, length);
            i += length - 1;
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

namespace {

// Width on a terminal: UTF-8 continuation bytes take no column.
std::size_t columns(const std::string &text) {
    std::size_t width = 0;
    for (char c : text)
        width += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
    return width;
}

}  // namespace

void printTable(std::FILE *out, const std::vector<std::vector<std::string>> &rows) {
    std::vector<std::size_t> widths;
    for (const auto &row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths.push_back(0);
            widths[c] = std::max(widths[c], columns(row[c]));
        }
    for (const auto &row : rows) {
        std::string line = " ";
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += " " + row[c];
            if (c + 1 < row.size())
                line += std::string(widths[c] - columns(row[c]) + 1, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::fprintf(out, "%s\n", line.c_str());
    }
}

namespace {

std::string number(double value) {
    if (value == 0)
        return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
std::string vectorText(const SimVector &v) { return number(v.x) + " " + number(v.y) + " " + number(v.z); }
const char *onOff(bool value) { return value ? "on" : "off"; }
std::string change(const std::string &before, const std::string &after) {
    return before == after ? before : before + " \u2192 " + after;
}
std::string mapText(const std::string &name) { return name.empty() ? "(none)" : name; }

std::string restCell(const BoneRow &row) {
    std::string before = vectorText(row.before.restPosition) + " / " + vectorText(row.before.restRotation);
    if (row.after.restRecords == row.before.restRecords)
        return before;
    if (!row.poseExact)
        return before + " \u2192 ? (pose not exact)";
    std::string after = vectorText(row.after.restPosition) + " / " + vectorText(row.after.restRotation);
    return after == before ? before + " (recorded)" : before + " \u2192 " + after;
}
std::string pivotCell(const BoneRow &row) {
    std::string before = vectorText(row.before.pivotRotation);
    if (row.after.pivotRecords == row.before.pivotRecords)
        return before;
    if (!row.rotationExact)
        return before + " \u2192 ? (pose not exact)";
    std::string after = vectorText(row.after.pivotRotation);
    return after == before ? before + " (recorded)" : before + " \u2192 " + after;
}

std::string checkboxes(const std::vector<int> &values) {
    static const char *const labels[] = {"Adjust Bone Settings", "Use Weight Map Only", "Weight Normalization"};
    std::string text;
    for (std::size_t k = 0; k < values.size() && k < 3; ++k)
        text += std::string(k > 0 ? ", " : "") + labels[k] + " " + (values[k] > 0 ? "on" : "off");
    return text;
}

std::string nameList(const std::vector<std::string> &names) {
    if (names.empty())
        return "(nothing)";
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k > 0 ? ", " : "") + names[k];
    return text;
}

std::string plural(int count, const char *word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

void printText(std::FILE *out, const Report &report) {
    std::fprintf(out, "Scene       %s", report.scene.c_str());
    if (report.version > 0)
        std::fprintf(out, " (LWSC %d)", report.version);
    std::fprintf(out, ": %s, %s, %s, %s\n", plural(report.objects, "object").c_str(),
                 plural(report.bones, "bone").c_str(), plural(report.lights, "light").c_str(),
                 plural(report.cameras, "camera").c_str());
    for (const std::string &note : report.notes)
        std::fprintf(out, "Note        %s\n", note.c_str());
    std::fprintf(out, "Module      %s\n", report.modulePath.c_str());
    std::fprintf(out, "Command     %s \"%s\"\n", report.server.c_str(), report.label.c_str());
    std::fprintf(out, "Selected    %s\n", nameList(report.selectionBefore).c_str());

    std::fprintf(out, "\nLines sent\n");
    if (report.lines.empty())
        std::fprintf(out, "  (none)\n");
    int numberOfLine = 0;
    std::vector<std::vector<std::string>> lineRows;
    for (const SentLine &line : report.lines) {
        std::string note = line.item;
        if (!line.accepted)
            note += (note.empty() ? "" : "  ") + std::string("(rejected: ") + line.why + ")";
        lineRows.push_back({std::to_string(++numberOfLine), line.line, note});
    }
    for (auto &row : lineRows)
        row[0] = std::string(3 - std::min<std::size_t>(3, row[0].size()), ' ') + row[0];
    printTable(out, lineRows);

    std::fprintf(out, "\nMessages\n");
    if (report.messages.empty())
        std::fprintf(out, "  (none)\n");
    for (const SimMessage &message : report.messages) {
        bool question = message.kind == "yesNo" || message.kind == "okCancel";
        std::fprintf(out, "  %-8s ", message.kind.c_str());
        if (question)
            std::fprintf(out, "\"%s\": ", message.title.c_str());
        std::fprintf(out, "\"%s\"", message.text.c_str());
        if (message.text2 != "(null)" && !message.text2.empty())
            std::fprintf(out, " / \"%s\"", message.text2.c_str());
        if (question)
            std::fprintf(out, "  answered %s", message.answer != 0 ? "yes" : "no");
        std::fprintf(out, "\n");
    }
    if (report.formShown) {
        std::fprintf(out, "\nOptions form  \"%s\"\n", displayText(report.formTitle).c_str());
        std::fprintf(out, "  shown with  %s\n", checkboxes(report.formPreset).c_str());
        if (report.aboutPresses > 0)
            std::fprintf(out, "  About       pressed %s, %s opened\n", plural(report.aboutPresses, "time").c_str(),
                         plural(report.aboutPanels, "panel").c_str());
        std::fprintf(out, "  answered    %s, %s\n", checkboxes(report.formAnswer).c_str(),
                     report.formConfirmed ? "confirmed" : "dismissed");
    }
    for (const std::string &picture : report.pictures)
        std::fprintf(out, "Picture     %s\n", picture.c_str());
    std::fprintf(out, "\nResult      %d\n", report.result);

    std::fprintf(out, "\nBones in scope, before \u2192 after\n");
    if (report.boneRows.empty())
        std::fprintf(out, "  (none)\n");
    else {
        std::vector<std::vector<std::string>> rows = {
            {"bone", "active", "weight map", "map only", "normalize", "rest position / direction", "pivot rotation"}};
        for (const BoneRow &row : report.boneRows)
            rows.push_back({row.path + (row.inScope ? "" : " (outside the selection!)"),
                            change(onOff(row.before.active), onOff(row.after.active)),
                            change(mapText(row.before.weightMap), mapText(row.after.weightMap)),
                            change(onOff(row.before.weightMapOnly), onOff(row.after.weightMapOnly)),
                            change(onOff(row.before.normalization), onOff(row.after.normalization)),
                            restCell(row), pivotCell(row)});
        printTable(out, rows);
    }
    if (report.guarded)
        printMapGuard(out, report.check, report.guard, report.refused, report.allowed);
    std::fprintf(out, "\nSelection after  %s%s\n", nameList(report.selectionAfter).c_str(),
                 report.selectionAfter != report.selectionBefore ? "  (not as it was before)" : "");
    std::string written = report.written == "-" ? "standard output" : report.written;
    if (!report.written.empty() && report.unchanged)
        std::fprintf(out, "Unchanged   %s (it already holds the result: left as it was)\n", written.c_str());
    else if (!report.written.empty())
        std::fprintf(out, "Written     %s (%s changed, %s added)\n", written.c_str(),
                     plural(report.changedLines, "line").c_str(), plural(report.addedLines, "line").c_str());
}

void listItems(std::FILE *out, const World &world) {
    const SimHost &host = world.host;
    std::vector<std::vector<std::string>> rows = {{"id", "type", "item", "parent", "bone flags"}};
    for (std::size_t i = 0; i < host.items.size(); ++i) {
        const SimItem &item = host.items[i];
        std::string flags;
        if (item.type == itemBone)
            flags = std::string((item.flags & boneFlagActive) != 0 ? "active" : "inactive") +
                    ((item.flags & boneFlagWeightMapOnly) != 0 ? ", map only" : "") +
                    ((item.flags & boneFlagNormalization) != 0 ? ", normalize" : "") +
                    (item.weightMapName.empty() ? "" : ", map " + item.weightMapName);
        rows.push_back({itemNumberText(world.numbers[i]), typeWord(item.type), host.pathOf(static_cast<int>(i)),
                        item.parent >= 0 ? host.pathOf(item.parent) : "-", flags});
    }
    printTable(out, rows);
    std::vector<std::string> selected = selectionNames(host);
    std::fprintf(out, "Selected: %s\n", nameList(selected).c_str());
}

void printServers(std::FILE *out, const LoadedModule &module) {
    std::fprintf(out, "%s: startup returned %" PRIuPTR ", %zu servers\n", module.path.c_str(), module.startupResult,
                 module.servers.size());
    std::vector<std::vector<std::string>> rows = {{"class", "server", "full label", "short label"}};
    for (const LoadedServer &server : module.servers)
        rows.push_back({server.serverClass, server.name, "\"" + server.fullLabel + "\"", "\"" + server.shortLabel + "\""});
    printTable(out, rows);
}
