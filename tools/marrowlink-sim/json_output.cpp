// The report as JSON through nlohmann-json, in the order a person reads the
// text report.
#include "json_output.h"

#include <cmath>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json_stream.h"
#include "rig_report.h"
#include "sim/sim_text.h"
#include "spelling.h"

using Json = nlohmann::ordered_json;

// A message or file name as UTF-8, or as Windows-1252 where it is not valid UTF-8, like text()
// below.
Json jsonText(const std::string &value) { return unicodeText(value, NameEncoding::utf8); }

Json jsonTexts(const std::vector<std::string> &values) {
    Json list = Json::array();
    for (const std::string &value : values)
        list.push_back(jsonText(value));
    return list;
}

namespace {

// A name of the scene in the scene's encoding (spelling.h); a file name or a
// message as UTF-8 where it is, Windows-1252 where it is not. Either way the
// document is valid UTF-8.
Json text(std::string_view value, NameEncoding encoding = NameEncoding::utf8) { return unicodeText(value, encoding); }

// Every value of the list in one encoding, so a list of scene names takes the scene's.
Json texts(const std::vector<std::string> &values, NameEncoding encoding) {
    Json list = Json::array();
    for (const std::string &value : values)
        list.push_back(text(value, encoding));
    return list;
}

// ordered_json keeps keys in insertion order, so any member added later comes after schemaVersion.
Json document() { return {{"schemaVersion", jsonSchemaVersion}}; }

// Numbers as the shortest text that reads back as the same double; no -0,
// and nothing JSON cannot hold.
Json number(double value) { return value == 0 || !std::isfinite(value) ? 0.0 : value; }
// Each coordinate goes through number, so a -0 or a NaN prints as 0.
Json vector(const SimVector &v) { return Json::array({number(v.x), number(v.y), number(v.z)}); }

// A bone's state as a member of the object open in stream.
void writeState(JsonStream &stream, const char *key, const BoneState &bone, NameEncoding encoding) {
    // Opens a nested object under key and writes its members one at a time; the jsonClose below
    // ends it.
    jsonOpen(stream, key, '{');
    jsonMember(stream, "active", bone.active);
    jsonMember(stream, "weightMap", text(bone.weightMap, encoding));
    jsonMember(stream, "weightMapOnly", bone.weightMapOnly);
    jsonMember(stream, "normalization", bone.normalization);
    jsonMember(stream, "restPosition", vector(bone.restPosition));
    jsonMember(stream, "restDirection", vector(bone.restRotation));
    jsonMember(stream, "pivotRotation", vector(bone.pivotRotation));
    jsonMember(stream, "restRecorded", bone.restRecords);
    jsonMember(stream, "pivotRecorded", bone.pivotRecords);
    jsonClose(stream);
}

// The entries are read as adjust, only and normalize, in that order. A shorter list leaves the
// rest false, and only a positive value counts as true: {1, 0} gives true, false, false.
Json formFlags(const std::vector<int> &values) {
    return {{"adjustBoneSettings", values.size() > 0 && values[0] > 0},
            {"useWeightMapOnly", values.size() > 1 && values[1] > 0},
            {"weightNormalization", values.size() > 2 && values[2] > 0}};
}

Json moduleJson(const LoadedModule &module) {
    // An empty version is written as null rather than as an empty string.
    return {{"file", text(module.path)},
            {"version", module.version.empty() ? Json(nullptr) : text(module.version)},
            {"startupResult", module.startupResult}};
}

void print(std::FILE *out, const Json &document) {
    // Builds the whole document as text before writing it, with a line end after it.
    std::string textOut = jsonDumped(document);
    textOut += '\n';
    std::fputs(textOut.c_str(), out);
}

// The failure's message and status, used both for a document of its own and for one scene's entry.
Json failureDocument(const Failure &failure) {
    return {{"error", text(failure.message)}, {"exitStatus", failure.status}};
}

// The report's fields, written into the object open in stream after those
// it already holds (the schema version of a document of its own; nothing for
// an entry of several scenes). The lines and bones, as many as a large scene
// has, are written a row at a time.
void writeReport(JsonStream &stream, const Report &report) {
    NameEncoding names = report.encoding;
    // The scene summary is small and is built whole; the file name goes out as UTF-8, while the
    // notes take the scene's encoding.
    jsonMember(
        stream, "scene",
        {{"file", text(report.scene)},
         {"version", report.version},
         {"nameEncoding", encodingName(names)},
         {"objects", report.objects},
         {"bones", report.bones},
         {"lights", report.lights},
         {"cameras", report.cameras},
         {"notes", texts(report.notes, names)},
         {"skippedLines", report.skippedLines},
         {"firstSkippedLine", report.firstSkippedLine >= 0 ? Json(report.firstSkippedLine + 1) : Json(nullptr)}});
    jsonMember(stream, "module", text(report.modulePath));
    jsonMember(stream, "command", {{"server", text(report.server)}, {"label", text(report.label)}});
    jsonMember(stream, "selectionBefore", texts(report.selectionBefore, names));
    jsonOpen(stream, "lines", '[');
    // sentLineCount is taken once and each line is fetched by index and written straight out, so
    // no list of all lines is held.
    for (std::size_t k = 0, count = sentLineCount(report); k < count; ++k) {
        SentLine line = sentLine(report, k);
        const SimHost &host = report.world->host;
        jsonOpen(stream, nullptr, '{');
        // number is one-based, counting the lines in the order they were sent.
        jsonMember(stream, "number", k + 1);
        jsonMember(stream, "line", text(line.line, names));
        // A line with no item (item below 0) gets an empty path and neither itemNumber nor
        // runtimeId.
        jsonMember(stream, "item", text(line.item >= 0 ? host.pathOf(line.item) : std::string(), names));
        jsonMember(stream, "accepted", line.accepted);
        if (line.item >= 0) {
            jsonMember(stream, "itemNumber",
                       itemNumberText(report.world->numbers[static_cast<std::size_t>(line.item)]));
            jsonMember(stream, "runtimeId", runtimeIdText(host, line.item));
        }
        // why appears only on a refused line.
        if (!line.accepted)
            jsonMember(stream, "why", text(line.why, names));
        jsonClose(stream);
    }
    jsonClose(stream);
    jsonOpen(stream, "messages", '[');
    for (const SimMessage &message : report.messages) {
        // The text "(null)" in text2 becomes JSON null.
        Json row = {{"kind", message.kind},
                    {"title", text(message.title, names)},
                    {"text", text(message.text, names)},
                    {"text2", message.text2 == "(null)" ? Json(nullptr) : text(message.text2, names)}};
        // answer is written only for the two kinds that ask a question.
        if (message.kind == "yesNo" || message.kind == "okCancel")
            row["answer"] = message.answer;
        jsonMember(stream, nullptr, row);
    }
    jsonClose(stream);
    // form is always present: its fields when the form was shown, null otherwise.
    if (report.formShown)
        jsonMember(stream, "form",
                   {{"title", text(report.formTitle, names)},
                    {"shown", formFlags(report.formPreset)},
                    {"answered", formFlags(report.formAnswer)},
                    {"confirmed", report.formConfirmed},
                    {"aboutPresses", report.aboutPresses},
                    {"aboutPanels", report.aboutPanels}});
    else
        jsonMember(stream, "form", nullptr);
    // Picture files are written as UTF-8, whatever encoding the scene's names use.
    jsonMember(stream, "pictures", texts(report.pictures, NameEncoding::utf8));
    jsonMember(stream, "result", report.result);
    jsonOpen(stream, "bones", '[');
    for (const BoneRow &row : report.boneRows) {
        const SimHost &host = report.world->host;
        // notReached is empty for a bone that was reached, and that empty value becomes null
        // below.
        std::string notReached = notReachedText(report, row);
        jsonOpen(stream, nullptr, '{');
        jsonMember(stream, "bone", text(host.pathOf(row.index), names));
        jsonMember(stream, "id", itemNumberText(report.world->numbers[static_cast<std::size_t>(row.index)]));
        jsonMember(stream, "runtimeId", runtimeIdText(host, row.index));
        jsonMember(stream, "inScope", row.inScope);
        jsonMember(stream, "notReached", notReached.empty() ? Json(nullptr) : text(notReached, names));
        jsonMember(stream, "poseExact", row.poseExact);
        jsonMember(stream, "rotationExact", row.rotationExact);
        // before.states is indexed by item index, so it must cover every row.index.
        writeState(stream, "before", report.before.states[static_cast<std::size_t>(row.index)], names);
        writeState(stream, "after", stateAfter(report, row), names);
        jsonClose(stream);
    }
    jsonClose(stream);
    jsonMember(stream, "selectionAfter", texts(report.selectionAfter, names));
    // The guard's part appears only when the run guarded the maps.
    if (report.guarded)
        jsonMember(stream, "weightMapGuard", mapGuardJson(report.check, report.guard, report.refused, report.allowed));
    if (!report.writeError.empty()) {
        jsonMember(stream, "writeError", text(report.writeError, names));
        // The refused values are listed only together with a write error.
        if (!report.refusedValues.empty())
            jsonMember(stream, "refused", texts(report.refusedValues, names));
    }
    // written is null when nothing was written; otherwise it holds the file and its line counts.
    if (report.written.empty())
        jsonMember(stream, "written", nullptr);
    else
        jsonMember(stream, "written",
                   {{"file", text(report.written)},
                    {"changedLines", report.changedLines},
                    {"addedLines", report.addedLines},
                    {"unchanged", report.unchanged}});
    // diff is present only when it was asked for, even when it is empty.
    if (report.diffAsked)
        jsonMember(stream, "diff", text(report.diff, names));
    jsonMember(stream, "bonesChanged", report.bonesChanged);
    jsonMember(stream, "exitStatus", report.exitStatus);
    // error is present only when set, and it is taken as UTF-8.
    if (!report.error.empty())
        jsonMember(stream, "error", text(report.error));
}

}  // namespace

// The document is streamed: schemaVersion first, then the report's fields. The final line end is
// added to the pending text before the last flush.
void printJson(std::FILE *out, const Report &report) {
    JsonStream stream;
    stream.out = out;
    jsonOpen(stream, nullptr, '{');
    jsonMember(stream, "schemaVersion", jsonSchemaVersion);
    writeReport(stream, report);
    jsonClose(stream);
    stream.piece += '\n';
    jsonFlush(stream);
}

void printJsonFailure(std::FILE *out, const Failure &failure) {
    Json whole = document();
    whole.update(failureDocument(failure));
    print(out, whole);
}

void printJsonScene(std::FILE *out, bool first, const std::string &scene, const Report *report,
                    const Failure &failure) {
    // Each entry is printed as it is done, two levels in: in the document's
    // object, in its "scenes" array, which holds entries before this one
    // unless it is the first.
    JsonStream stream;
    stream.out = out;
    // closers and holding describe the two levels beginJsonScenes leaves open: the document object
    // already holds schemaVersion, and the scenes array holds entries unless this is the first
    // one.
    stream.closers = {'}', ']'};
    stream.holding = {true, !first};
    // A scene that failed before giving a report is written as the failure document, with the
    // scene's file added.
    if (report == nullptr) {
        Json entry = failureDocument(failure);
        entry["scene"] = {{"file", text(scene)}};
        jsonMember(stream, nullptr, entry);
    } else {
        jsonOpen(stream, nullptr, '{');
        writeReport(stream, *report);
        jsonClose(stream);
    }
    // Only this entry is written; the array and the object stay open for the next entry or for
    // endJsonScenes.
    jsonFlush(stream);
}

// Either part may be absent: without a world there are no scene, items or selection; without a
// module there are no module or servers.
void printListJson(std::FILE *out, const World *world, const LoadedModule *module) {
    JsonStream stream;
    stream.out = out;
    jsonOpen(stream, nullptr, '{');
    jsonMember(stream, "schemaVersion", jsonSchemaVersion);
    if (world != nullptr) {
        const SimHost &host = world->host;
        NameEncoding names = world->encoding;
        // A world not read from a file gets a null file and version 0.
        jsonMember(stream, "scene",
                   {{"file", world->fromFile ? text(world->sceneName) : Json(nullptr)},
                    {"version", world->fromFile ? world->scene.version : 0},
                    {"nameEncoding", encodingName(names)}});
        // As many items as a large scene has: written a row at a time.
        jsonOpen(stream, "items", '[');
        for (std::size_t i = 0; i < host.items.size(); ++i) {
            const SimItem &item = host.items[i];
            auto index = static_cast<int>(i);
            Json row = {{"id", itemNumberText(world->numbers[i])},
                        {"runtimeId", runtimeIdText(host, index)},
                        {"type", typeWord(item.type)},
                        {"name", text(item.name, names)},
                        {"path", text(host.pathOf(index), names)},
                        {"parent", item.parent >= 0 ? text(host.pathOf(item.parent), names) : Json(nullptr)},
                        {"parentId", item.parent >= 0
                                         ? Json(itemNumberText(world->numbers[static_cast<std::size_t>(item.parent)]))
                                         : Json(nullptr)}};
            // Only bones get the bone member, with their three flags and their map name.
            if (item.type == itemBone)
                row["bone"] = {{"active", (item.flags & boneFlagActive) != 0},
                               {"weightMap", text(item.weightMapName, names)},
                               {"weightMapOnly", (item.flags & boneFlagWeightMapOnly) != 0},
                               {"normalization", (item.flags & boneFlagNormalization) != 0}};
            // bonesFrom may be shorter than items; an item past its end is taken to lend from no
            // object.
            int lender = i < world->bonesFrom.size() ? world->bonesFrom[i] : -1;
            if (lender >= 0)  // UseBonesFrom: the object deforms with these bones
                row["usesBonesOf"] = {{"path", text(host.pathOf(lender), names)},
                                      {"id", itemNumberText(world->numbers[static_cast<std::size_t>(lender)])}};
            jsonMember(stream, nullptr, row);
        }
        jsonClose(stream);
        // The host's current selection, by name, in the scene's encoding.
        jsonMember(stream, "selected", texts(selectionNames(host), names));
    }
    if (module != nullptr) {
        jsonMember(stream, "module", moduleJson(*module));
        // Unlike the items, the servers are built whole in memory and written as one member.
        Json servers = Json::array();
        for (const LoadedServer &server : module->servers)
            servers.push_back({{"class", text(server.serverClass)},
                               {"name", text(server.name)},
                               {"fullLabel", text(server.fullLabel)},
                               {"shortLabel", text(server.shortLabel)}});
        jsonMember(stream, "servers", servers);
    }
    jsonClose(stream);
    stream.piece += '\n';
    jsonFlush(stream);
}

void printVersionJson(std::FILE *out, const LoadedModule *module, const std::string &moduleError) {
    // Inside its own initializer the variable named document hides the function, so the function
    // is reached through ::.
    Json document = ::document();
    document["tool"] = {{"name", "marrowlink-sim"}, {"version", MARROWLINK_VERSION}};
    if (module != nullptr)
        document["module"] = moduleJson(*module);
    else
        document["module"] = {{"error", text(moduleError)}};
    print(out, document);
}

// The schema version first, as in every document.
void beginJsonScenes(std::FILE *out) {
    // Opens the document and its scenes array and leaves both open; printJsonScene then writes
    // each entry, the first with first set, and endJsonScenes closes them.
    std::fprintf(out, "{\n  \"schemaVersion\": %d,\n  \"scenes\": [", jsonSchemaVersion);
}

// Closes the scenes array and the document, putting the run's exit status after the array.
void endJsonScenes(std::FILE *out, int status) { std::fprintf(out, "\n  ],\n  \"exitStatus\": %d\n}\n", status); }

// Every text was made valid UTF-8 on its way in; replace only keeps a mistake
// there from throwing.
std::string jsonDumped(const Json &document) { return document.dump(2, ' ', false, Json::error_handler_t::replace); }
