// The five commands on production-size scenes, each beside two floors. The
// floor formats exactly the lines the command sends on that scene (recorded
// once from a real run) and hands them to the same evaluator; the contract
// floor also makes, between them, the host calls the command's contract cannot
// do without (traced from the same run) and one heap block per tree node. Both
// format with their own plainest code, so the module's formatting counts as
// the module's. Every side runs with the simulator's evaluator counting lines
// only, so module / floor is all the module does besides its lines, and
// module / contract floor what it adds on its own: its snapshot, its tree's
// passes, its allocator, its formatting. The program ends with a summary table
// of those ratios, the time per bone and the tree's memory per node
// (scripts/bench.sh runs it with repetitions).
//
// Under callgrind (scripts/bench.sh --callgrind) only the measured runs are
// instrumented, and each benchmark dumps its own instruction count. The traced
// host, the floors and the summary are in files of their own (commands_bench.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <string>
#include <vector>

#include "commands_bench.h"

#include "commands/bone_actions.h"
#include "commands/hierarchy.h"
#include "commands/memory.h"
#include "commands/weight_map_options.h"
#include "sim/sim_host.h"
#include "sim/sim_panels.h"
#include "ui/weight_map_command.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

// [SECTION] Scenes

const SceneShape shapes[5] = {
    {"character", 1, 200, 10, false, benchmark::kMicrosecond},     // one rig, 20 chains of 10
    {"crowd", 1000, 100, 10, false, benchmark::kMillisecond},      // 1,000 rigs of 100 bones
    {"large", 1000, 1000, 10, false, benchmark::kMillisecond},     // 1,000 rigs of 1,000 bones
    {"selected", 1000, 100, 10, true, benchmark::kMillisecond},    // the crowd, its 100,000 bones selected
    {"chain", 1, 100000, 100000, false, benchmark::kMillisecond},  // one chain 100,000 bones deep
};

// Flags a bone starts with, by its place among its object's bones: a third
// inactive; half weight-map-only; half with normalization, so that with every
// option on a quarter of the bones get both setting lines and a quarter one.
unsigned startFlags(int boneNumber) {
    unsigned flags = 0;
    if (boneNumber % 3 != 2)
        flags |= boneFlagActive;
    if (boneNumber % 2 == 1)
        flags |= boneFlagWeightMapOnly;
    if (boneNumber % 4 < 2)
        flags |= boneFlagNormalization;
    return flags;
}

Scene::Scene(const SceneShape &of) : shape(&of) {
    // Every form the command posts is confirmed with every option on.
    panels.defaultFormUser = {
        1, 0, {{controlAdjustBoneSettings, 1}, {controlUseWeightMapOnly, 1}, {controlWeightNormalization, 1}}, {}};
    char name[64];
    host.reserve(static_cast<std::size_t>(of.objects) * static_cast<std::size_t>(of.bonesEach + 1));
    for (int o = 0; o < of.objects; ++o) {
        std::snprintf(name, sizeof name, "Figure%04d", o);
        std::string objectName = name;
        ItemId object = host.addObject(objectName);
        if (!of.bonesMode)
            selection.push_back(object);
        ItemId above = nullptr;
        for (int b = 0; b < of.bonesEach; ++b) {
            std::snprintf(name, sizeof name, "%s_Bone%03d", objectName.c_str(), b);
            above = host.addBone(object, name, b % of.chainLength == 0 ? nullptr : above, startFlags(b));
            if (of.bonesMode)
                selection.push_back(above);
        }
    }
    bones = static_cast<long>(of.objects) * of.bonesEach;
    reset();
}

// Back to the state the scene was built in: what a real run changed in the
// bone flags and the selection is put back, and the evaluator only counts.
void Scene::reset() {
    for (SimItem &item : host.items)
        if (item.type == itemBone) {
            item.flags = startFlags(item.orderIndex);
            std::string().swap(item.weightMapName);  // the names a real run set, freed
        }
    host.select(selection);
    host.countOnly = true;
    host.keepLog = false;
    host.clearRecords();
}

namespace {

// One scene is alive at a time: the benchmarks run scene by scene.
std::unique_ptr<Scene> liveScene;

}  // namespace

Scene &sceneFor(const SceneShape &shape) {
    if (liveScene == nullptr || liveScene->shape != &shape) {
        liveScene.reset();
        liveScene = std::make_unique<Scene>(shape);
    }
    return *liveScene;
}

// [SECTION] The module's runs

const Command commands[6] = {
    {"activate", commandActivate, false},   {"deactivate", commandDeactivate, false},
    {"weightmap", commandWeightMap, false}, {"weightmapform", commandWeightMap, true},
    {"pivots", commandRecordPivots, false}, {"rest", commandRest, false},
};
const Command &restCommand = commands[5];

namespace {

// The weight-map command's work once its form is confirmed with every option
// on (WeightMapOptions is set so in main).
void weightMapWork(SimHost &host, GlobalLookup lookup) {
    CommandContext context(lookup, host.genericRecord());
    if (context.requireServices(commandWeightMap) && context.validateSelection(commandWeightMap)) {
        context.snapshotSelection();
        applyToBones(context, commandWeightMap);
    }
}

}  // namespace

// What the simulator keeps of a run (the question, the names looked up, the
// form) is dropped after each, by the module's runs and the floors' alike.
void forgetRun(Scene &scene, const Command &command) {
    if (command.form) {
        scene.panels.forms.clear();
        scene.panels.calls.clear();
    }
    scene.host.messages.clear();
    scene.host.lookups.clear();
}

void runModule(Scene &scene, const Command &command, GlobalLookup lookup) {
    SimHost &host = scene.host;
    CommandKind kind = command.kind;
    if (lookup == nullptr)
        lookup = host.lookup();
    host.activate();
    if (command.form) {
        scene.panels.activate();
        runWeightMapCommand(host.genericRecord(), lookup);
    } else if (kind == commandWeightMap)
        weightMapWork(host, lookup);
    else if (isHierarchy(kind))
        runHierarchyCommand(host.genericRecord(), lookup, kind);
    else
        runBoneCommand(host.genericRecord(), lookup, kind);
    forgetRun(scene, command);
}

namespace {

// Hands the freed pieces back to the heap as whole blocks (glibc keeps small
// freed blocks apart until told), so each benchmark's runs start from a heap
// of the same shape, whatever was recorded before them.
void tidyHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The measured calls, apart from the set-up's, so a profile can tell them apart.
[[gnu::noinline]] void measuredModuleRun(Scene &scene, const Command &command) {
    CALLGRIND_START_INSTRUMENTATION;
    runModule(scene, command);
    CALLGRIND_STOP_INSTRUMENTATION;
}

[[gnu::noinline]] void measuredFloorRun(const FloorScript &script, LayoutGeneric *generic) {
    CALLGRIND_START_INSTRUMENTATION;
    runFloor(script, generic);
    CALLGRIND_STOP_INSTRUMENTATION;
}

[[gnu::noinline]] void measuredContractRun(FloorScript &script, Scene &scene, const Command &command) {
    CALLGRIND_START_INSTRUMENTATION;
    runContractFloor(script, scene, command);
    CALLGRIND_STOP_INSTRUMENTATION;
}

// [SECTION] What one scene and command cost besides time

struct Recorded {
    FloorScript script;
    long long treePeakBytes = 0;  // building the tree alone
    long long runPeakBytes = 0;   // the whole command
};

// The traced calls must be the contract's, call for call: a trace that missed
// or kept a call would make the contract floor a different floor.
std::string checkContract(Scene &scene, const Command &command, FloorScript &script) {
    std::map<HostCall, long> made;
    for (const Step &step : script.steps)
        ++made[step.call];
    const SceneShape &shape = *scene.shape;
    long items = static_cast<long>(scene.host.items.size());
    std::map<HostCall, long> expected;
    expected[HostCall::line] = static_cast<long>(script.lines.size());
    if (isHierarchy(command.kind)) {
        expected[HostCall::type] = items + 2;  // the context's and marking's first selected item, and every node
        expected[HostCall::firstChild] = items;
        expected[HostCall::nodeBlock] = items;
    } else {
        expected[HostCall::type] = 1;  // the first selected item
        expected[HostCall::first] = shape.bonesMode ? 0 : shape.objects;
        expected[HostCall::next] = shape.bonesMode ? 0 : scene.bones;
        expected[HostCall::flags] = scene.bones;
        expected[HostCall::name] = command.kind == commandWeightMap ? scene.bones : 0;
    }
    for (const auto &[call, count] : expected)
        if (made[call] != count)
            return "the contract floor's trace has " + std::to_string(made[call]) + " calls of kind " +
                   std::to_string(static_cast<int>(call)) + " where " + std::to_string(count) + " were expected";
    // The contract floor sends the same lines.
    scene.reset();
    runContractFloor(script, scene, command);
    if (scene.host.linesEvaluated != static_cast<long>(script.lines.size()))
        return "the contract floor sent " + std::to_string(scene.host.linesEvaluated) + " lines";
    return "";
}

// The script and the memory figures of one scene and command, made once.
std::map<std::string, std::unique_ptr<Recorded>> recordings;

Recorded *recordingFor(Scene &scene, const Command &command, std::string &error) {
    std::string key = std::string(scene.shape->name) + "/" + command.name;
    auto found = recordings.find(key);
    if (found != recordings.end())
        return found->second.get();
    recordings.clear();  // the benchmarks run command by command: one recording at a time
    std::unique_ptr<Recorded> &fresh = recordings[key];
    fresh = std::make_unique<Recorded>();
    fresh->script = recordLines(scene, command);

    // The module in count-only mode must send exactly as many lines.
    SimHost &host = scene.host;
    moduleAllocCountBytes(true);
    runModule(scene, command);
    moduleAllocCountBytes(false);
    fresh->runPeakBytes = moduleAllocPeakBytes();
    if (fresh->script.longest >= 100)
        error = "a line does not fit the floor's buffer";
    if (host.linesEvaluated != static_cast<long>(fresh->script.lines.size()))
        error = "the count-only run sent " + std::to_string(host.linesEvaluated) + " lines, the real run " +
                std::to_string(fresh->script.lines.size());
    std::string contractError = checkContract(scene, command, fresh->script);
    if (!contractError.empty())
        error = contractError;
    if (isHierarchy(command.kind)) {
        host.activate();
        CommandContext context(host.lookup(), host.genericRecord());
        moduleAllocCountBytes(true);
        {
            SceneNode root(nullptr, nullptr, nullptr);
            buildChildren(&root, context.itemInfo);
            fresh->treePeakBytes = moduleAllocPeakBytes();
            destroyChildren(&root);
        }
        moduleAllocCountBytes(false);
    }
    scene.reset();
    tidyHeap();
    return fresh.get();
}

// [SECTION] Benchmarks

void setCounters(benchmark::State &state, const Scene &scene, const Recorded &recorded, bool module, CommandKind kind) {
    auto perIteration = [](double total) {
        return benchmark::Counter(total, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    };
    state.counters["bones"] = static_cast<double>(scene.bones);
    state.counters["lines"] = static_cast<double>(recorded.script.lines.size());
    state.counters["perBone"] = perIteration(static_cast<double>(scene.bones));
    if (module && isHierarchy(kind)) {
        state.counters["treeBytesPerNode"] =
            static_cast<double>(recorded.treePeakBytes) / static_cast<double>(scene.nodes());
        state.counters["runPeakBytesPerNode"] =
            static_cast<double>(recorded.runPeakBytes) / static_cast<double>(scene.nodes());
    } else if (module) {
        state.counters["runPeakBytes"] = static_cast<double>(recorded.runPeakBytes);
    }
}

// What a command benchmark runs: the module, the floor of its lines, or the
// floor of its lines and the host calls of its contract.
enum class Side { module, floor, contract };
const char *const sideNames[] = {"module", "floor", "contract"};

void commandBenchmark(benchmark::State &state, const SceneShape *shape, const Command *command, Side side,
                      const std::string &name) {
    Scene &scene = sceneFor(*shape);
    std::string error;
    Recorded *recorded = recordingFor(scene, *command, error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    SimHost &host = scene.host;
    // One run before counting, so that under callgrind each side is counted on
    // the heap its own runs leave behind, as the timed runs are: the cost of a
    // heap block depends on what the run before freed, and the run before
    // would otherwise be another side's.
    tidyHeap();
    if (side == Side::module)
        measuredModuleRun(scene, *command);
    else if (side == Side::floor)
        measuredFloorRun(recorded->script, host.genericRecord());
    else
        measuredContractRun(recorded->script, scene, *command);
    CALLGRIND_ZERO_STATS;
    if (side == Side::module)
        for (auto _ : state)
            measuredModuleRun(scene, *command);
    else if (side == Side::floor)
        for (auto _ : state)
            measuredFloorRun(recorded->script, host.genericRecord());
    else
        for (auto _ : state)
            measuredContractRun(recorded->script, scene, *command);
    std::string dumped =
        name + " iterations " + std::to_string(state.iterations()) + " bones " + std::to_string(scene.bones);
    CALLGRIND_DUMP_STATS_AT(dumped.c_str());
    setCounters(state, scene, *recorded, side == Side::module, command->kind);
}

// The snapshot alone in the case where it is longest: 100,000 bones appended
// one by one, 10 slots more at a time.
void snapshotBenchmark(benchmark::State &state, const SceneShape *shape) {
    Scene &scene = sceneFor(*shape);
    SimHost &host = scene.host;
    host.activate();
    for (auto _ : state) {
        CommandContext context(host.lookup(), host.genericRecord());
        context.snapshotSelection();
        benchmark::DoNotOptimize(context.selection.count);
        host.lookups.clear();
    }
    state.counters["perBone"] = benchmark::Counter(
        static_cast<double>(scene.bones), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// [SECTION] Parts of the tree commands

// Marking alone on the 100,000 selected bones, with the sorted index and with
// the plain look-up the module falls back to when the index cannot be
// allocated (made to fail here): a pass over the list for every bone node.
void markBenchmark(benchmark::State &state, const SceneShape *shape, bool plainLookUp) {
    Scene &scene = sceneFor(*shape);
    SimHost &host = scene.host;
    host.activate();
    CommandContext context(host.lookup(), host.genericRecord());
    SceneNode root(nullptr, nullptr, nullptr);
    buildChildren(&root, context.itemInfo);
    for (auto _ : state) {
        if (plainLookUp)
            moduleAllocFailAt(1, false);  // the index is the first allocation of markSelected
        markSelected(&root, context.itemInfo, context.interfaceInfo);
        moduleAllocDisarm();
    }
    destroyChildren(&root);
    state.counters["perBone"] = benchmark::Counter(
        static_cast<double>(scene.bones), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Rest on the large scene with one object selected: the tree still covers the
// whole scene, so the time is the tree's, for the lines of 1,000 bones.
void oneObjectBenchmark(benchmark::State &state, const SceneShape *shape) {
    Scene &scene = sceneFor(*shape);
    SimHost &host = scene.host;
    host.select({scene.selection.front()});
    for (auto _ : state)
        runModule(scene, restCommand);
    host.select(scene.selection);
    state.counters["nodes"] = static_cast<double>(scene.nodes());
    state.counters["perNode"] =
        benchmark::Counter(static_cast<double>(scene.nodes()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerBenchmarks() {
    for (const SceneShape &shape : shapes) {
        for (const Command &command : commands)
            for (Side side : {Side::module, Side::floor, Side::contract}) {
                std::string name =
                    std::string(command.name) + "/" + shape.name + "/" + sideNames[static_cast<int>(side)];
                benchmark::RegisterBenchmark(name.c_str(), commandBenchmark, &shape, &command, side, name)
                    ->Unit(shape.unit);
            }
        std::string name = shape.name;
        if (shape.bonesMode) {
            benchmark::RegisterBenchmark(("snapshot/" + name).c_str(), snapshotBenchmark, &shape)->Unit(shape.unit);
            benchmark::RegisterBenchmark(("mark/" + name + "/index").c_str(), markBenchmark, &shape, false)
                ->Unit(shape.unit);
            benchmark::RegisterBenchmark(("mark/" + name + "/plain").c_str(), markBenchmark, &shape, true)
                ->Iterations(1)
                ->Unit(shape.unit);
        }
        if (name == "large")
            benchmark::RegisterBenchmark("rest/large/oneObjectSelected", oneObjectBenchmark, &shape)->Unit(shape.unit);
    }
}

}  // namespace

int main(int argc, char **argv) {
    WeightMapOptions = {1, 1, 1};
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;  // plain columns: the benchmarks have different counters
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    liveScene.reset();
    return 0;
}
