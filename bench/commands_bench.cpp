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
// instrumented, and each benchmark dumps its own instruction count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <string>
#include <vector>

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

namespace {

// [SECTION] Scenes

struct SceneShape {
    const char *name;
    int objects;
    int bonesEach;
    int chainLength;  // bones in one chain below the object
    bool bonesMode;   // every bone selected one by one, instead of every object
    benchmark::TimeUnit unit;
};

const SceneShape shapes[] = {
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

struct Scene {
    const SceneShape *shape;
    SimHost host;
    SimPanels panels{host};  // the options form's services
    std::vector<ItemId> selection;
    long bones = 0;

    explicit Scene(const SceneShape &of) : shape(&of) {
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
    void reset() {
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

    long nodes() const { return static_cast<long>(host.items.size()) + 1; }  // the root too
};

// One scene is alive at a time: the benchmarks run scene by scene.
std::unique_ptr<Scene> liveScene;

Scene &sceneFor(const SceneShape &shape) {
    if (liveScene == nullptr || liveScene->shape != &shape) {
        liveScene.reset();
        liveScene = std::make_unique<Scene>(shape);
    }
    return *liveScene;
}

// [SECTION] The module's runs

struct Command {
    const char *name;
    CommandKind kind;
    bool form;  // the weight-map command with its options form, confirmed by the simulator's user
};

const Command commands[] = {
    {"activate", commandActivate, false},   {"deactivate", commandDeactivate, false},
    {"weightmap", commandWeightMap, false}, {"weightmapform", commandWeightMap, true},
    {"pivots", commandRecordPivots, false}, {"rest", commandRest, false},
};
const Command &restCommand = commands[5];

bool isHierarchy(CommandKind kind) { return kind == commandRecordPivots || kind == commandRest; }

// The weight-map command's work once its form is confirmed with every option
// on (WeightMapOptions is set so in main).
void weightMapWork(SimHost &host, GlobalLookup lookup) {
    CommandContext context(lookup, host.genericRecord());
    if (context.requireServices(commandWeightMap) && context.validateSelection(commandWeightMap)) {
        context.snapshotSelection();
        applyToBones(context, commandWeightMap);
    }
}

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

void runModule(Scene &scene, const Command &command, GlobalLookup lookup = nullptr) {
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

ItemId parseItem(const std::string &digits) {
    std::uintptr_t value = 0;
    for (char c : digits)
        value = (value << 4) | static_cast<std::uintptr_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return reinterpret_cast<ItemId>(value);
}

// Stands between the module and the simulator's services during the real run
// and notes each call the contract makes. Two kinds of the module's own
// queries are left out: with bones selected, the type of each selected entry
// (the contract asks only the first entry's, at the start) and
// the second reading of a bone's flags word after "BoneWeightMapOnly" (the
// contract compares the normalization with the word read once).
struct Tracer {
    FloorScript *script = nullptr;
    bool perBone = false;
    bool typeAsked = false;
    ItemId flagsReadOf = nullptr;  // the bone whose flags were read since the last "SelectItem"
    // The simulator's own entries, called on from the traced ones.
    ItemInfoService itemInfo{};
    BoneInfoService boneInfo{};
    MessageService messages{};
    XPanelService form{};
    CommandEvaluator evaluator = nullptr;

    void add(HostCall call, ItemId item = nullptr, ItemId other = nullptr, std::uint32_t word = 0) {
        script->steps.push_back({item, other, word, call});
    }
    void addOnce(HostCall call, OnceArgs args) {
        add(call, nullptr, nullptr, static_cast<std::uint32_t>(script->once.size()));
        script->once.push_back(args);
    }
};
Tracer tracer;

ItemId tracedFirst(int type, ItemId object) {
    tracer.add(HostCall::first, object, nullptr, static_cast<std::uint32_t>(type));
    return tracer.itemInfo.first(type, object);
}
ItemId tracedNext(ItemId item) {
    tracer.add(HostCall::next, item);
    return tracer.itemInfo.next(item);
}
ItemId tracedFirstChild(ItemId item) {
    tracer.add(HostCall::nodeBlock, item);  // every node but the root is asked for its first child once
    tracer.add(HostCall::firstChild, item);
    return tracer.itemInfo.firstChild(item);
}
ItemId tracedNextChild(ItemId item, ItemId child) {
    tracer.add(HostCall::nextChild, item, child);
    return tracer.itemInfo.nextChild(item, child);
}
ItemId tracedParent(ItemId item) {
    tracer.add(HostCall::parent, item);
    return tracer.itemInfo.parent(item);
}
int tracedType(ItemId item) {
    if (!tracer.perBone || !tracer.typeAsked)
        tracer.add(HostCall::type, item);
    tracer.typeAsked = true;
    return tracer.itemInfo.type(item);
}
const char *tracedName(ItemId item) {
    tracer.add(HostCall::name, item);
    return tracer.itemInfo.name(item);
}
unsigned tracedFlags(ItemId bone) {
    if (bone != tracer.flagsReadOf)
        tracer.add(HostCall::flags, bone);
    tracer.flagsReadOf = bone;
    return tracer.boneInfo.flags(bone);
}
int tracedYesNo(const char *title, const char *text, const char *text2) {
    tracer.addOnce(HostCall::yesNo, {title, text, text2});
    return tracer.messages.yesNo(title, text, text2);
}
void *tracedLookup(const char *name, int use) {
    tracer.addOnce(HostCall::lookup, {name, nullptr, nullptr, use});
    return SimHost::active->lookup()(name, use);
}
int tracedEvaluate(void *data, const char *line) {
    tracer.add(HostCall::line);
    if (std::strncmp(line, "SelectItem ", 11) == 0)
        tracer.flagsReadOf = nullptr;
    return tracer.evaluator(data, line);
}
void *tracedFormCreate(int kind, const XPanelControl *controls) {
    tracer.addOnce(HostCall::formCreate, {controls, nullptr, nullptr, kind});
    return tracer.form.create(kind, controls);
}
void tracedFormDescribe(void *form, const XPanelControl *data, void *reader, void *writer) {
    tracer.addOnce(HostCall::formDescribe, {data, reader, writer});
    tracer.form.describe(form, data, reader, writer);
}
void tracedFormHint(void *form, std::uint32_t id, const XPanelHintWord *hints) {
    tracer.addOnce(HostCall::formHint, {hints, nullptr, nullptr, static_cast<std::int32_t>(id)});
    tracer.form.hint(form, id, hints);
}
void tracedFormSetValue(void *form, std::uint32_t id, void *value) {
    tracer.addOnce(HostCall::formSetValue,
                   {nullptr, nullptr, nullptr, static_cast<std::int32_t>(id), *static_cast<std::int32_t *>(value)});
    tracer.form.setValue(form, id, value);
}
int tracedFormPost(void *form) {
    tracer.addOnce(HostCall::formPost, {});
    return tracer.form.post(form);
}
void *tracedFormGetValue(void *form, std::uint32_t id) {
    tracer.addOnce(HostCall::formGetValue, {nullptr, nullptr, nullptr, static_cast<std::int32_t>(id)});
    return tracer.form.getValue(form, id);
}
void tracedFormDestroy(void *form) {
    tracer.addOnce(HostCall::formDestroy, {});
    tracer.form.destroy(form);
}

// Runs the command with every service it uses traced into script.
void runTraced(Scene &scene, const Command &command, FloorScript &script) {
    SimHost &host = scene.host;
    tracer = Tracer{};
    tracer.script = &script;
    tracer.perBone = !isHierarchy(command.kind);
    tracer.itemInfo = host.itemInfo;
    tracer.boneInfo = host.boneInfo;
    tracer.messages = host.messageService;
    tracer.form = scene.panels.formService;
    tracer.evaluator = host.generic.evaluator;
    host.itemInfo = {tracedFirst,           tracedNext,   tracedFirstChild,
                     tracedNextChild,       tracedParent, host.itemInfo.unused5,
                     host.itemInfo.unused6, tracedType,   tracedName};
    host.boneInfo.flags = tracedFlags;
    host.messageService.yesNo = tracedYesNo;
    host.generic.evaluator = tracedEvaluate;
    XPanelService &form = scene.panels.formService;
    form.create = tracedFormCreate;
    form.describe = tracedFormDescribe;
    form.hint = tracedFormHint;
    form.setValue = tracedFormSetValue;
    form.post = tracedFormPost;
    form.getValue = tracedFormGetValue;
    form.destroy = tracedFormDestroy;
    runModule(scene, command, tracedLookup);
    host.itemInfo = tracer.itemInfo;
    host.boneInfo = tracer.boneInfo;
    host.messageService = tracer.messages;
    host.generic.evaluator = tracer.evaluator;
    form = tracer.form;
    tracer = Tracer{};
}

// Runs the command once for real (the evaluator applies and logs every line),
// tracing its host calls, and keeps its lines as the floors' script; then puts
// the scene back.
FloorScript recordLines(Scene &scene, const Command &command) {
    SimHost &host = scene.host;
    scene.reset();
    host.countOnly = false;
    host.keepLog = true;
    FloorScript script;
    runTraced(scene, command, script);
    script.steps.shrink_to_fit();
    script.nodeBlocks.resize(static_cast<std::size_t>(std::count_if(
        script.steps.begin(), script.steps.end(), [](const Step &step) { return step.call == HostCall::nodeBlock; })));
    script.lines.reserve(host.log.size());
    std::size_t textBytes = 0;
    for (const SimLogEntry &entry : host.log)
        textBytes += entry.line.size() + 1;
    script.texts.reserve(textBytes);
    auto fixedText = [&](const std::string &text) {
        const char *&kept = script.fixedLines[text];
        if (kept == nullptr)
            kept = script.keep(text);
        return kept;
    };
    for (const SimLogEntry &entry : host.log) {
        const std::string &line = entry.line;
        script.longest = std::max(script.longest, line.size());
        std::size_t blank = line.find(' ');
        if (blank == std::string::npos) {
            script.lines.push_back({fixedText(line), line.size(), nullptr, nullptr, false});
            continue;
        }
        std::string fixed = line.substr(0, blank + 1), rest = line.substr(blank + 1);
        if (fixed == "SelectItem " || fixed == "AddToSelection ")
            script.lines.push_back({fixedText(fixed), fixed.size(), nullptr, parseItem(rest), true});
        else
            script.lines.push_back({fixedText(fixed), fixed.size(), script.keep(rest), nullptr, true});
    }
    host.log.clear();
    host.log.shrink_to_fit();
    scene.reset();
    return script;
}

// Hands the freed pieces back to the heap as whole blocks (glibc keeps small
// freed blocks apart until told), so each benchmark's runs start from a heap
// of the same shape, whatever was recorded before them.
void tidyHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Two hexadecimal digits for each byte value, so the floor prints an ID a
// byte at a time.
struct HexPairs {
    char digits[512];
    HexPairs() {
        for (int byte = 0; byte < 256; ++byte) {
            digits[2 * byte] = "0123456789abcdef"[byte >> 4];
            digits[2 * byte + 1] = "0123456789abcdef"[byte & 0xf];
        }
    }
};
const HexPairs hexPairs;

// The least any sender does for one line: copy the fixed text, then print the
// item's digits (lowercase, no padding) two at a time or copy the name, and
// terminate. The recorded lines all fit the 100-byte buffer.
void composeLine(char *line, const FloorLine &floorLine) {
    std::memcpy(line, floorLine.fixed, floorLine.fixedLength);
    char *end = line + floorLine.fixedLength;
    if (floorLine.text != nullptr) {
        std::size_t length = std::strlen(floorLine.text);
        std::memcpy(end, floorLine.text, length);
        end += length;
    } else {
        auto value = reinterpret_cast<std::uintptr_t>(floorLine.id);
        int digits = value == 0 ? 1 : static_cast<int>((std::bit_width(value) + 3) / 4);
        int i = digits;
        for (; i >= 2; i -= 2, value >>= 8)
            std::memcpy(end + i - 2, hexPairs.digits + 2 * (value & 0xffu), 2);
        if (i == 1)
            end[0] = "0123456789abcdef"[value & 0xfu];
        end += digits;
    }
    *end = '\0';
}

void sendLine(const FloorLine &floorLine, LayoutGeneric *generic, char *line) {
    const char *sent = floorLine.fixed;
    if (floorLine.composed) {
        composeLine(line, floorLine);
        sent = line;
    }
    generic->evaluator(generic->evaluatorData, sent);
}

void runFloor(const FloorScript &script, LayoutGeneric *generic) {
    char line[100];
    for (const FloorLine &floorLine : script.lines)
        sendLine(floorLine, generic, line);
}

// The calls a run makes once: look-ups, the question, the form. Apart from the
// per-item calls, so the loop over those stays the plainest.
[[gnu::noinline]] void replayOnceCall(const Step &step, const OnceArgs &args, Scene &scene, void *&form) {
    SimHost &host = scene.host;
    const XPanelService *formService = &scene.panels.formService;
    switch (step.call) {
    case HostCall::lookup: host.lookup()(static_cast<const char *>(args.first), args.number); break;
    case HostCall::yesNo:
        host.messageService.yesNo(static_cast<const char *>(args.first), static_cast<const char *>(args.second),
                                  static_cast<const char *>(args.third));
        break;
    case HostCall::formCreate:
        form = formService->create(args.number, static_cast<const XPanelControl *>(args.first));
        break;
    case HostCall::formDescribe:
        formService->describe(form, static_cast<const XPanelControl *>(args.first), const_cast<void *>(args.second),
                              const_cast<void *>(args.third));
        break;
    case HostCall::formHint:
        formService->hint(form, static_cast<std::uint32_t>(args.number),
                          static_cast<const XPanelHintWord *>(args.first));
        break;
    case HostCall::formSetValue: {
        std::int32_t value = args.value;
        formService->setValue(form, static_cast<std::uint32_t>(args.number), &value);
        break;
    }
    case HostCall::formPost: formService->post(form); break;
    case HostCall::formGetValue: formService->getValue(form, static_cast<std::uint32_t>(args.number)); break;
    case HostCall::formDestroy: formService->destroy(form); break;
    default: break;
    }
}

// A node of the tree as the tree is defined: its record and room for its
// first 10 children. The size counts: glibc's x86-64 heap keeps freed blocks
// of up to 120 bytes in quick lists, and serves a block of this size (152
// bytes) more slowly than one of the record alone (72).
constexpr std::size_t nodeBytes = sizeof(SceneNode) + 10 * sizeof(SceneNode *);

// The contract floor: the lines as the floor sends them, with the host calls
// of the contract between them where the real run made them, each through the
// service record as the module calls it, its answer unused. The tree's node
// blocks are plain heap blocks of a node's size, freed last first at the end.
void runContractFloor(FloorScript &script, Scene &scene, const Command &command) {
    SimHost &host = scene.host;
    host.activate();
    if (command.form)
        scene.panels.activate();
    const ItemInfoService *itemInfo = &host.itemInfo;
    const BoneInfoService *boneInfo = &host.boneInfo;
    LayoutGeneric *generic = host.genericRecord();
    const FloorLine *nextLine = script.lines.data();
    void **block = script.nodeBlocks.data();
    void *form = nullptr;
    char line[100];
    for (const Step &step : script.steps) {
        switch (step.call) {
        case HostCall::line: sendLine(*nextLine++, generic, line); break;
        case HostCall::nodeBlock:
            *block = std::malloc(nodeBytes);
            if (*block != nullptr)
                std::memcpy(*block, &step.item, sizeof step.item);
            ++block;
            break;
        case HostCall::first: itemInfo->first(static_cast<int>(step.word), step.item); break;
        case HostCall::next: itemInfo->next(step.item); break;
        case HostCall::firstChild: itemInfo->firstChild(step.item); break;
        case HostCall::nextChild: itemInfo->nextChild(step.item, step.other); break;
        case HostCall::parent: itemInfo->parent(step.item); break;
        case HostCall::type: itemInfo->type(step.item); break;
        case HostCall::name: itemInfo->name(step.item); break;
        case HostCall::flags: boneInfo->flags(step.item); break;
        default: replayOnceCall(step, script.once[step.word], scene, form); break;
        }
    }
    while (block != script.nodeBlocks.data())
        std::free(*--block);
    forgetRun(scene, command);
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

// [SECTION] Summary

struct Result {
    double seconds = 0;  // CPU time of one run
    std::map<std::string, double> counters;
};

// The console reporter, also keeping each benchmark's median (or its only run).
struct SummaryReporter : benchmark::ConsoleReporter {
    std::map<std::string, Result> results;

    SummaryReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            bool only = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred || (!median && !only))
                continue;
            Result &result = results[run.run_name.str()];
            result.seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto &[name, counter] : run.counters)
                result.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const Result *find(const std::string &name) const {
        auto found = results.find(name);
        return found != results.end() ? &found->second : nullptr;
    }

    void printSummary() const {
        std::printf(
            "\n| scene | command | module / floor | module / contract floor | module per bone | "
            "floor per bone | contract floor per bone | tree bytes per node |\n");
        std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
        for (const SceneShape &shape : shapes)
            for (const Command &command : commands) {
                std::string base = std::string(command.name) + "/" + shape.name;
                const Result *module = find(base + "/module");
                const Result *floor = find(base + "/floor");
                const Result *contract = find(base + "/contract");
                if (module == nullptr || floor == nullptr)
                    continue;
                char tree[32] = "", contractRatio[32] = "", contractPerBone[32] = "";
                if (module->counters.count("treeBytesPerNode") != 0)
                    std::snprintf(tree, sizeof tree, "%.0f", module->counters.at("treeBytesPerNode"));
                if (contract != nullptr) {
                    std::snprintf(contractRatio, sizeof contractRatio, "%.2f", module->seconds / contract->seconds);
                    std::snprintf(contractPerBone, sizeof contractPerBone, "%.0f ns",
                                  contract->counters.at("perBone") * 1e9);
                }
                std::printf("| %s | %s | %.2f | %s | %.0f ns | %.0f ns | %s | %s |\n", shape.name, command.name,
                            module->seconds / floor->seconds, contractRatio, module->counters.at("perBone") * 1e9,
                            floor->counters.at("perBone") * 1e9, contractPerBone, tree);
            }
        std::printf("\n| command | large / crowd, per bone | selected / crowd, per bone |\n|---|---:|---:|\n");
        for (const Command &command : commands) {
            const Result *crowd = find(std::string(command.name) + "/crowd/module");
            const Result *large = find(std::string(command.name) + "/large/module");
            const Result *selected = find(std::string(command.name) + "/selected/module");
            if (crowd == nullptr)
                continue;
            auto ratio = [&](const Result *other) {
                return other != nullptr ? other->counters.at("perBone") / crowd->counters.at("perBone") : 0.0;
            };
            std::printf("| %s | %.2f | %.2f |\n", command.name, ratio(large), ratio(selected));
        }
        const Result *snapshot = find("snapshot/selected");
        if (snapshot != nullptr) {
            std::printf("\nSnapshot of 100,000 selected bones: %.2f ms a run;", snapshot->seconds * 1e3);
            for (const Command &command : commands)
                if (const Result *module = find(std::string(command.name) + "/selected/module"))
                    std::printf(" %s %.0f%%", command.name, 100.0 * snapshot->seconds / module->seconds);
            std::printf(" of the module's time.\n");
        }
    }
};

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
