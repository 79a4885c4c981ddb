// The activate and deactivate commands, and the per-bone lines they share with
// the weight-map assignment.
#pragma once

#include "commands/command_context.h"

int runBoneCommand(LayoutGeneric *generic, GlobalLookup globalLookup, CommandKind kind);

// Sends the kind's lines for every bone in scope of the context's selection
// snapshot, then gives the selection back.
void applyToBones(CommandContext &context, CommandKind kind);
// Selects bone and sends the kind's lines for it.
void applyToBone(CommandContext &context, CommandKind kind, ItemId bone);
