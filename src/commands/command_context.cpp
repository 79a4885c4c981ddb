// CommandContext: service lookup, the selection check, the snapshot and the
// restore that gives the user their selection back.
#include "commands/command_context.h"

#include "commands/line.h"

CommandContext *currentContext = nullptr;

// A value outside the enum, such as the unused 3, falls through to the default name below.
const char *commandDisplayName(CommandKind kind) {
    switch (kind) {
    case commandWeightMap: return "Marrowlink";
    case commandActivate: return "Activate Bones";
    case commandDeactivate: return "Deactivate Bones";
    case commandRecordPivots: return "Record Bone Pivots";
    case commandRest: return "Rest Bones";
    }
    return "Marrowlink";
}

// Services are looked up only when a lookup function is given; otherwise every pointer stays null
// and requireServices reports the first one missing. The selection type is read from the first
// selected item alone, and it stays -1 when it cannot be read, which validateSelection then
// rejects.
CommandContext::CommandContext(GlobalLookup lookup, LayoutGeneric *record) : globalLookup(lookup), generic(record) {
    if (lookup != nullptr) {
        messages = static_cast<MessageService *>(lookup(messageServiceName, 0));
        interfaceInfo = static_cast<InterfaceInfo *>(lookup(interfaceInfoName, 0));
        itemInfo = static_cast<ItemInfoService *>(lookup(itemInfoName, 0));
        boneInfo = static_cast<BoneInfoService *>(lookup(boneInfoName, 0));
        panelServices = static_cast<PanelServices *>(lookup(panelServicesName, 0));
    }
    const ItemId *selected = selectedItems();
    if (selected != nullptr && selected[0] != nullptr && itemInfo != nullptr && itemInfo->type != nullptr)
        selectionType = itemInfo->type(selected[0]);
    currentContext = this;
}

// Destroys the options form only if the form step made it, clears the global pointer so no stale
// context is seen between commands, and frees the snapshot.
CommandContext::~CommandContext() {
    if (formPanel != nullptr && formService != nullptr && formService->destroy != nullptr)
        formService->destroy(formPanel);
    formPanel = nullptr;
    currentContext = nullptr;
    selection.release();
}

const ItemId *CommandContext::selectedItems() const {
    return interfaceInfo != nullptr ? interfaceInfo->selectedItems : nullptr;
}

void CommandContext::showError(const char *text) {
    if (messages != nullptr && messages->error != nullptr)
        messages->error(text, nullptr);
}

// Checks run in a fixed order and only the first missing service is named. For example, a rest
// command whose message service lacks yesNo passes the earlier checks and reports
// messageServiceName.
bool CommandContext::requireServices(CommandKind kind) {
    const char *missing = nullptr;
    if (generic == nullptr || generic->evaluator == nullptr)
        missing = "command evaluator";
    else if (interfaceInfo == nullptr)
        missing = interfaceInfoName;
    else if (itemInfo == nullptr || itemInfo->first == nullptr || itemInfo->next == nullptr ||
             itemInfo->type == nullptr || itemInfo->name == nullptr ||
             ((kind == commandRecordPivots || kind == commandRest) &&
              (itemInfo->firstChild == nullptr || itemInfo->nextChild == nullptr || itemInfo->parent == nullptr)))
        missing = itemInfoName;
    else if ((kind == commandWeightMap || kind == commandActivate || kind == commandDeactivate) &&
             (boneInfo == nullptr || boneInfo->flags == nullptr))
        missing = boneInfoName;
    else if ((kind == commandRecordPivots || kind == commandRest) &&
             (messages == nullptr || messages->yesNo == nullptr))
        missing = messageServiceName;  // the confirmation cannot be asked
    if (missing == nullptr)
        return true;
    // The name is appended only when the prefix fit, since formatTextLine returns the length it
    // needed. A cut prefix is shown without the missing service's name rather than writing past
    // the buffer.
    char text[messageBufferBytes];
    std::size_t used =
        formatTextLine(text, sizeof text, "%s Error: Layout service is not available: ", commandDisplayName(kind));
    if (used < sizeof text)
        formatTextLine(text + used, sizeof text - used, "%s", missing);
    showError(text);
    return false;
}

bool CommandContext::validateSelection(CommandKind kind) {
    const ItemId *selected = selectedItems();
    // Only the first item's type counts here. A light selected first fails even when bones follow
    // it, and an object or bone first passes whatever comes after.
    if (selected == nullptr || selected[0] == nullptr || (selectionType != itemObject && selectionType != itemBone)) {
        char text[messageBufferBytes];
        formatTextLine(text, sizeof text, "%s Error: At least one object or bone must be selected",
                       commandDisplayName(kind));
        showError(text);
        return false;
    }
    return true;
}

void CommandContext::snapshotSelection() {
    const ItemId *selected = selectedItems();
    if (selected == nullptr)
        return;
    // Copies up to the list's null terminator, so later host changes to its list do not alter what
    // the command works on.
    for (const ItemId *id = selected; *id != nullptr; ++id)
        selection.append(*id);
}

// Lines are silently dropped without an evaluator; requireServices refuses to start a command in
// that case.
void CommandContext::sendCommand(const char *line) {
    if (generic != nullptr && generic->evaluator != nullptr)
        generic->evaluator(generic->evaluatorData, line);
}

void CommandContext::restoreSelection() {
    // The edit mode is sent before any AddToSelection line. Items are then added from the last
    // snapshot entry to the first: a snapshot A, B, C sends C, then B, then A.
    sendCommand(selectionType == itemBone ? "EditBones" : "EditObjects");
    char line[lineBufferBytes];
    for (std::uint32_t i = selection.count; i > 0; --i) {
        formatItemLine(line, sizeof line, "AddToSelection %x", selection.items[i - 1]);
        sendCommand(line);
    }
}
