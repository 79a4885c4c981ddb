// Activate, deactivate and the weight-map names, checked line for line where
// the order is the behaviour and on the simulator's scene afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "commands/bone_actions.h"
#include "commands/line.h"
#include "commands/weight_map_options.h"
#include "test_support.h"
#include "tests/command_oracle.h"

namespace {

int activate(SimHost &host) {
    host.activate();
    return runBoneCommand(host.genericRecord(), host.lookup(), commandActivate);
}
int deactivate(SimHost &host) {
    host.activate();
    return runBoneCommand(host.genericRecord(), host.lookup(), commandDeactivate);
}
// The per-bone lines of the weight-map command with the options as they stand.
void assignWeightMaps(SimHost &host, WeightMapFlags options) {
    host.activate();
    WeightMapOptions = options;
    CommandContext context(host.lookup(), host.genericRecord());
    ASSERT_TRUE(context.validateSelection(commandWeightMap));
    context.snapshotSelection();
    applyToBones(context, commandWeightMap);
}

struct TwoBones {
    SimHost host;
    ItemId o1 = nullptr, o2 = nullptr, b1 = nullptr, b2 = nullptr;
};
// O1 with B1 (inactive) and B2 (active), O2 without bones; O1 and O2 selected, O1 first.
void objectWithOneInactiveBone(TwoBones &s) {
    s.o1 = s.host.addObject("O1");
    s.b1 = s.host.addBone(s.o1, "B1", nullptr, 0);
    s.b2 = s.host.addBone(s.o1, "B2", nullptr, boneFlagActive);
    s.o2 = s.host.addObject("O2");
    s.host.select({s.o1, s.o2});
}

// B1 (active, weight-map-only off, normalization off) and B2 (inactive,
// weight-map-only on, normalization off) below it; B1 and B2 selected, B1 first.
void twoSelectedBones(TwoBones &s) {
    s.o1 = s.host.addObject("O1");
    s.b1 = s.host.addBone(s.o1, "B1", nullptr, boneFlagActive);
    s.b2 = s.host.addBone(s.o1, "B2", s.b1, boneFlagWeightMapOnly);
    s.host.select({s.b1, s.b2});
}

// Activate and deactivate on selected objects and on selected bones, line for
// line: the object loop switches to bones and back for each object with bones,
// the bone loop sends no edit-mode line before the restore, and the flags and
// the selection end as asked.
TEST(RunBoneCommand, SwitchesTheBonesInScopeAndGivesTheSelectionBack) {
    struct Case {
        const char *name;
        void (*scene)(TwoBones &);
        CommandKind kind;
        Lines lines;
        bool b1ActiveAfter, b2ActiveAfter;
    };
    const Case cases[] = {
        {"activate on objects: only the inactive bone gets its line",
         objectWithOneInactiveBone,
         commandActivate,
         {"SelectItem O1", "EditBones", "SelectItem B1", "BoneActive", "SelectItem B2", "EditObjects", "SelectItem O2",
          "EditObjects", "EditObjects", "AddToSelection O2", "AddToSelection O1"},
         true,
         true},
        {"deactivate on objects",
         objectWithOneInactiveBone,
         commandDeactivate,
         {"SelectItem O1", "EditBones", "SelectItem B1", "SelectItem B2", "BoneActive", "EditObjects", "SelectItem O2",
          "EditObjects", "EditObjects", "AddToSelection O2", "AddToSelection O1"},
         false,
         false},
        {"deactivate on bones: no edit-mode line before the restore",
         twoSelectedBones,
         commandDeactivate,
         {"SelectItem B1", "BoneActive", "SelectItem B2", "EditBones", "AddToSelection B2", "AddToSelection B1"},
         false,
         false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        TwoBones s;
        row.scene(s);
        SimHost &host = s.host;
        std::vector<ItemId> before = host.selected();
        bool bonesSelected = host.item(before.front()).type == itemBone;
        EXPECT_EQ(row.kind == commandActivate ? activate(host) : deactivate(host), activationDone);
        EXPECT_EQ(host.namedLines(), row.lines);
        EXPECT_EQ((host.item(s.b1).flags & boneFlagActive) != 0, row.b1ActiveAfter);
        EXPECT_EQ((host.item(s.b2).flags & boneFlagActive) != 0, row.b2ActiveAfter);
        EXPECT_EQ(host.selected(), before);
        EXPECT_EQ(host.editMode, bonesSelected ? itemBone : itemObject);
        EXPECT_TRUE(leftClean(host));
    }
}

TEST(ApplyToBones, WeightMapNamesOnSelectedObjectsLineForLine) {
    TwoBones s;
    objectWithOneInactiveBone(s);
    s.host.item(s.b1).flags |= boneFlagWeightMapOnly;  // settings are left alone with adjust off
    assignWeightMaps(s.host, {0, 1, 1});
    EXPECT_EQ(s.host.namedLines(), (Lines{"SelectItem O1", "EditBones", "SelectItem B1", "BoneWeightMapName B1",
                                          "SelectItem B2", "BoneWeightMapName B2", "EditObjects", "SelectItem O2",
                                          "EditObjects", "EditObjects", "AddToSelection O2", "AddToSelection O1"}));
    EXPECT_EQ(s.host.item(s.b1).weightMapName, "B1");
    EXPECT_EQ(s.host.item(s.b2).weightMapName, "B2");
    EXPECT_EQ(s.host.item(s.b1).flags, boneFlagWeightMapOnly);
    EXPECT_EQ(s.host.selected(), (std::vector<ItemId>{s.o1, s.o2}));
}

TEST(ApplyToBones, WeightMapNamesWithEverySettingOnSelectedBonesLineForLine) {
    TwoBones s;
    twoSelectedBones(s);
    assignWeightMaps(s.host, {1, 1, 1});
    EXPECT_EQ(s.host.namedLines(),
              (Lines{"SelectItem B1", "BoneWeightMapName B1", "BoneWeightMapOnly", "BoneNormalization", "SelectItem B2",
                     "BoneWeightMapName B2", "EditBones", "AddToSelection B2", "AddToSelection B1"}));
    EXPECT_EQ(s.host.item(s.b1).flags, boneFlagActive | boneFlagWeightMapOnly | boneFlagNormalization);
    EXPECT_EQ(s.host.item(s.b2).flags, boneFlagWeightMapOnly);  // its normalization stays off
    EXPECT_EQ(s.host.selected(), (std::vector<ItemId>{s.b1, s.b2}));
}

// How the two settings are brought in line, for one bone: the normalization is
// only ever changed together with weight-map-only.
TEST(ApplyToBone, SettingsRules) {
    struct Case {
        const char *name;
        WeightMapFlags options;
        unsigned before;
        Lines settingLines;
        unsigned after;
    };
    const unsigned only = boneFlagWeightMapOnly, norm = boneFlagNormalization;
    const Case cases[] = {
        {"adjust off leaves both", {0, 1, 1}, 0, {}, 0},
        {"only already right keeps a wrong normalization", {1, 1, 1}, only, {}, only},
        {"only on and normalization on", {1, 1, 1}, 0, {"BoneWeightMapOnly", "BoneNormalization"}, only | norm},
        {"only on, normalization already right", {1, 1, 0}, 0, {"BoneWeightMapOnly"}, only},
        {"only off also brings normalization in line",
         {1, 0, 0},
         only | norm,
         {"BoneWeightMapOnly", "BoneNormalization"},
         0},
        {"only off, normalization wanted on", {1, 0, 1}, only, {"BoneWeightMapOnly", "BoneNormalization"}, norm},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        SimHost host;
        ItemId object = host.addObject("O");
        ItemId bone = host.addBone(object, "Arm", nullptr, row.before);
        host.select({bone});
        assignWeightMaps(host, row.options);
        Lines expected = {"SelectItem Arm", "BoneWeightMapName Arm"};
        expected.insert(expected.end(), row.settingLines.begin(), row.settingLines.end());
        expected.insert(expected.end(), {"EditBones", "AddToSelection Arm"});
        EXPECT_EQ(host.namedLines(), expected);
        EXPECT_EQ(host.item(bone).flags, row.after);
        EXPECT_EQ(host.item(bone).weightMapName, "Arm");
    }
}

// Layout's panel switches normalization on with weight-map-only. Where the
// command does so too, the normalization must still end as asked.
TEST(ApplyToBone, NormalizationEndsAsAskedWhenTheHostSwitchesItOnWithWeightMapOnly) {
    for (bool sideEffect : {false, true})
        for (std::uint8_t wanted : {std::uint8_t{0}, std::uint8_t{1}}) {
            SCOPED_TRACE(testing::Message() << "side effect " << sideEffect << ", wanted " << int(wanted));
            SimHost host;
            host.weightMapOnlyTurnsOnNormalization = sideEffect;
            ItemId object = host.addObject("O");
            ItemId bone = host.addBone(object, "Arm", nullptr, 0);
            host.select({bone});
            assignWeightMaps(host, {1, 1, wanted});
            EXPECT_EQ(host.item(bone).flags, boneFlagWeightMapOnly | (wanted != 0 ? boneFlagNormalization : 0u));
        }
}

TEST(ApplyToBone, NamesAreSentWholeAndAsTheyAre) {
    // The longest name whose line fits the usual buffer, and one more.
    const std::size_t longestUsual = lineBufferBytes - 1 - std::strlen("BoneWeightMapName ");
    const std::string longName(300, 'x');
    const std::string names[] = {"%s%x%n%%", "Arm \"left\" 2", longName, std::string(longestUsual, 'a'),
                                 std::string(longestUsual + 1, 'b')};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        SimHost host;
        ItemId object = host.addObject("O");
        ItemId bone = host.addBone(object, name);
        host.select({bone});
        assignWeightMaps(host, {0, 0, 0});
        EXPECT_EQ(host.lines().at(1), "BoneWeightMapName " + name);
        EXPECT_EQ(host.item(bone).weightMapName, name);
    }
}

// A bone the host gives no name, or an empty one, keeps its map: a
// "BoneWeightMapName" line without a map name would wipe it or make Layout ask
// the user for one (the empty name was found by the command fuzzer, corpus
// entry hand-empty-bone-name). Its other lines still go out.
TEST(ApplyToBone, ABoneWithoutANameOrWithAnEmptyOneKeepsItsMapButGetsItsOtherLines) {
    struct Case {
        const char *name;
        bool nameMissing;
        const char *boneName;
        Lines lines;
    };
    const Case cases[] = {
        {"no name",
         true,
         "Nameless",
         {"SelectItem Nameless", "BoneWeightMapOnly", "SelectItem Named", "BoneWeightMapName Named",
          "BoneWeightMapOnly", "EditBones", "AddToSelection Named", "AddToSelection Nameless"}},
        {"an empty name",
         false,
         "",
         {"SelectItem ", "BoneWeightMapOnly", "SelectItem Named", "BoneWeightMapName Named", "BoneWeightMapOnly",
          "EditBones", "AddToSelection Named", "AddToSelection "}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        SimHost host;
        ItemId object = host.addObject("O1");
        ItemId nameless = host.addBone(object, row.boneName, nullptr, 0);
        ItemId named = host.addBone(object, "Named", nullptr, 0);
        host.item(nameless).nameMissing = row.nameMissing;
        host.item(nameless).weightMapName = "kept";
        host.select({nameless, named});
        assignWeightMaps(host, {1, 1, 0});
        EXPECT_EQ(host.namedLines(), row.lines);
        EXPECT_TRUE(host.rejectedLines().empty());
        EXPECT_EQ(host.item(nameless).weightMapName, "kept");
        EXPECT_EQ(host.item(nameless).flags, boneFlagWeightMapOnly);
    }
}

// The first selected item sets the mode. On bones, an entry of another type
// further down is passed over: "BoneActive" or "BoneWeightMapName" with an
// object or a light selected would act on an item the user did not choose
// (found by the command fuzzer, corpus entries hand-mixed-*). The restore still
// gives every entry back.
TEST(ApplyToBones, OnBonesEntriesOfAnotherTypeArePassedOver) {
    struct Case {
        const char *name;
        CommandKind kind;
        Lines lines;
    };
    const Case cases[] = {
        {"activate",
         commandActivate,
         {"SelectItem B1", "BoneActive", "EditBones", "AddToSelection L1", "AddToSelection O1", "AddToSelection B1"}},
        {"weight map",
         commandWeightMap,
         {"SelectItem B1", "BoneWeightMapName B1", "EditBones", "AddToSelection L1", "AddToSelection O1",
          "AddToSelection B1"}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        SimHost host;
        ItemId o1 = host.addObject("O1");
        ItemId b1 = host.addBone(o1, "B1", nullptr, 0);
        ItemId b2 = host.addBone(o1, "B2", nullptr, 0);
        ItemId light = host.addLight("L1");
        std::vector<ItemId> selection{b1, o1, light};
        host.select(selection);
        if (row.kind == commandWeightMap)
            assignWeightMaps(host, {0, 0, 0});
        else
            activate(host);
        EXPECT_EQ(host.namedLines(), row.lines);
        EXPECT_TRUE(host.rejectedLines().empty());
        EXPECT_EQ(host.item(b2).flags, 0u);  // O1's other bone: O1 is passed over, not opened
        EXPECT_EQ(host.item(b2).weightMapNameSets, 0);
        std::vector<ItemId> after = host.selected();
        EXPECT_EQ(std::set<ItemId>(after.begin(), after.end()), std::set<ItemId>(selection.begin(), selection.end()));
        EXPECT_EQ(after.size(), selection.size());
    }
}

// On objects, every entry of the snapshot is handled as an object without a
// look at its type: its "SelectItem", the query of its first bone (none for a
// light or a bone) and "EditObjects". So a light after the objects gets its
// two lines and nothing else changes.
TEST(ApplyToBones, OnObjectsALightAfterTheObjectsGetsItsLines) {
    SimHost host;
    ItemId o1 = host.addObject("O1");
    ItemId b1 = host.addBone(o1, "B1", nullptr, 0);
    ItemId b2 = host.addBone(o1, "B2", nullptr, boneFlagActive);
    ItemId o2 = host.addObject("O2");
    ItemId b3 = host.addBone(o2, "B3", nullptr, 0);
    ItemId light = host.addLight("L");
    host.select({o1, light});
    const unsigned lightFlags = host.item(light).flags;
    EXPECT_EQ(activate(host), 0);
    EXPECT_EQ(host.namedLines(),
              (Lines{"SelectItem O1", "EditBones", "SelectItem B1", "BoneActive", "SelectItem B2", "EditObjects",
                     "SelectItem L", "EditObjects", "EditObjects", "AddToSelection L", "AddToSelection O1"}));
    EXPECT_TRUE(host.rejectedLines().empty());
    EXPECT_EQ(host.item(b1).flags, boneFlagActive);
    EXPECT_EQ(host.item(b2).flags, boneFlagActive);
    EXPECT_EQ(host.item(b3).flags, 0u);  // O2 was not selected
    EXPECT_EQ(host.item(light).flags, lightFlags);
    EXPECT_EQ(host.selected(), (std::vector<ItemId>{o1, light}));
    EXPECT_EQ(host.editMode, itemObject);
    EXPECT_EQ(host.invalidItemQueries, 0);
}

// A bone in a list of objects (a list Layout never hands out) gets an object's
// lines too and, having no bones of its own, no bone line: its settings stay.
// Layout's switch back to objects then selects the bone's own object, which the
// restore leaves selected beside the entries.
TEST(ApplyToBones, OnObjectsABoneFurtherDownGetsAnObjectsLinesOnly) {
    for (CommandKind kind : {commandActivate, commandWeightMap}) {
        SCOPED_TRACE(kind);
        SimHost host;
        ItemId o1 = host.addObject("O1");
        host.addBone(o1, "B1", nullptr, boneFlagActive);
        ItemId o2 = host.addObject("O2");
        ItemId b2 = host.addBone(o2, "B2", nullptr, 0);
        ItemId light = host.addLight("L1");
        host.select({o1, light, b2});
        if (kind == commandWeightMap)
            assignWeightMaps(host, {1, 1, 1});
        else
            activate(host);
        Lines lines{"SelectItem O1", "EditBones", "SelectItem B1"};
        if (kind == commandWeightMap)
            lines.insert(lines.end(), {"BoneWeightMapName B1", "BoneWeightMapOnly", "BoneNormalization"});
        lines.insert(lines.end(), {"EditObjects", "SelectItem L1", "EditObjects", "SelectItem B2", "EditObjects",
                                   "EditObjects", "AddToSelection B2", "AddToSelection L1", "AddToSelection O1"});
        EXPECT_EQ(host.namedLines(), lines);
        EXPECT_TRUE(host.rejectedLines().empty());
        EXPECT_EQ(host.item(b2).flags, 0u);
        EXPECT_EQ(host.item(b2).weightMapNameSets, 0);
        EXPECT_EQ(host.selected(), (std::vector<ItemId>{o1, light, b2, o2}));
    }
}

// Every command on lists that start with an object and go on with other types,
// checked by the fuzzer's oracle: on objects each entry is handled as an
// object, whatever its type, and the scene and selection end as the oracle says.
TEST(ApplyToBones, EveryCommandOnObjectsFollowedByOtherTypesMeetsTheOracle) {
    for (const oracle::CommandUnderTest &command : oracle::commandsUnderTest) {
        for (int list = 0; list < 3; ++list) {
            SCOPED_TRACE(std::string(command.name) + ", list " + std::to_string(list));
            oracle::HostWithForms layout;
            SimHost &host = layout.host;
            ItemId o1 = host.addObject("O1");
            ItemId b1 = host.addBone(o1, "B1", nullptr, 0);
            host.addBone(o1, "B2", b1, boneFlagActive | boneFlagWeightMapOnly);
            ItemId o2 = host.addObject("O2");
            ItemId b3 = host.addBone(o2, "B3", nullptr, 0);
            ItemId light = host.addLight("L");
            ItemId camera = host.addCamera("C");
            const std::vector<ItemId> lists[] = {{o1, light}, {o1, light, b3}, {o1, camera, o2, light}};
            host.select(lists[list]);
            oracle::Expectation run;
            run.kind = command.kind;
            run.form.values = {{controlAdjustBoneSettings, 1}, {controlUseWeightMapOnly, 1}};
            oracle::prepare(layout, run);
            WeightMapOptions = {0, 0, 0};
            oracle::SceneState before = oracle::capture(host);
            host.clearRecords();
            int result = command.run(layout);
            EXPECT_EQ(oracle::checkRun(layout, before, run, result), std::vector<std::string>{});
            WeightMapOptions = {0, 0, 0};
        }
    }
}

// Every bone in scope ends as asked, every other bone as it was, whatever the
// mix of states; several objects, bones in chains and objects without bones.
TEST(RunBoneCommand, SceneAfterActivateAndDeactivate) {
    for (CommandKind kind : {commandActivate, commandDeactivate}) {
        SCOPED_TRACE(kind);
        SimHost host;
        std::vector<ItemId> objects, inScope, outOfScope;
        for (int o = 0; o < 4; ++o) {
            ItemId object = host.addObject("Object" + std::to_string(o));
            objects.push_back(object);
            ItemId parent = nullptr;
            for (int b = 0; b < o * 2; ++b) {
                parent = host.addBone(object, "Bone" + std::to_string(o) + "_" + std::to_string(b), parent,
                                      b % 3 == 0 ? 0u : boneFlagActive | boneFlagNormalization);
                (o % 2 == 0 ? inScope : outOfScope).push_back(parent);
            }
        }
        std::vector<unsigned> flagsBefore;
        for (ItemId bone : outOfScope)
            flagsBefore.push_back(host.item(bone).flags);
        host.select({objects[2], objects[0]});
        kind == commandActivate ? activate(host) : deactivate(host);
        for (ItemId bone : inScope) {
            EXPECT_EQ((host.item(bone).flags & boneFlagActive) != 0, kind == commandActivate) << host.item(bone).name;
        }
        for (std::size_t i = 0; i < outOfScope.size(); ++i)
            EXPECT_EQ(host.item(outOfScope[i]).flags, flagsBefore[i]);
        EXPECT_EQ(host.selected(), (std::vector<ItemId>{objects[2], objects[0]}));
        EXPECT_TRUE(host.rejectedLines().empty());
    }
}

// Every allocation of the commands fails in turn, once and from then on: the
// commands end with 0, free everything and never send a line for an item they
// lost track of.
TEST(RunBoneCommand, SurvivesEveryAllocationFailing) {
    for (CommandKind kind : {commandActivate, commandDeactivate, commandWeightMap}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        forEachAllocationFailing([kind](AllocationFailure &failure) {
            SimHost host;
            ItemId object = host.addObject("O");
            std::vector<ItemId> bones;
            for (int b = 0; b < 25; ++b)
                bones.push_back(
                    host.addBone(object, std::string(b == 3 ? 120 : 4, 'n') + std::to_string(b), nullptr, 0));
            host.select(bones);
            WeightMapOptions = {1, 1, 1};
            int rc = failure.during([&] {
                return kind == commandWeightMap ? (assignWeightMaps(host, WeightMapOptions), activationDone)
                                                : runBoneCommand(host.genericRecord(), host.lookup(), kind);
            });
            EXPECT_EQ(rc, activationDone);
            EXPECT_TRUE(leftClean(host));
        });
    }
    WeightMapOptions = {0, 0, 0};
}

}  // namespace
