// Report: what one run of a command did, as both printers show it: the
// scene, the module and server, the lines sent, the messages shown, the
// options form, the result, the bones in scope before and after, the selection
// after and what was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/rig_check.h"
#include "module_loader.h"
#include "options.h"
#include "sim/sim_host.h"
#include "world.h"

struct BoneState {
    bool active = false, weightMapOnly = false, normalization = false;
    std::string weightMap;
    SimVector restPosition, restRotation, pivotRotation;
    int restRecords = 0, pivotRecords = 0;
};

// A bone the report shows: its host item index and what the run told of it.
// Its path, IDs and states are read from the world as the row is printed.
struct BoneRow {
    int index = -1;
    bool inScope = false;
    bool poseExact = true;      // rest values can be told
    bool rotationExact = true;  // pivot values can be told
    bool notReached = false;    // in scope, yet no line was sent for it
};

// What stood before the command ran: the bones in scope, in the order the
// command meets them, and every item's bone state.
struct ReportBefore {
    std::vector<int> scope;            // host item indices
    std::vector<std::ptrdiff_t> rank;  // host item index -> place in scope, -1 outside
    std::vector<BoneState> states;     // host item index -> state
};

struct Report {
    NameEncoding encoding = NameEncoding::utf8;  // how names and lines are spelt
    std::string scene;
    int version = 0;
    int objects = 0, bones = 0, lights = 0, cameras = 0;
    std::vector<std::string> notes;
    int skippedLines = 0;       // lines of the file the reader skipped as no statement
    int firstSkippedLine = -1;  // the first of them, counted from 0
    std::string modulePath;
    std::string server, label;
    std::vector<std::string> selectionBefore, selectionAfter;
    // The world the command ran in (borrowed): the lines sent and the bones'
    // paths and states after are read from it as the report is printed, so it
    // outlives the printing. Null when the command did not run.
    const World *world = nullptr;
    ReportBefore before;
    std::vector<SimMessage> messages;
    int result = 0;
    std::vector<BoneRow> boneRows;
    std::string written;                     // path written, when a write was asked and done ("-": standard output)
    bool unchanged = false;                  // the file already held the changed scene and was left alone
    std::string writeError;                  // why a write that was asked was not done
    std::vector<std::string> refusedValues;  // every value that could not be written, when that was why
    // The options form, when the command showed one.
    bool formShown = false;
    std::string formTitle;
    std::vector<int> formPreset, formAnswer;  // adjust, only, normalize as shown and as left
    bool formConfirmed = false;
    int aboutPresses = 0;
    int aboutPanels = 0;                // About panels the module opened
    std::vector<std::string> pictures;  // pictures written
    int changedLines = 0, addedLines = 0;
    // The weight-map guard, for a weightmap run on a scene file: the bones the
    // run pointed at maps their meshes do not have.
    bool guarded = false;
    RigCheck check;
    RigMapGuard guard;
    bool refused = false;    // a write was asked for and the guard stopped it
    bool allowed = false;    // it would have, but for --allow-missing-maps
    bool diffAsked = false;  // --diff: diff holds what --write would change
    std::string diff;
    int bonesChanged = 0;  // bones whose state differs after the command
    int exitStatus = 0;    // the run's exit status for this scene
    std::string error;     // why it is not 0: the refusal, the write error
};

// The report's header: the scene, module, server and the selection the command starts with.
Report startReport(const World &world, const LoadedModule &module, const LoadedServer &server);
ReportBefore takeBefore(const SimHost &host);
// What the command did: lines, messages, bones that are in scope or changed,
// the selection and the options form. The report keeps before and borrows the world.
void recordOutcome(Report &report, const World &world, const Options &options, ReportBefore before, int result);

// A line the module sent, as the host logged it; the views hold while the world does.
struct SentLine {
    std::string_view line;
    int item = -1;  // host index of the item an ID in the line names; -1 for none
    bool accepted = true;
    std::string_view why;
};
std::size_t sentLineCount(const Report &report);
SentLine sentLine(const Report &report, std::size_t k);
// A bone row's state after the command, and why no line reached it ("" when one did).
BoneState stateAfter(const Report &report, const BoneRow &row);
std::string notReachedText(const Report &report, const BoneRow &row);

std::vector<std::string> selectionNames(const SimHost &host);
// The run-time ID of a host item as command lines print it ("%x").
std::string runtimeIdText(const SimHost &host, int index);
