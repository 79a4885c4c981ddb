// Per-bone actions: select each bone in scope and send the line that changes it.
// "BoneActive", "BoneWeightMapOnly" and "BoneNormalization" flip a setting in the
// host, so each is sent only after the bone's flag word shows it differs.
#include "commands/bone_actions.h"

#include "commands/line.h"
#include "commands/memory.h"
#include "commands/weight_map_options.h"

WeightMapFlags WeightMapOptions = {0, 0, 0};

int runBoneCommand(LayoutGeneric *generic, GlobalLookup globalLookup, CommandKind kind) {
    CommandContext context(globalLookup, generic);
    if (context.requireServices(kind) && context.validateSelection(kind)) {
        context.snapshotSelection();
        applyToBones(context, kind);
    }
    return activationDone;
}

// The first selected item sets the mode. On objects, every entry of the
// snapshot gets its "SelectItem", its first-bone query and "EditObjects" without
// a look at its type: a light after the objects gets its lines and, having no
// bones, nothing more.
void applyToBones(CommandContext &context, CommandKind kind) {
    if (context.selectionType == itemBone) {
        // The one place where the module tests the type of a snapshot entry
        // beyond the first, which the commands' own rules never do: a bone line
        // sent with an object or a light selected (a list Layout never hands
        // out, but a host might) would act on an item the user did not choose,
        // so such an entry is passed over.
        for (std::uint32_t i = 0; i < context.selection.count; ++i)
            if (context.itemInfo->type(context.selection.items[i]) == itemBone)
                applyToBone(context, kind, context.selection.items[i]);
    } else {
        char line[wideLineBufferBytes];
        for (std::uint32_t i = 0; i < context.selection.count; ++i) {
            ItemId object = context.selection.items[i];
            formatItemLine(line, sizeof line, "SelectItem %x", object);
            context.sendCommand(line);
            ItemId bone = context.itemInfo->first(itemBone, object);
            if (bone != nullptr) {
                context.sendCommand("EditBones");
                for (; bone != nullptr; bone = context.itemInfo->next(bone))
                    applyToBone(context, kind, bone);
            }
            context.sendCommand("EditObjects");
        }
    }
    context.restoreSelection();
}

namespace {

// Sends "BoneWeightMapName <name>" with the whole name. A name too long for the
// usual line buffer gets a buffer of its own; only when that cannot be had is
// the line left out, since a cut name would point the bone at the wrong map.
void sendWeightMapName(CommandContext &context, const char *name) {
    char line[lineBufferBytes];
    std::size_t needed = formatTextLine(line, sizeof line, "BoneWeightMapName %s", name);
    if (needed < sizeof line) {
        context.sendCommand(line);
        return;
    }
    auto *longLine = static_cast<char *>(moduleAlloc(needed + 1));
    if (longLine == nullptr)
        return;
    formatTextLine(longLine, needed + 1, "BoneWeightMapName %s", name);
    context.sendCommand(longLine);
    moduleFree(longLine);
}

bool flagSet(unsigned word, unsigned flag) { return (word & flag) != 0; }

}  // namespace

void applyToBone(CommandContext &context, CommandKind kind, ItemId bone) {
    char line[lineBufferBytes];
    formatItemLine(line, sizeof line, "SelectItem %x", bone);
    context.sendCommand(line);
    if (kind == commandWeightMap) {
        // A missing or empty name would send "BoneWeightMapName" without a map
        // name, which wipes the bone's map or makes Layout ask for one.
        const char *name = context.itemInfo->name(bone);
        if (name != nullptr && name[0] != '\0')
            sendWeightMapName(context, name);
        if (WeightMapOptions.adjustBoneSettings == 0)
            return;
        unsigned word = context.boneInfo->flags(bone);
        if ((WeightMapOptions.useWeightMapOnly != 0) == flagSet(word, boneFlagWeightMapOnly))
            return;  // normalization is only brought in line together with weight-map-only
        context.sendCommand("BoneWeightMapOnly");
        // The host may switch normalization on together with weight-map-only, so
        // the normalization is compared with the word as it stands now.
        word = context.boneInfo->flags(bone);
        if ((WeightMapOptions.weightNormalization != 0) == flagSet(word, boneFlagNormalization))
            return;
        context.sendCommand("BoneNormalization");
    } else if (kind == commandActivate) {
        if (!flagSet(context.boneInfo->flags(bone), boneFlagActive))
            context.sendCommand("BoneActive");
    } else if (kind == commandDeactivate) {
        if (flagSet(context.boneInfo->flags(bone), boneFlagActive))
            context.sendCommand("BoneActive");
    }
}
