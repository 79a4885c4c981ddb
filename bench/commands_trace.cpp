// The traced host of the commands benchmark: a real run of the command with
// every service it uses noted into the floor script, call by call.
#include "commands_bench.h"

#include <algorithm>
#include <cstring>

namespace {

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

}  // namespace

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
    for (SimLogEntry entry : host.log)
        textBytes += entry.line.size() + 1;
    script.texts.reserve(textBytes);
    auto fixedText = [&](const std::string &text) {
        const char *&kept = script.fixedLines[text];
        if (kept == nullptr)
            kept = script.keep(text);
        return kept;
    };
    for (SimLogEntry entry : host.log) {
        std::string line(entry.line);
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
    host.log = SimLog();  // its room given back
    scene.reset();
    return script;
}
