// The report as JSON through nlohmann-json, in the order a person reads the
// text report.
#include "json_output.h"

#include <cmath>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rig_report.h"
#include "sim/sim_text.h"
#include "spelling.h"

using Json = nlohmann::ordered_json;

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

Json texts(const std::vector<std::string> &values, NameEncoding encoding) {
    Json list = Json::array();
    for (const std::string &value : values)
        list.push_back(text(value, encoding));
    return list;
}

Json document() { return {{"schemaVersion", jsonSchemaVersion}}; }

// Numbers as the shortest text that reads back as the same double; no -0,
// and nothing JSON cannot hold.
Json number(double value) { return value == 0 || !std::isfinite(value) ? 0.0 : value; }
Json vector(const SimVector &v) { return Json::array({number(v.x), number(v.y), number(v.z)}); }

Json state(const BoneState &bone, NameEncoding encoding) {
    return {{"active", bone.active},
            {"weightMap", text(bone.weightMap, encoding)},
            {"weightMapOnly", bone.weightMapOnly},
            {"normalization", bone.normalization},
            {"restPosition", vector(bone.restPosition)},
            {"restDirection", vector(bone.restRotation)},
            {"pivotRotation", vector(bone.pivotRotation)},
            {"restRecorded", bone.restRecords},
            {"pivotRecorded", bone.pivotRecords}};
}

Json formFlags(const std::vector<int> &values) {
    return {{"adjustBoneSettings", values.size() > 0 && values[0] > 0},
            {"useWeightMapOnly", values.size() > 1 && values[1] > 0},
            {"weightNormalization", values.size() > 2 && values[2] > 0}};
}

Json moduleJson(const LoadedModule &module) {
    return {{"file", text(module.path)},
            {"version", module.version.empty() ? Json(nullptr) : text(module.version)},
            {"startupResult", module.startupResult}};
}

void print(std::FILE *out, const Json &document) {
    std::string textOut = jsonDumped(document);
    textOut += '\n';
    std::fputs(textOut.c_str(), out);
}

Json failureDocument(const Failure &failure) {
    return {{"error", text(failure.message)}, {"exitStatus", failure.status}};
}

// The report's fields after those document already holds (the schema
// version of a document of its own; nothing for an entry of several scenes).
Json reportDocument(const Report &report, Json document) {
    NameEncoding names = report.encoding;
    document["scene"] = {
        {"file", text(report.scene)},
        {"version", report.version},
        {"nameEncoding", encodingName(names)},
        {"objects", report.objects},
        {"bones", report.bones},
        {"lights", report.lights},
        {"cameras", report.cameras},
        {"notes", texts(report.notes, names)},
        {"skippedLines", report.skippedLines},
        {"firstSkippedLine", report.firstSkippedLine >= 0 ? Json(report.firstSkippedLine + 1) : Json(nullptr)}};
    document["module"] = text(report.modulePath);
    document["command"] = {{"server", text(report.server)}, {"label", text(report.label)}};
    document["selectionBefore"] = texts(report.selectionBefore, names);
    Json lines = Json::array();
    for (std::size_t k = 0, count = sentLineCount(report); k < count; ++k) {
        SentLine line = sentLine(report, k);
        const SimHost &host = report.world->host;
        Json row = {{"number", k + 1},
                    {"line", text(line.line, names)},
                    {"item", text(line.item >= 0 ? host.pathOf(line.item) : std::string(), names)},
                    {"accepted", line.accepted}};
        if (line.item >= 0) {
            row["itemNumber"] = itemNumberText(report.world->numbers[static_cast<std::size_t>(line.item)]);
            row["runtimeId"] = runtimeIdText(host, line.item);
        }
        if (!line.accepted)
            row["why"] = text(line.why, names);
        lines.push_back(row);
    }
    document["lines"] = lines;
    Json messages = Json::array();
    for (const SimMessage &message : report.messages) {
        Json row = {{"kind", message.kind},
                    {"title", text(message.title, names)},
                    {"text", text(message.text, names)},
                    {"text2", message.text2 == "(null)" ? Json(nullptr) : text(message.text2, names)}};
        if (message.kind == "yesNo" || message.kind == "okCancel")
            row["answer"] = message.answer;
        messages.push_back(row);
    }
    document["messages"] = messages;
    if (report.formShown)
        document["form"] = {{"title", text(report.formTitle, names)},   {"shown", formFlags(report.formPreset)},
                            {"answered", formFlags(report.formAnswer)}, {"confirmed", report.formConfirmed},
                            {"aboutPresses", report.aboutPresses},      {"aboutPanels", report.aboutPanels}};
    else
        document["form"] = nullptr;
    document["pictures"] = texts(report.pictures, NameEncoding::utf8);
    document["result"] = report.result;
    Json bones = Json::array();
    for (const BoneRow &row : report.boneRows) {
        const SimHost &host = report.world->host;
        std::string notReached = notReachedText(report, row);
        bones.push_back({{"bone", text(host.pathOf(row.index), names)},
                         {"id", itemNumberText(report.world->numbers[static_cast<std::size_t>(row.index)])},
                         {"runtimeId", runtimeIdText(host, row.index)},
                         {"inScope", row.inScope},
                         {"notReached", notReached.empty() ? Json(nullptr) : text(notReached, names)},
                         {"poseExact", row.poseExact},
                         {"rotationExact", row.rotationExact},
                         {"before", state(report.before.states[static_cast<std::size_t>(row.index)], names)},
                         {"after", state(stateAfter(report, row), names)}});
    }
    document["bones"] = bones;
    document["selectionAfter"] = texts(report.selectionAfter, names);
    if (report.guarded)
        document["weightMapGuard"] = mapGuardJson(report.check, report.guard, report.refused, report.allowed);
    if (!report.writeError.empty()) {
        document["writeError"] = text(report.writeError, names);
        if (!report.refusedValues.empty())
            document["refused"] = texts(report.refusedValues, names);
    }
    if (report.written.empty())
        document["written"] = nullptr;
    else
        document["written"] = {{"file", text(report.written)},
                               {"changedLines", report.changedLines},
                               {"addedLines", report.addedLines},
                               {"unchanged", report.unchanged}};
    if (report.diffAsked)
        document["diff"] = text(report.diff, names);
    document["bonesChanged"] = report.bonesChanged;
    document["exitStatus"] = report.exitStatus;
    if (!report.error.empty())
        document["error"] = text(report.error);
    return document;
}

}  // namespace

void printJson(std::FILE *out, const Report &report) { print(out, reportDocument(report, document())); }

void printJsonFailure(std::FILE *out, const Failure &failure) {
    Json whole = document();
    whole.update(failureDocument(failure));
    print(out, whole);
}

void printJsonScene(std::FILE *out, bool first, const std::string &scene, const Report *report,
                    const Failure &failure) {
    Json entry = report != nullptr ? reportDocument(*report, Json::object()) : failureDocument(failure);
    if (report == nullptr)
        entry["scene"] = {{"file", text(scene)}};
    // Each entry is printed as it is done, two levels in.
    std::string textOut = jsonDumped(entry), indented = first ? "\n    " : ",\n    ";
    for (char c : textOut) {
        indented += c;
        if (c == '\n')
            indented += "    ";
    }
    std::fputs(indented.c_str(), out);
}

void printListJson(std::FILE *out, const World *world, const LoadedModule *module) {
    Json document = ::document();
    if (world != nullptr) {
        const SimHost &host = world->host;
        NameEncoding names = world->encoding;
        document["scene"] = {{"file", world->fromFile ? text(world->sceneName) : Json(nullptr)},
                             {"version", world->fromFile ? world->scene.version : 0},
                             {"nameEncoding", encodingName(names)}};
        Json items = Json::array();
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
            if (item.type == itemBone)
                row["bone"] = {{"active", (item.flags & boneFlagActive) != 0},
                               {"weightMap", text(item.weightMapName, names)},
                               {"weightMapOnly", (item.flags & boneFlagWeightMapOnly) != 0},
                               {"normalization", (item.flags & boneFlagNormalization) != 0}};
            int lender = i < world->bonesFrom.size() ? world->bonesFrom[i] : -1;
            if (lender >= 0)  // UseBonesFrom: the object deforms with these bones
                row["usesBonesOf"] = {{"path", text(host.pathOf(lender), names)},
                                      {"id", itemNumberText(world->numbers[static_cast<std::size_t>(lender)])}};
            items.push_back(row);
        }
        document["items"] = items;
        document["selected"] = texts(selectionNames(host), names);
    }
    if (module != nullptr) {
        document["module"] = moduleJson(*module);
        Json servers = Json::array();
        for (const LoadedServer &server : module->servers)
            servers.push_back({{"class", text(server.serverClass)},
                               {"name", text(server.name)},
                               {"fullLabel", text(server.fullLabel)},
                               {"shortLabel", text(server.shortLabel)}});
        document["servers"] = servers;
    }
    print(out, document);
}

void printVersionJson(std::FILE *out, const LoadedModule *module, const std::string &moduleError) {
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
    std::fprintf(out, "{\n  \"schemaVersion\": %d,\n  \"scenes\": [", jsonSchemaVersion);
}

void endJsonScenes(std::FILE *out, int status) { std::fprintf(out, "\n  ],\n  \"exitStatus\": %d\n}\n", status); }

// Every text was made valid UTF-8 on its way in; replace only keeps a mistake
// there from throwing.
std::string jsonDumped(const Json &document) { return document.dump(2, ' ', false, Json::error_handler_t::replace); }
