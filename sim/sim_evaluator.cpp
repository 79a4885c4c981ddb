// The command evaluator of the Layout stand-in: what the simulator does with
// each line the module sends. Layout's own behaviour is followed where it is
// known; where it is not, the choice is marked "assumed".
//
//   SelectItem <id>       selection := [item]; edit mode := the item's type (assumed);
//                         the item becomes the current item of its type.
//   AddToSelection <id>   adds the item to the selected items, at the front of
//                         the list (addOrder = prepend, assumed) or at the end:
//                         the list is kept in order of selection, the most
//                         recent first. An item already selected is selected
//                         again, so it moves to that end too (assumed). Mode
//                         and the other items are left alone.
//   EditObjects           edit mode := objects. A selection that already holds
//                         only objects stays; otherwise it becomes the owning
//                         object of the first selected bone, or the current
//                         object, or the first object of the scene (assumed).
//   EditBones             edit mode := bones. A selection that already holds
//                         only bones stays; otherwise it becomes the first bone
//                         of the first selected object, or nothing (assumed).
//   BoneActive            flips the active flag (bit 0) of every selected bone.
//   BoneWeightMapOnly     flips weight-map-only (bit 3) of every selected bone;
//                         with weightMapOnlyTurnsOnNormalization, switching it on
//                         also switches normalization (bit 4) on.
//   BoneNormalization     flips normalization (bit 4) of every selected bone.
//   BoneWeightMapName <n> sets the weight-map name of every selected bone to the
//                         rest of the line after the one blank, quotes and all.
//   RecordPivotRotation   for every selected item, of any type: pivot rotation +=
//                         rotation; rotation := 0, 0, 0.
//   RecordRestPosition    for every selected bone: rest position := position,
//                         rest rotation := rotation (assumed); length and the
//                         active flag are left alone (assumed).
//
// A line is rejected, and changes nothing, when its command is unknown (names
// are case-sensitive), an argument is missing, extra or malformed, its item
// does not exist, or a bone command finds no selected bone. Every line is
// logged in order with its outcome.
#include "sim/sim_host.h"

#include "sim/sim_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// An item ID as the host reads one from a command line: hex digits of
// either case, a "0x" before them allowed.
bool parseItemId(std::string_view text, std::uintptr_t &value) {
    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    std::uint64_t wide = 0;
    if (!parseHex(digits, wide, 2 * sizeof(std::uintptr_t)))
        return false;
    value = static_cast<std::uintptr_t>(wide);
    return true;
}

// The selected items of a type (any type for -1), in the list's order.
std::vector<int> selectedOf(const SimHost &host, int type) {
    std::vector<int> found;
    for (ItemId id : host.selectionList) {
        int index = host.indexOf(id);
        if (index >= 0 && (type < 0 || host.at(index).type == type))
            found.push_back(index);
    }
    return found;
}

bool onlyType(const SimHost &host, int type) {
    return !host.selectionList.empty() && selectedOf(host, type).size() == host.selectionList.count;
}

// ---- effects on the scene as a whole (item: the line's item, or -1) ----

void selectItem(SimHost &host, int index) {
    int type = host.at(index).type;
    host.current[type] = index;
    host.setSelection({host.idOf(index)});
    host.editMode = type;
}

void addToSelection(SimHost &host, int index) {
    SimItem &added = host.at(index);
    host.current[added.type] = index;
    ItemId id = host.idOf(index);
    if (added.selectedTimes > 0)
        host.selectionList.remove(id);
    else
        ++added.selectedTimes;
    if (host.addOrder == SimAddOrder::prepend)
        host.selectionList.pushFront(id);
    else
        host.selectionList.pushBack(id);
    host.refreshSelection();
}

void editObjects(SimHost &host, int) {
    host.editMode = itemObject;
    if (onlyType(host, itemObject))
        return;
    int chosen = -1;
    std::vector<int> bones = selectedOf(host, itemBone);
    if (!bones.empty())
        chosen = host.at(bones.front()).object;
    if (chosen < 0)
        chosen = host.current[itemObject];
    if (chosen < 0 && !host.itemsOfType[itemObject].empty())
        chosen = host.itemsOfType[itemObject].front();
    host.setSelection(chosen >= 0 ? std::vector<ItemId>{host.idOf(chosen)} : std::vector<ItemId>{});
}

void editBones(SimHost &host, int) {
    host.editMode = itemBone;
    if (onlyType(host, itemBone))
        return;
    std::vector<int> objects = selectedOf(host, itemObject);
    std::vector<ItemId> bones;
    if (!objects.empty() && !host.at(objects.front()).bones.empty())
        bones.push_back(host.idOf(host.at(objects.front()).bones.front()));
    host.setSelection(bones);
}

// ---- effects on each selected item the line needs ----

void recordPivotRotation(const SimHost &, SimItem &item, const std::string &) {
    item.pivotRotation = {item.pivotRotation.x + item.rotation.x, item.pivotRotation.y + item.rotation.y,
                          item.pivotRotation.z + item.rotation.z};
    item.rotation = {};
    ++item.pivotRecords;
}

void boneActive(const SimHost &, SimItem &bone, const std::string &) { bone.flags ^= boneFlagActive; }

void boneWeightMapOnly(const SimHost &host, SimItem &bone, const std::string &) {
    bone.flags ^= boneFlagWeightMapOnly;
    if (host.weightMapOnlyTurnsOnNormalization && (bone.flags & boneFlagWeightMapOnly) != 0)
        bone.flags |= boneFlagNormalization;
}

void boneNormalization(const SimHost &, SimItem &bone, const std::string &) { bone.flags ^= boneFlagNormalization; }

void boneWeightMapName(const SimHost &, SimItem &bone, const std::string &name) {
    bone.weightMapName = name;
    ++bone.weightMapNameSets;
}

void recordRestPosition(const SimHost &, SimItem &bone, const std::string &) {
    bone.restPosition = bone.position;
    bone.restRotation = bone.rotation;
    ++bone.restRecords;
}

enum class Argument {
    none,
    itemId,         // one item ID in hex
    weightMapName,  // the rest of the line, not empty
};

enum class Needs { nothing, anyItem, bone };  // what must be selected; lines that find none are rejected

struct SimCommand {
    const char *name;
    Argument argument;
    Needs needs;
    void (*onScene)(SimHost &, int item);                                     // or null
    void (*onEach)(const SimHost &, SimItem &, const std::string &argument);  // on each needed item, or null
};

// clang-format off
const SimCommand commands[] = {
    {"SelectItem",          Argument::itemId,        Needs::nothing, selectItem,     nullptr},
    {"AddToSelection",      Argument::itemId,        Needs::nothing, addToSelection, nullptr},
    {"EditObjects",         Argument::none,          Needs::nothing, editObjects,    nullptr},
    {"EditBones",           Argument::none,          Needs::nothing, editBones,      nullptr},
    {"RecordPivotRotation", Argument::none,          Needs::anyItem, nullptr,        recordPivotRotation},
    {"BoneActive",          Argument::none,          Needs::bone,    nullptr,        boneActive},
    {"BoneWeightMapOnly",   Argument::none,          Needs::bone,    nullptr,        boneWeightMapOnly},
    {"BoneNormalization",   Argument::none,          Needs::bone,    nullptr,        boneNormalization},
    {"BoneWeightMapName",   Argument::weightMapName, Needs::bone,    nullptr,        boneWeightMapName},
    {"RecordRestPosition",  Argument::none,          Needs::bone,    nullptr,        recordRestPosition},
};
// clang-format on

// The line's argument as its command takes it: the item it names for an item
// ID (else -1), or why the line is rejected.
bool readArgument(const SimHost &host, Argument kind, bool hasArgument, const std::string &argument, int &item,
                  std::string &why) {
    switch (kind) {
    case Argument::none:
        if (hasArgument)
            why = "takes no argument";
        break;
    case Argument::itemId: {
        std::uintptr_t value;
        if (!hasArgument || !parseItemId(argument, value))
            why = "needs one hexadecimal item ID";
        else if ((item = host.indexOf(reinterpret_cast<ItemId>(value))) < 0)
            why = "no such item";
        break;
    }
    case Argument::weightMapName:
        if (argument.empty())
            why = "needs a weight-map name";  // Layout would ask the user for it
        break;
    }
    return why.empty();
}

}  // namespace

int SimHost::evaluate(const char *text) {
    ++linesEvaluated;
    if (countOnly)
        return 1;
    std::string line = text != nullptr ? text : "";
    std::string why;
    bool accepted = apply(line, why);
    if (keepLog)
        log.add(line, accepted, why);
    return accepted ? 1 : 0;
}

bool SimHost::apply(const std::string &line, std::string &why) {
    std::size_t blank = line.find(' ');
    std::string name = line.substr(0, blank);
    bool hasArgument = blank != std::string::npos;
    std::string argument = hasArgument ? line.substr(blank + 1) : "";

    const SimCommand *command = std::find_if(std::begin(commands), std::end(commands),
                                             [&](const SimCommand &known) { return name == known.name; });
    if (command == std::end(commands)) {
        why = "unknown command";
        return false;
    }
    int item = -1;
    if (!readArgument(*this, command->argument, hasArgument, argument, item, why))
        return false;
    std::vector<int> targets;
    if (command->needs != Needs::nothing) {
        bool bones = command->needs == Needs::bone;
        targets = selectedOf(*this, bones ? itemBone : -1);
        if (targets.empty()) {
            why = bones ? "no bone selected" : "no item selected";
            return false;
        }
    }
    if (command->onScene != nullptr)
        command->onScene(*this, item);
    for (int target : targets)
        command->onEach(*this, at(target), argument);
    return true;
}

int SimHost::itemOfLine(std::string_view line) const {
    for (const char *command : {"SelectItem ", "AddToSelection "}) {
        std::size_t length = std::strlen(command);
        std::uintptr_t value;
        if (line.compare(0, length, command) == 0)
            return parseItemId(line.substr(length), value) ? indexOf(reinterpret_cast<ItemId>(value)) : -1;
    }
    return -1;
}
