// The scene-level oracle of one command run: what the run must have done to
// the simulator's scene, its selection and its log, worked out from the scene
// itself and never by calling module code. The fault-injection tests and the
// command fuzzer share it; checkRun returns the broken rules as text.
//
// How the selection is compared. Layout holds a selection of distinct items of
// one type; the simulator also lets a test hand the module lists that Layout
// never has, with duplicates or mixed types. The restore sends one edit-mode
// line and then "AddToSelection" for every snapshot entry from last to first;
// the evaluator puts each added item at the front, moving it there when it is
// already selected. So:
// - a run that sends no line leaves the list exactly as it was;
// - on a list of one type, the items come back in their order, each once (a
//   duplicate comes back at its first place): compared without duplicates;
// - on a list of mixed types every item is selected again, and the per-bone
//   commands select nothing else but the extra below. A hierarchy command that
//   selected no bone leaves the edit-mode line to meet the user's own list, and
//   on a mixed list the evaluator then picks an item of that mode itself;
// - a command on selected objects may end with a bone selected, and the switch
//   back to objects selects that bone's own object. When that object was not
//   selected, it stays selected too, at the end of the list; it is the one
//   extra allowed. A hierarchy walk gets there when it reached the bone through
//   another object (a bone below a light or camera that hangs below a bone of
//   the selected object, or below an object other than its own: scenes Layout
//   does not build); a per-bone command when the last entry of a mixed list is
//   a bone, which gets an object's lines like every other entry;
// - when an allocation failed, a snapshot entry may have been dropped; it is
//   then neither handled nor restored, so on a list of one type the items
//   afterwards are a subset of those before, and every bone is either handled
//   completely or untouched.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/bone_actions.h"
#include "commands/command_context.h"
#include "commands/hierarchy.h"
#include "commands/memory.h"
#include "commands/weight_map_options.h"
#include "sim/sim_host.h"
#include "sim/sim_panels.h"
#include "sim/sim_text.h"
#include "ui/weight_map_command.h"

namespace oracle {

// ---- the commands, through their entry points ----

// A host with Layout's form and panel services beside its scene services.
struct HostWithForms {
    SimHost host;
    SimPanels panels{host};

    void activate() {
        host.activate();
        panels.activate();
    }
};

struct CommandUnderTest {
    CommandKind kind;
    const char *name;
    int (*run)(HostWithForms &layout);
};

int runWeightMap(HostWithForms &layout);
template <int (*entry)(LayoutGeneric *, GlobalLookup, CommandKind), CommandKind kind>
int runKind(HostWithForms &layout) {
    layout.activate();
    return entry(layout.host.genericRecord(), layout.host.lookup(), kind);
}

// Every command the tests and the fuzzer drive. A command joins by its row.
extern const CommandUnderTest commandsUnderTest[5];

inline bool isHierarchyKind(CommandKind kind) { return kind == commandRecordPivots || kind == commandRest; }

// The services a command cannot run without: withheld, the command stops
// before its first line with a message naming the service (when it can show
// one). The weight-map command looks its form service up only after the
// selection check, and returns 2 without it.
bool needsService(CommandKind kind, const std::string &service);

// The confirmation of the hierarchy commands: title, text with bones selected,
// text with objects selected.
struct Question {
    const char *title;
    const char *bonesText;
    const char *objectsText;
};
Question questionOf(CommandKind kind);

// ---- the scene before a run ----

struct ItemState {
    unsigned flags;
    std::string weightMapName;
    int weightMapNameSets;
    int pivotRecords;
    int restRecords;
    bool operator==(const ItemState &) const = default;
};

struct SceneState {
    std::vector<ItemState> items;
    std::vector<ItemId> selection;
    long liveBlocks;
    WeightMapFlags options;  // the weight-map options the form is preset from
};

SceneState capture(const SimHost &host);

// What the run was asked to do.
struct Expectation {
    CommandKind kind = commandActivate;
    bool confirmed = true;           // kinds 4, 5: the question was answered yes
    SimFormUser form;                // kind 0: what the user does with the options form
    bool formCannotBeMade = false;   // kind 0: the host cannot create the form
    std::set<std::string> withheld;  // services the host did not hand out
    bool allocationFailed = false;   // at least one module allocation failed
    bool hostile = false;            // the host answered out of range: safety rules only
};

// Scripts the user and the host from the expectation.
void prepare(HostWithForms &layout, const Expectation &run);

// The options a confirmed form leaves: each checkbox checked when the value
// the host hands back is above 0; a value the user left alone is the preset.
WeightMapFlags formAnswers(const Expectation &run, const WeightMapFlags &preset);

// ---- the scene model the oracle reads ----

// ---- the lines ----

// ---- the check ----

std::vector<std::string> checkRun(const HostWithForms &layout, const SceneState &before, const Expectation &run,
                                  int result);

}  // namespace oracle
