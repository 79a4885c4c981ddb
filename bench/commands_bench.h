// The commands benchmark's shared parts: its scenes and commands, the module's
// runs, the floor script a traced run records, the two floors that replay it
// and the summary reporter. commands_bench.cpp holds the benchmarks and main;
// commands_trace.cpp the traced host; commands_floors.cpp the floors;
// commands_summary.cpp the summary table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "commands/command_context.h"
#include "sim/sim_host.h"
#include "sim/sim_panels.h"

// [SECTION] Scenes

struct SceneShape {
    const char *name;
    int objects;
    int bonesEach;
    int chainLength;  // bones in one chain below the object
    bool bonesMode;   // every bone selected one by one, instead of every object
    benchmark::TimeUnit unit;
};

extern const SceneShape shapes[5];

unsigned startFlags(int boneNumber);

struct Scene {
    const SceneShape *shape;
    SimHost host;
    SimPanels panels{host};  // the options form's services
    std::vector<ItemId> selection;
    long bones = 0;

    explicit Scene(const SceneShape &of);

    // Back to the state the scene was built in: what a real run changed in the
    // bone flags and the selection is put back, and the evaluator only counts.
    void reset();

    long nodes() const { return static_cast<long>(host.items.size()) + 1; }  // the root too
};

// The scene of that shape, built on first use; one is alive at a time.
Scene &sceneFor(const SceneShape &shape);

// [SECTION] The module's runs

struct Command {
    const char *name;
    CommandKind kind;
    bool form;  // the weight-map command with its options form, confirmed by the simulator's user
};

extern const Command commands[6];
extern const Command &restCommand;

inline bool isHierarchy(CommandKind kind) { return kind == commandRecordPivots || kind == commandRest; }

// What the simulator keeps of a run is dropped after each.
void forgetRun(Scene &scene, const Command &command);
void runModule(Scene &scene, const Command &command, GlobalLookup lookup = nullptr);

// [SECTION] The floor

// One line of the floor: a fixed text sent as it is, or a fixed text followed
// by an item's digits or a name, composed into a line buffer first.
struct FloorLine {
    const char *fixed;  // borrowed from the script
    std::size_t fixedLength;
    const char *text;  // the name; borrowed from the script, null for none
    ItemId id;         // the item whose digits follow, or null
    bool composed;
};

// [SECTION] The host calls of the contract floor

// A host call the command's contract makes it ask, or one of its lines. The
// contract floor replays these in the order the real run made them: the
// queries that decide the lines (first and next bone, flags word, name; the
// tree's top-level, child, type and parent queries), the look-ups, question
// and form the command flow asks for, and for the tree commands one heap
// block per node, freed at the end. What the module asks beyond that is its
// own and left out as the run is traced (see the tracer below).
enum class HostCall : std::uint8_t {
    line,       // the script's next line
    nodeBlock,  // one heap block for a node of the tree, holding its item
    first,
    next,
    firstChild,
    nextChild,
    parent,
    type,
    name,
    flags,
    lookup,  // the calls made once a run, whose arguments are in FloorScript::once
    yesNo,
    formCreate,
    formDescribe,
    formHint,
    formSetValue,
    formPost,
    formGetValue,
    formDestroy,
};

struct Step {
    ItemId item;         // the item asked about; nextChild: the parent
    ItemId other;        // nextChild: the child
    std::uint32_t word;  // first: the type; the calls made once: their index in FloorScript::once
    HostCall call;
};

// Arguments of a call made once a run: the module's names, texts and form
// tables, which outlive the run.
struct OnceArgs {
    const void *first = nullptr;
    const void *second = nullptr;
    const void *third = nullptr;
    std::int32_t number = 0;  // lookup: its use; form calls: the kind or the control ID
    std::int32_t value = 0;   // setValue: the value pointed to
};

struct FloorScript {
    std::vector<FloorLine> lines;
    std::vector<Step> steps;  // the contract floor's calls and lines
    std::vector<OnceArgs> once;
    std::vector<void *> nodeBlocks;  // room for every node's block, filled by each run
    // The names and the fixed lines, kept once, end to end in one block: a
    // block per name would leave the heap in small pieces for the runs after.
    std::vector<char> texts;
    std::map<std::string, const char *> fixedLines;
    std::size_t longest = 0;  // characters of the longest line

    const char *keep(const std::string &text) {  // texts has room reserved for all
        const char *kept = texts.data() + texts.size();
        texts.insert(texts.end(), text.c_str(), text.c_str() + text.size() + 1);
        return kept;
    }
};

// Runs the command once for real, tracing its host calls into the script the
// floors replay (commands_trace.cpp).
FloorScript recordLines(Scene &scene, const Command &command);

// The floors (commands_floors.cpp).
void runFloor(const FloorScript &script, LayoutGeneric *generic);
void runContractFloor(FloorScript &script, Scene &scene, const Command &command);

// [SECTION] Summary (commands_summary.cpp)

struct Result {
    double seconds = 0;  // CPU time of one run
    std::map<std::string, double> counters;
};

// The console reporter, also keeping each benchmark's median (or its only run).
struct SummaryReporter : benchmark::ConsoleReporter {
    std::map<std::string, Result> results;

    SummaryReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override;
    const Result *find(const std::string &name) const;
    void printSummary() const;
};
