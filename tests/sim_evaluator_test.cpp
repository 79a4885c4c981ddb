// The simulator's command evaluator: the rules every module test stands on.
// One table of command lines with the selection, edit mode and scene before
// and after: what each line selects and in which order, which item the edit
// modes leave selected, which bones a bone line changes, and what a rejected
// line does (nothing but its log entry).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sim/sim_host.h"
#include "test_support.h"

namespace {

// O1 with the active bone B1 and the inactive B2 below it; O2 with the active
// bone C1; O3 without bones; the light L. In the host's order: O1, O2, O3, L.
void bonesOfTwoObjects(SimHost &host) {
    ItemId o1 = host.addObject("O1");
    ItemId b1 = host.addBone(o1, "B1", nullptr, boneFlagActive);
    host.addBone(o1, "B2", b1, 0);
    ItemId o2 = host.addObject("O2");
    host.addBone(o2, "C1", nullptr, boneFlagActive);
    host.addObject("O3");
    host.addLight("L");
}

// A line with every "@Name" replaced by that item's ID as the module prints
// it; "@nothing" is an ID that names no item.
std::string withIds(const SimHost &host, const std::string &line) {
    std::string out;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] != '@') {
            out += line[at++];
            continue;
        }
        std::size_t end = line.find(' ', at);
        std::string name = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        out += name == "nothing" ? simHex(reinterpret_cast<ItemId>(std::uintptr_t{0x1234})) : simHex(host.find(name));
        at = end == std::string::npos ? line.size() : end;
    }
    return out;
}

Lines namesOf(const SimHost &host, const std::vector<ItemId> &ids) {
    Lines names;
    for (ItemId id : ids)
        names.push_back(host.item(id).name);
    return names;
}

// What the lines changed on each item, in the host's order: "B1 inactive",
// "B2 map \"Arm\"", "O1 pivot recorded" and so on.
Lines changes(const std::vector<SimItem> &before, const SimHost &host) {
    const std::pair<unsigned, const char *> flags[] = {{boneFlagActive, "active"},
                                                       {boneFlagWeightMapOnly, "weight-map only"},
                                                       {boneFlagNormalization, "normalization"}};
    Lines changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const SimItem &was = before[i], &now = host.items[i];
        for (auto [flag, name] : flags)
            if ((was.flags & flag) != (now.flags & flag))
                changed.push_back(now.name + ((now.flags & flag) != 0 ? " " : " not ") + name);
        if (was.weightMapName != now.weightMapName)
            changed.push_back(now.name + " map " + now.weightMapName);
        if (was.pivotRecords != now.pivotRecords)
            changed.push_back(now.name + " pivot recorded");
        if (was.restRecords != now.restRecords)
            changed.push_back(now.name + " rest recorded");
    }
    return changed;
}

TEST(SimEvaluator, EachLineChangesTheSelectionAndTheSceneAsLayoutDoes) {
    struct Case {
        const char *name;
        Lines selected;  // before the lines, first selected first
        Lines lines;     // "@Name" stands for the item's ID
        Lines selectedAfter;
        int editModeAfter;
        Lines changed = {};   // see changes()
        Lines rejected = {};  // why each rejected line was rejected, in order
        SimAddOrder addOrder = SimAddOrder::prepend;
        bool normalizationFollows = false;
    };
    const Case cases[] = {
        // Selecting.
        {"SelectItem selects the item alone and edits its type", {"O1", "O2"}, {"SelectItem @B2"}, {"B2"}, itemBone},
        {"AddToSelection puts the item at the front and leaves the edit mode",
         {"O1"},
         {"AddToSelection @B1"},
         {"B1", "O1"},
         itemObject},
        {"re-adding a selected item moves it to the front",
         {"B1", "B2"},
         {"AddToSelection @B2"},
         {"B2", "B1"},
         itemBone},
        {"adding last to first gives the selection back in order",
         {"O3"},
         {"SelectItem @O2", "AddToSelection @O1", "AddToSelection @O3"},
         {"O3", "O1", "O2"},
         itemObject},
        {"a host that appends puts added items at the end",
         {"B2", "B1"},
         {"AddToSelection @B2"},
         {"B1", "B2"},
         itemBone,
         {},
         {},
         SimAddOrder::append},
        // The edit modes.
        {"EditObjects keeps a selection of objects", {"O2", "O1"}, {"EditObjects"}, {"O2", "O1"}, itemObject},
        {"EditObjects with bones selected leaves the first bone's object",
         {"C1", "B1"},
         {"EditObjects"},
         {"O2"},
         itemObject},
        {"EditObjects with no object at hand leaves the current object",
         {"L"},
         {"SelectItem @O3", "SelectItem @L", "EditObjects"},
         {"O3"},
         itemObject},
        {"EditObjects with nothing current leaves the scene's first object",
         {"L"},
         {"EditObjects"},
         {"O1"},
         itemObject},
        {"EditBones keeps a selection of bones", {"B2", "B1"}, {"EditBones"}, {"B2", "B1"}, itemBone},
        {"EditBones with objects selected leaves the first object's first bone",
         {"O2", "O1"},
         {"EditBones"},
         {"C1"},
         itemBone},
        {"EditBones on an object without bones leaves nothing selected", {"O3"}, {"EditBones"}, {}, itemBone},
        // The bone lines act on every selected bone and nothing else.
        {"BoneActive flips every selected bone",
         {"B1", "B2", "O2"},
         {"BoneActive"},
         {"B1", "B2", "O2"},
         itemBone,
         {"B1 not active", "B2 active"}},
        {"BoneWeightMapOnly and BoneNormalization flip their own flag",
         {"C1"},
         {"BoneWeightMapOnly", "BoneNormalization", "BoneNormalization", "BoneNormalization"},
         {"C1"},
         itemBone,
         {"C1 weight-map only", "C1 normalization"}},
        {"weight-map-only switches normalization on where the host does so",
         {"B1"},
         {"BoneWeightMapOnly"},
         {"B1"},
         itemBone,
         {"B1 weight-map only", "B1 normalization"},
         {},
         SimAddOrder::prepend,
         true},
        {"BoneWeightMapName takes the rest of the line, quotes and all",
         {"B1", "C1"},
         {"BoneWeightMapName \"Arm L\" 2"},
         {"B1", "C1"},
         itemBone,
         {"B1 map \"Arm L\" 2", "C1 map \"Arm L\" 2"}},
        {"RecordRestPosition records the selected bones",
         {"B2"},
         {"RecordRestPosition"},
         {"B2"},
         itemBone,
         {"B2 rest recorded"}},
        {"RecordPivotRotation records any selected item",
         {"O3", "B1"},
         {"RecordPivotRotation"},
         {"O3", "B1"},
         itemObject,
         {"B1 pivot recorded", "O3 pivot recorded"}},
        // A rejected line changes nothing; the lines around it still count.
        {"an unknown command",
         {"B1"},
         {"BoneActiv", "BoneActive"},
         {"B1"},
         itemBone,
         {"B1 not active"},
         {"unknown command"}},
        {"command names are case-sensitive", {"O1"}, {"editbones"}, {"O1"}, itemObject, {}, {"unknown command"}},
        {"a bone line with no bone selected",
         {"O1", "O2"},
         {"BoneActive", "RecordRestPosition"},
         {"O1", "O2"},
         itemObject,
         {},
         {"no bone selected", "no bone selected"}},
        {"a record line with nothing selected", {}, {"RecordPivotRotation"}, {}, itemObject, {}, {"no item selected"}},
        {"an ID that names no item",
         {"B1"},
         {"SelectItem @nothing", "AddToSelection @nothing"},
         {"B1"},
         itemBone,
         {},
         {"no such item", "no such item"}},
        {"a selection line without an ID",
         {"B1"},
         {"SelectItem", "AddToSelection O1"},
         {"B1"},
         itemBone,
         {},
         {"needs one hexadecimal item ID", "needs one hexadecimal item ID"}},
        {"an argument to a line that takes none",
         {"O1"},
         {"EditBones now"},
         {"O1"},
         itemObject,
         {},
         {"takes no argument"}},
        {"a weight-map name line without a name",
         {"B1"},
         {"BoneWeightMapName", "BoneWeightMapName "},
         {"B1"},
         itemBone,
         {},
         {"needs a weight-map name", "needs a weight-map name"}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        SimHost host;
        bonesOfTwoObjects(host);
        host.addOrder = row.addOrder;
        host.weightMapOnlyTurnsOnNormalization = row.normalizationFollows;
        std::vector<ItemId> selection;
        for (const std::string &name : row.selected)
            selection.push_back(host.find(name));
        host.select(selection);
        const std::vector<SimItem> before = host.items;
        Lines sent;
        for (const std::string &line : row.lines) {
            sent.push_back(withIds(host, line));
            host.evaluate(sent.back().c_str());
        }
        EXPECT_EQ(namesOf(host, host.selected()), row.selectedAfter);
        EXPECT_EQ(host.editMode, row.editModeAfter);
        EXPECT_EQ(changes(before, host), row.changed);
        EXPECT_EQ(host.lines(), sent);  // every line is logged, accepted or not
        Lines why;
        for (SimLogEntry entry : host.log)
            if (!entry.accepted)
                why.emplace_back(entry.why);
        EXPECT_EQ(why, row.rejected);
        // The list the module reads is the list the evaluator keeps.
        std::vector<ItemId> listed;
        for (const ItemId *id = host.interfaceInfo.selectedItems; *id != nullptr; ++id)
            listed.push_back(*id);
        EXPECT_EQ(listed, host.selected());
    }
}

}  // namespace
