// The two floors of the commands benchmark: the floor sends the recorded
// lines with its own plainest formatting; the contract floor also makes the
// host calls of the command's contract between them, and one heap block per
// tree node.
#include "commands_bench.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "commands/hierarchy.h"

namespace {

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

}  // namespace

void runFloor(const FloorScript &script, LayoutGeneric *generic) {
    char line[100];
    for (const FloorLine &floorLine : script.lines)
        sendLine(floorLine, generic, line);
}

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
