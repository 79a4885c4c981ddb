// The report as JSON through nlohmann-json, in the order a person reads the
// text report.
#include "json_output.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "rig_report.h"
#include "sim/sim_text.h"
#include "text_output.h"

using Json = nlohmann::ordered_json;

Json jsonText(const std::string &value) { return displayText(value); }

Json jsonTexts(const std::vector<std::string> &values) {
    Json list = Json::array();
    for (const std::string &value : values)
        list.push_back(jsonText(value));
    return list;
}

namespace {

Json text(const std::string &value) { return jsonText(value); }
Json texts(const std::vector<std::string> &values) { return jsonTexts(values); }

// Numbers as the shortest text that reads back as the same double; no -0,
// and nothing JSON cannot hold.
Json number(double value) { return value == 0 || !std::isfinite(value) ? 0.0 : value; }
Json vector(const SimVector &v) { return Json::array({number(v.x), number(v.y), number(v.z)}); }

Json state(const BoneState &bone) {
    return {{"active", bone.active},
            {"weightMap", text(bone.weightMap)},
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

void print(std::FILE *out, const Json &document) {
    // Bytes that are no UTF-8 were turned into it above; replace is for a
    // sequence that looks like UTF-8 and is not, so that printing never throws.
    std::string textOut = document.dump(2, ' ', false, Json::error_handler_t::replace);
    textOut += '\n';
    std::fputs(textOut.c_str(), out);
}

}  // namespace

void printJson(std::FILE *out, const Report &report) {
    Json document;
    document["scene"] = {{"file", text(report.scene)},    {"version", report.version},
                         {"objects", report.objects},      {"bones", report.bones},
                         {"lights", report.lights},        {"cameras", report.cameras},
                         {"notes", texts(report.notes)}};
    document["module"] = text(report.modulePath);
    document["command"] = {{"server", text(report.server)}, {"label", text(report.label)}};
    document["selectionBefore"] = texts(report.selectionBefore);
    Json lines = Json::array();
    for (std::size_t k = 0; k < report.lines.size(); ++k) {
        const SentLine &line = report.lines[k];
        Json row = {{"number", k + 1},
                    {"line", text(line.line)},
                    {"item", text(line.item)},
                    {"accepted", line.accepted}};
        if (!line.accepted)
            row["why"] = text(line.why);
        lines.push_back(row);
    }
    document["lines"] = lines;
    Json messages = Json::array();
    for (const SimMessage &message : report.messages) {
        Json row = {{"kind", message.kind},
                    {"title", text(message.title)},
                    {"text", text(message.text)},
                    {"text2", message.text2 == "(null)" ? Json(nullptr) : text(message.text2)}};
        if (message.kind == "yesNo" || message.kind == "okCancel")
            row["answer"] = message.answer;
        messages.push_back(row);
    }
    document["messages"] = messages;
    if (report.formShown)
        document["form"] = {{"title", text(report.formTitle)},
                            {"shown", formFlags(report.formPreset)},
                            {"answered", formFlags(report.formAnswer)},
                            {"confirmed", report.formConfirmed},
                            {"aboutPresses", report.aboutPresses},
                            {"aboutPanels", report.aboutPanels}};
    else
        document["form"] = nullptr;
    document["pictures"] = texts(report.pictures);
    document["result"] = report.result;
    Json bones = Json::array();
    for (const BoneRow &row : report.boneRows)
        bones.push_back({{"bone", text(row.path)},
                         {"id", itemNumberText(row.number)},
                         {"inScope", row.inScope},
                         {"poseExact", row.poseExact},
                         {"rotationExact", row.rotationExact},
                         {"before", state(row.before)},
                         {"after", state(row.after)}});
    document["bones"] = bones;
    document["selectionAfter"] = texts(report.selectionAfter);
    if (report.guarded)
        document["weightMapGuard"] = mapGuardJson(report.check, report.guard, report.refused, report.allowed);
    if (!report.writeError.empty())
        document["writeError"] = text(report.writeError);
    if (report.written.empty())
        document["written"] = nullptr;
    else
        document["written"] = {{"file", text(report.written)},
                               {"changedLines", report.changedLines},
                               {"addedLines", report.addedLines},
                               {"unchanged", report.unchanged}};
    print(out, document);
}

void printJsonFailure(std::FILE *out, const Failure &failure) {
    print(out, {{"error", text(failure.message)}, {"exitStatus", failure.status}});
}
