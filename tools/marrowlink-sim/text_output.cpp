// The text report: what a run did, as tables a person reads on a terminal,
// the --list table of a scene's items and the --servers table.
#include "text_output.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "rig_report.h"
#include "servers.h"
#include "sim/sim_text.h"
#include "spelling.h"
#include "text_table.h"

namespace {

// Every zero, negative zero included, prints as "0" rather than "-0". Other values get six
// significant digits, so 0.1234567 prints as "0.123457" and 0.0000001 as "1e-07".
std::string number(double value) {
    if (value == 0)
        return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
// Shows a vector as three numbers split by spaces, so (1, 0, -2.5) becomes "1 0 -2.5".
std::string vectorText(const SimVector &v) { return number(v.x) + " " + number(v.y) + " " + number(v.z); }
const char *onOff(bool value) { return value ? "on" : "off"; }
// Shows an unchanged value once and a changed one as "before → after", for example "off → on".
std::string change(const std::string &before, const std::string &after) {
    return before == after ? before : before + " \u2192 " + after;
}
// An empty weight map name means the bone has no map, so the cell reads "(none)" instead of being
// blank.
std::string mapText(const std::string &name) { return name.empty() ? "(none)" : name; }

// A bone row as the table shows it: its states before and after.
struct ShownBone {
    // row and before are references into the report, so a ShownBone must not outlive the Report it
    // was made from. after is its own copy of the state that stateAfter gives.
    const BoneRow &row;
    const BoneState &before;
    BoneState after;
};

// The cell changes only when the count of rest records changes. If the pose is not exact, the new
// values cannot be shown, so the cell gives "?". If the record changed but the values print the
// same to six digits, the cell says "(recorded)".
std::string restCell(const ShownBone &bone) {
    std::string before = vectorText(bone.before.restPosition) + " / " + vectorText(bone.before.restRotation);
    if (bone.after.restRecords == bone.before.restRecords)
        return before;
    if (!bone.row.poseExact)
        return before + " \u2192 ? (pose not exact)";
    std::string after = vectorText(bone.after.restPosition) + " / " + vectorText(bone.after.restRotation);
    return after == before ? before + " (recorded)" : before + " \u2192 " + after;
}
// Works like restCell, for the pivot rotation records, and uses rotationExact to decide whether
// the new value can be shown.
std::string pivotCell(const ShownBone &bone) {
    std::string before = vectorText(bone.before.pivotRotation);
    if (bone.after.pivotRecords == bone.before.pivotRecords)
        return before;
    if (!bone.row.rotationExact)
        return before + " \u2192 ? (pose not exact)";
    std::string after = vectorText(bone.after.pivotRotation);
    return after == before ? before + " (recorded)" : before + " \u2192 " + after;
}

// The values follow the order of the labels, and at most three are read; any value above 0 counts
// as on. For example, {1, 0, 1} gives "Adjust Bone Settings on, Use Weight Map Only off, Weight
// Normalization on".
std::string checkboxes(const std::vector<int> &values) {
    static const char *const labels[] = {"Adjust Bone Settings", "Use Weight Map Only", "Weight Normalization"};
    std::string text;
    for (std::size_t k = 0; k < values.size() && k < 3; ++k)
        text += std::string(k > 0 ? ", " : "") + labels[k] + " " + (values[k] > 0 ? "on" : "off");
    return text;
}

// Joins the names with ", ". An empty list reads "(nothing)", so the line is never left blank.
std::string nameList(const std::vector<std::string> &names) {
    if (names.empty())
        return "(nothing)";
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k > 0 ? ", " : "") + names[k];
    return text;
}

}  // namespace

namespace {

// The bones table shows the columns the command touches, and any other that
// changed all the same; every column for a server the tool does not know.
unsigned columnsOfServer(const std::string &server) {
    // factsOfServer gives null for a server it does not know, and then every column is shown.
    const ServerFacts *facts = factsOfServer(server);
    return facts != nullptr ? facts->columns : columnAll;
}

// Builds a bit mask of the columns whose values differ. Rest and pivot are also flagged when only
// their record counts changed.
unsigned changedColumns(const ShownBone &bone) {
    const BoneState &a = bone.before, &b = bone.after;
    return (a.active != b.active ? columnActive : 0u) | (a.weightMap != b.weightMap ? columnWeightMap : 0u) |
           (a.weightMapOnly != b.weightMapOnly ? columnMapOnly : 0u) |
           (a.normalization != b.normalization ? columnNormalize : 0u) |
           (a.restRecords != b.restRecords || a.restPosition != b.restPosition || a.restRotation != b.restRotation
                ? columnRest
                : 0u) |
           (a.pivotRecords != b.pivotRecords || a.pivotRotation != b.pivotRotation ? columnPivot : 0u);
}

// The columns shown are those of the server plus any column changed on any row, so every row has
// the same columns.
void printBones(std::FILE *out, const Report &report) {
    auto name = [&](std::string_view bytes) { return shownText(bytes, report.encoding); };
    const SimHost &host = report.world->host;
    auto shown = [&](const BoneRow &row) {
        // row.index is used to index before.states, so each bone row must name an item that has a
        // before state.
        return ShownBone{row, report.before.states[static_cast<std::size_t>(row.index)], stateAfter(report, row)};
    };
    unsigned columns = columnsOfServer(report.server);
    for (const BoneRow &row : report.boneRows)
        columns |= changedColumns(shown(row));
    struct Column {
        unsigned flag;
        const char *title;
        std::string (*cell)(const ShownBone &, NameEncoding);
    };
    // The columns in the order they are shown. The lambdas capture nothing, so they convert to the
    // function pointers this static table holds.
    static const Column all[] = {
        {columnActive, "active",
         [](const ShownBone &b, NameEncoding) { return change(onOff(b.before.active), onOff(b.after.active)); }},
        {columnWeightMap, "weight map",
         [](const ShownBone &b, NameEncoding e) {
             return change(mapText(shownText(b.before.weightMap, e)), mapText(shownText(b.after.weightMap, e)));
         }},
        {columnMapOnly, "map only",
         [](const ShownBone &b, NameEncoding) {
             return change(onOff(b.before.weightMapOnly), onOff(b.after.weightMapOnly));
         }},
        {columnNormalize, "normalize",
         [](const ShownBone &b, NameEncoding) {
             return change(onOff(b.before.normalization), onOff(b.after.normalization));
         }},
        {columnRest, "rest position / direction", [](const ShownBone &b, NameEncoding) { return restCell(b); }},
        {columnPivot, "pivot rotation", [](const ShownBone &b, NameEncoding) { return pivotCell(b); }},
    };
    // The title row, then a row a bone, made as it is measured and again as it is printed.
    printTableRows(out, report.boneRows.size() + 1, [&](std::size_t k, std::vector<std::string> &cells) {
        // Row 0 is the title row. It walks the same table with the same mask as the data rows, so
        // each title sits over its cells.
        if (k == 0) {
            cells.emplace_back("bone");
            for (const Column &column : all)
                if ((columns & column.flag) != 0)
                    cells.emplace_back(column.title);
            return;
        }
        const BoneRow &row = report.boneRows[k - 1];
        ShownBone bone = shown(row);
        // A bone the command changed outside the selection is still listed, with a mark on its
        // name.
        cells.push_back(name(host.pathOf(row.index)) + (row.inScope ? "" : " (outside the selection!)"));
        for (const Column &column : all)
            if ((columns & column.flag) != 0)
                cells.push_back(column.cell(bone, report.encoding));
    });
    // After the table, each bone the command did not reach gets its own line giving the reason.
    for (const BoneRow &row : report.boneRows)
        if (row.notReached)
            std::fprintf(out, "  %s: %s\n", name(host.pathOf(row.index)).c_str(),
                         name(notReachedText(report, row)).c_str());
}

}  // namespace

// Prints the sections in a fixed order: the scene and module, the lines sent, the messages, the
// form, the result, the bones, the guard, the selection, then what was written.
void printText(std::FILE *out, const Report &report) {
    auto name = [&](std::string_view bytes) { return shownText(bytes, report.encoding); };
    auto names = [&](const std::vector<std::string> &list) {
        std::vector<std::string> shown;
        for (const std::string &entry : list)
            shown.push_back(name(entry));
        return nameList(shown);
    };
    std::fprintf(out, "Scene       %s", terminalText(report.scene).c_str());
    // The scene version is shown only when it is above 0.
    if (report.version > 0)
        std::fprintf(out, " (LWSC %d)", report.version);
    std::fprintf(out, ": %s, %s, %s, %s\n", plural(report.objects, "object").c_str(),
                 plural(report.bones, "bone").c_str(), plural(report.lights, "light").c_str(),
                 plural(report.cameras, "camera").c_str());
    if (report.skippedLines > 0)
        std::fprintf(out, "Skipped     %s that are not statements (the first: line %d)\n",
                     plural(report.skippedLines, "line").c_str(), report.firstSkippedLine + 1);
    if (report.encoding != NameEncoding::utf8)
        std::fprintf(out, "Note        the names are not UTF-8: read as Windows-1252, shown in UTF-8\n");
    for (const std::string &note : report.notes)
        std::fprintf(out, "Note        %s\n", name(note).c_str());
    std::fprintf(out, "Module      %s\n", terminalText(report.modulePath).c_str());
    std::fprintf(out, "Command     %s \"%s\"\n", name(report.server).c_str(), name(report.label).c_str());
    std::fprintf(out, "Selected    %s\n", names(report.selectionBefore).c_str());

    // The header explains IDs only when at least one sent line names an item, that is, has item >=
    // 0.
    std::size_t sent = sentLineCount(report);
    bool idsNamed = false;
    for (std::size_t k = 0; k < sent && !idsNamed; ++k)
        idsNamed = sentLine(report, k).item >= 0;
    std::fprintf(out, "\nLines sent%s\n",
                 idsNamed ? "  (the ID in a line is the item's run-time ID; id: is its number in the scene file)" : "");
    if (sent == 0)
        std::fprintf(out, "  (none)\n");
    // A row a line, made as it is measured and again as it is printed.
    printTableRows(out, sent, [&](std::size_t k, std::vector<std::string> &cells) {
        SentLine line = sentLine(report, k);
        // A line that names an item notes the item's path and its number in the scene file. A
        // rejected line then adds the reason it was rejected.
        std::string note =
            line.item < 0 ? ""
                          : name(report.world->host.pathOf(line.item)) +
                                "  id:" + itemNumberText(report.world->numbers[static_cast<std::size_t>(line.item)]);
        if (!line.accepted)
            note += (note.empty() ? "" : "  ") + std::string("(rejected: ") + name(line.why) + ")";
        // The line number is right-aligned to three places, so 7 becomes "  7". Numbers with three
        // or more digits get no padding.
        std::string number = std::to_string(k + 1);
        cells.push_back(std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number);
        cells.push_back(name(line.line));
        cells.push_back(std::move(note));
    });

    std::fprintf(out, "\nMessages\n");
    if (report.messages.empty())
        std::fprintf(out, "  (none)\n");
    for (const SimMessage &message : report.messages) {
        // Questions (yesNo, okCancel) show their title and the answer the simulated user gave.
        // Other kinds show only their text.
        bool question = message.kind == "yesNo" || message.kind == "okCancel";
        std::fprintf(out, "  %-8s ", message.kind.c_str());
        if (question)
            std::fprintf(out, "\"%s\": ", name(message.title).c_str());
        std::fprintf(out, "\"%s\"", name(message.text).c_str());
        // A second text is left out when it is empty or is the literal text "(null)".
        if (message.text2 != "(null)" && !message.text2.empty())
            std::fprintf(out, " / \"%s\"", name(message.text2).c_str());
        if (question)
            std::fprintf(out, "  answered %s", message.answer != 0 ? "yes" : "no");
        std::fprintf(out, "\n");
    }
    // The options form section appears only when the module showed the form.
    if (report.formShown) {
        std::fprintf(out, "\nOptions form  \"%s\"\n", name(report.formTitle).c_str());
        std::fprintf(out, "  shown with  %s\n", checkboxes(report.formPreset).c_str());
        if (report.aboutPresses > 0)
            std::fprintf(out, "  About       pressed %s, %s opened\n", plural(report.aboutPresses, "time").c_str(),
                         plural(report.aboutPanels, "panel").c_str());
        std::fprintf(out, "  answered    %s, %s\n", checkboxes(report.formAnswer).c_str(),
                     report.formConfirmed ? "confirmed" : "dismissed");
    }
    for (const std::string &picture : report.pictures)
        std::fprintf(out, "Picture     %s\n", terminalText(picture).c_str());
    std::fprintf(out, "\nResult      %d\n", report.result);

    std::fprintf(out, "\nBones in scope, before \u2192 after\n");
    if (report.boneRows.empty())
        std::fprintf(out, "  (none)\n");
    else
        printBones(out, report);
    // The weight map guard gets its own section only when the run was guarded.
    if (report.guarded)
        printMapGuard(out, report.check, report.guard, report.refused, report.allowed);
    // Flags a selection the command left different from how it found it.
    std::fprintf(out, "\nSelection after  %s%s\n", names(report.selectionAfter).c_str(),
                 report.selectionAfter != report.selectionBefore ? "  (not as it was before)" : "");
    // An output of "-" is standard output and is named that way.
    std::string written = report.written == "-" ? "standard output" : report.written;
    // unchanged means the output already held the result, so nothing was replaced and no line
    // counts are given.
    if (!report.written.empty() && report.unchanged)
        std::fprintf(out, "Unchanged   %s (it already holds the result: left as it was)\n",
                     terminalText(written).c_str());
    else if (!report.written.empty())
        std::fprintf(out, "Written     %s (%s changed, %s added)\n", terminalText(written).c_str(),
                     plural(report.changedLines, "line").c_str(), plural(report.addedLines, "line").c_str());
}

// Items that are not bones get an empty cell. A bone with the active and normalize flags set and
// map "Arm" shows "active, normalize, map Arm".
std::string boneFlagsText(const SimItem &item, NameEncoding encoding) {
    if (item.type != itemBone)
        return "";
    return std::string((item.flags & boneFlagActive) != 0 ? "active" : "inactive") +
           ((item.flags & boneFlagWeightMapOnly) != 0 ? ", map only" : "") +
           ((item.flags & boneFlagNormalization) != 0 ? ", normalize" : "") +
           (item.weightMapName.empty() ? "" : ", map " + shownText(item.weightMapName, encoding));
}

// bonesFrom gives, for each item index, the item whose bones it uses, or -1. An index past its end
// means the same as -1. Such an item shows the path of that other item instead of flags.
std::string itemFlagsText(const World &world, int index) {
    int lender = static_cast<std::size_t>(index) < world.bonesFrom.size()
                     ? world.bonesFrom[static_cast<std::size_t>(index)]
                     : -1;
    if (lender >= 0)
        return "uses the bones of '" + shownText(world.host.pathOf(lender), world.encoding) + "'";
    return boneFlagsText(world.host.items[static_cast<std::size_t>(index)], world.encoding);
}

// Row k holds item k - 1. That one index picks the item in host.items, its scene-file number in
// world.numbers and its run-time ID.
void listItems(std::FILE *out, const World &world) {
    const SimHost &host = world.host;
    auto name = [&](const std::string &bytes) { return shownText(bytes, world.encoding); };
    // The title row, then a row an item, made as it is measured and again as it is printed.
    printTableRows(out, host.items.size() + 1, [&](std::size_t k, std::vector<std::string> &cells) {
        if (k == 0) {
            cells = {"id", "run-time ID", "type", "item", "parent", "bone flags"};
            return;
        }
        std::size_t i = k - 1;
        const SimItem &item = host.items[i];
        // Each cell moved in: a braced list would copy every one.
        cells.push_back("id:" + itemNumberText(world.numbers[i]));
        cells.push_back(runtimeIdText(host, static_cast<int>(i)));
        cells.emplace_back(typeWord(item.type));
        cells.push_back(name(host.pathOf(static_cast<int>(i))));
        // A parent index below 0 means the item has no parent, shown as "-".
        cells.push_back(item.parent >= 0 ? name(host.pathOf(item.parent)) : "-");
        cells.push_back(itemFlagsText(world, static_cast<int>(i)));
    });
    // The selection is read from the host and spelled the same way as the item names above it.
    std::vector<std::string> selected;
    for (const std::string &entry : selectionNames(host))
        selected.push_back(name(entry));
    std::fprintf(out, "Selected: %s\n", nameList(selected).c_str());
    std::fprintf(out,
                 "id: is the item's number in the scene file; the run-time ID is how this run's command\n"
                 "lines name it. --select takes a name or path as shown, id:NNNNNNNN or a run-time ID.\n");
    if (world.encoding != NameEncoding::utf8)
        std::fprintf(out, "The names are not UTF-8: read as Windows-1252, shown in UTF-8.\n");
}

// The servers do not belong to a scene, so their names and labels are spelled as UTF-8. Labels are
// quoted so that leading or trailing spaces stay visible.
void printServers(std::FILE *out, const LoadedModule &module) {
    auto text = [](const std::string &bytes) { return shownText(bytes, NameEncoding::utf8); };
    std::fprintf(out, "%s: startup returned %" PRIuPTR ", %zu servers\n", terminalText(module.path).c_str(),
                 module.startupResult, module.servers.size());
    // All rows are gathered first and then handed to printTable.
    std::vector<std::vector<std::string>> rows = {{"class", "server", "full label", "short label"}};
    for (const LoadedServer &server : module.servers)
        rows.push_back({text(server.serverClass), text(server.name), "\"" + text(server.fullLabel) + "\"",
                        "\"" + text(server.shortLabel) + "\""});
    printTable(out, rows);
}
