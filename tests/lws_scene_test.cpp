// The scene-file reader: the real scene files of tests/scenes read as what
// they hold and written back byte for byte; the hand-written rig for what
// those files lack (bones with weight maps, items below bones and lights,
// poses between keys); bad input refused with a message that says what and
// where. The writer's changes are tested in lws_write_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "formats/lws_scene.h"
#include "lws_scene_support.h"
#include "scene_files.h"
#include "sim/lws_host.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// What each real file holds, counted by reading it (the scenes folder's
// README gives the same counts).
struct SceneFacts {
    const char *file;
    int version, objects, bones, lights, cameras, parented;
};
const SceneFacts sceneFacts[] = {
    {"lightwave3D-MCP/WeightTest_rig.lws", 8, 1, 2, 1, 1, 2}, {"assimp/move_x.lws", 5, 1, 0, 1, 1, 0},
    {"assimp/move_x_oldformat_6.lws", 3, 1, 0, 1, 1, 0},      {"assimp/move_x_oldformat_56.lws", 2, 1, 0, 1, 1, 0},
    {"assimp/QuickDraw v.2.2.lws", 3, 20, 0, 1, 1, 19},       {"blender-import-lwo/colors0.lws", 5, 1, 0, 1, 1, 0},
    {"java3d-examples/ballcone.lws", 1, 2, 0, 1, 1, 0},
};

LwsScene load(const std::string &relative) {
    LwsScene scene;
    std::string error;
    EXPECT_TRUE(loadLwsFile(scenesDir() + "/" + relative, scene, error)) << error;
    return scene;
}

LwsScene read(const std::string &text) {
    LwsScene scene;
    std::string error;
    EXPECT_TRUE(readLwsScene(text, scene, error)) << error;
    return scene;
}

std::string parentName(const LwsScene &scene, const LwsItem &item) {
    return item.parent >= 0 ? scene.pathOf(item.parent) : "-";
}

std::string noChangeWrite(const LwsScene &scene) {
    SimHost host;
    std::vector<ItemId> ids;
    fillHost(scene, host, ids);
    std::string out, error;
    EXPECT_TRUE(patchLwsScene(scene, host, ids, out, error)) << error;
    return out;
}

TEST(LwsScene, EveryBundledFileIsInTheTableAndEveryRowIsThere) {
    REQUIRE_SCENES();
    std::set<std::string> listed;
    for (const SceneFacts &facts : sceneFacts) {
        listed.insert(facts.file);
        EXPECT_TRUE(fs::exists(scenesDir() + "/" + facts.file)) << facts.file;
    }
    for (const auto &entry : fs::recursive_directory_iterator(scenesDir())) {
        if (entry.path().extension() == ".lws") {
            // The table names files with '/', which every system takes; the
            // directory walk gives Windows' '\\' until asked for the generic form.
            EXPECT_EQ(listed.count(fs::relative(entry.path(), scenesDir()).generic_string()), 1u) << entry.path();
        }
    }
}

TEST(LwsScene, EveryBundledFileReadsAsWhatItHolds) {
    REQUIRE_SCENES();
    for (const SceneFacts &facts : sceneFacts) {
        SCOPED_TRACE(facts.file);
        LwsScene scene = load(facts.file);
        EXPECT_EQ(scene.version, facts.version);
        EXPECT_EQ(scene.count(itemObject), facts.objects);
        EXPECT_EQ(scene.count(itemBone), facts.bones);
        EXPECT_EQ(scene.count(itemLight), facts.lights);
        EXPECT_EQ(scene.count(itemCamera), facts.cameras);
        int parented = 0;
        for (const LwsItem &item : scene.items)
            parented += item.parentLine >= 0 ? 1 : 0;
        EXPECT_EQ(parented, facts.parented);

        // The simulator holds the same items, parents and bones per object.
        SimHost host;
        std::vector<ItemId> ids;
        fillHost(scene, host, ids);
        ASSERT_EQ(host.items.size(), scene.items.size());
        EXPECT_EQ(host.itemsOfType[itemObject].size(), static_cast<std::size_t>(facts.objects));
        EXPECT_EQ(host.allBones().size(), static_cast<std::size_t>(facts.bones));
        for (std::size_t i = 0; i < scene.items.size(); ++i) {
            const LwsItem &item = scene.items[i];
            const SimItem &simItem = host.item(ids[i]);
            EXPECT_EQ(simItem.name, item.name);
            EXPECT_EQ(simItem.type, item.type);
            EXPECT_EQ(simItem.parent, item.parent >= 0 ? host.indexOf(ids[static_cast<std::size_t>(item.parent)]) : -1);
            if (item.type == itemBone) {
                EXPECT_EQ(simItem.object, host.indexOf(ids[static_cast<std::size_t>(item.object)]));
            }
        }
        // Layout opens a scene with its current object selected.
        if (facts.objects > 0) {
            EXPECT_EQ(host.selected(), std::vector<ItemId>{ids[0]});
        }
    }
}

TEST(LwsScene, NamesAndParentsOfTheRigAndTheForwardReference) {
    REQUIRE_SCENES();
    LwsScene rig = load("lightwave3D-MCP/WeightTest_rig.lws");
    std::vector<std::string> items;
    for (std::size_t i = 0; i < rig.items.size(); ++i)
        items.push_back(rig.pathOf(static_cast<int>(i)) + " < " + parentName(rig, rig.items[i]));
    EXPECT_EQ(items, (Lines{"WeightTest < -", "WeightTest/WT_Lower < WeightTest",
                            "WeightTest/WT_Upper < WeightTest/WT_Lower", "Light < -", "Camera < -"}));
    const LwsItem &lower = rig.items[1];
    EXPECT_EQ(lower.number, 0x40000000u);
    EXPECT_EQ(rig.items[2].number, 0x40010000u);
    EXPECT_TRUE(lower.active);
    EXPECT_EQ(lower.weightMapName, "");
    EXPECT_EQ(lower.restDirection, (SimVector{0, -90, 0}));
    EXPECT_EQ(rig.items[2].restPosition, (SimVector{0, 0, 0.5}));
    // The pitch key holds -pi/2 in single precision; the host gets degrees.
    SimHost host;
    std::vector<ItemId> ids;
    fillHost(rig, host, ids);
    EXPECT_NEAR(host.item(ids[1]).rotation.y, -90.0, 1e-5);
    EXPECT_TRUE(poseIsExact(rig, lower, true, true, nullptr));
    EXPECT_EQ(host.bonesOf(ids[0]), (std::vector<ItemId>{ids[1], ids[2]}));
    EXPECT_EQ(host.item(ids[1]).children, std::vector<int>{host.indexOf(ids[2])});

    LwsScene quickDraw = load("assimp/QuickDraw v.2.2.lws");
    const LwsItem &chassis = quickDraw.items[0];
    EXPECT_EQ(chassis.name, "QuickDraw--Chasis");
    EXPECT_EQ(parentName(quickDraw, chassis), "Quick Draw == HANDLE == MASTER");  // declared 14 items later
    EXPECT_EQ(quickDraw.items[13].name, "Quick Draw -- magnet -- Arm");
    EXPECT_EQ(parentName(quickDraw, quickDraw.items[13]), "QuickDraw--Arm-Tip");
    EXPECT_EQ(parentName(quickDraw, quickDraw.items[14]), "-");
}

TEST(LwsScene, OldVersionsGiveTheImplicitCameraAndThePoseOfTheirOwnLayouts) {
    REQUIRE_SCENES();
    LwsScene one = load("java3d-examples/ballcone.lws");
    EXPECT_EQ(one.items.back().type, itemCamera);
    EXPECT_EQ(one.items.back().name, "Camera");
    EXPECT_EQ(one.items[2].name, "Light");
    // Version 1: one key of nine values, degrees as written.
    SimHost host;
    std::vector<ItemId> ids;
    fillHost(one, host, ids);
    EXPECT_EQ(host.item(ids[2]).position, (SimVector{-163.7345, 2, 44.50352}));
    EXPECT_EQ(host.item(ids[2]).rotation, (SimVector{45, 35, 0}));
    EXPECT_FALSE(poseIsExact(one, one.items[1], true, false, nullptr));  // three keys, none at frame 1

    // Versions 1-2 name a parent object by its number, counted from 1 (assumed; 0 is none).
    LwsScene parented = read(
        "LWSC\n1\n\nLoadObject a.lwo\nLoadObject b.lwo\nParentObject 1\n"
        "LoadObject c.lwo\nParentObject 0\n");
    EXPECT_EQ(parentName(parented, parented.items[1]), "a");
    EXPECT_EQ(parentName(parented, parented.items[2]), "-");

    // Version 2: channel by channel.
    LwsScene two = load("assimp/move_x_oldformat_56.lws");
    SimHost host2;
    fillHost(two, host2, ids);
    EXPECT_EQ(host2.item(ids[1]).rotation, (SimVector{45, 35, 0}));
    EXPECT_EQ(host2.item(ids[2]).position, (SimVector{-0.1, 0.95, -6.384}));

    // Version 5: a key at the current frame 40 of three (0, 20, 40).
    LwsScene five = load("assimp/move_x.lws");
    LwsPoseValue x = five.poseValue(five.items[0], 0);
    EXPECT_TRUE(x.exact) << x.why;
    EXPECT_EQ(x.value, -2.3748657703399658);
}

TEST(LwsScene, WritingWithoutAChangeGivesTheFileBackByteForByte) {
    REQUIRE_SCENES();
    for (const SceneFacts &facts : sceneFacts) {
        SCOPED_TRACE(facts.file);
        std::string original = readFile(scenesDir() + "/" + facts.file);
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(noChangeWrite(read(original)), original);
        // The same with Windows line ends, and with the last line end cut off.
        std::string crlf = withCrlf(original);
        LwsScene scene = read(crlf);
        EXPECT_EQ(scene.dominantEnd, "\r\n");
        EXPECT_EQ(scene.items.size(), read(original).items.size());
        EXPECT_EQ(noChangeWrite(scene), crlf);
        std::string cut = original.substr(0, original.size() - 1);
        EXPECT_EQ(noChangeWrite(read(cut)), cut);
    }
}

TEST(LwsScene, TheHandWrittenRigReadsItsHierarchyAndSettings) {
    RigScene rig;
    loadRig(rig, handWrittenRig());
    std::vector<std::string> items;
    for (std::size_t i = 0; i < rig.scene.items.size(); ++i)
        items.push_back(rig.scene.pathOf(static_cast<int>(i)) + " < " + parentName(rig.scene, rig.scene.items[i]));
    EXPECT_EQ(items, (Lines{"Rig < -", "Rig/Root < Rig", "Rig/Arm < Rig/Hand", "Rig/Hand < Rig/Root", "Prop < Rig/Hand",
                            "Lantern < Key", "Key < -", "Cam < -"}));
    EXPECT_EQ(rig.scene.items[3].number, 0x40020000u);
    const SimItem &root = rig.host.item(rig.root), &arm = rig.host.item(rig.arm);
    EXPECT_EQ(root.flags, boneFlagActive);  // no BoneActive line: read as active, and said so
    EXPECT_EQ(rig.scene.notes, Lines{"bone 'Rig/Root' has no BoneActive line: read as active"});
    EXPECT_EQ(arm.flags, boneFlagWeightMapOnly);
    EXPECT_EQ(arm.weightMapName, "arm_old");
    EXPECT_EQ(arm.position, (SimVector{0, 0, 0.5}));
    EXPECT_NEAR(arm.rotation.y, 0.2 * 180 / 3.14159265358979323846, 1e-12);  // the key at frame 10
    EXPECT_NEAR(root.rotation.x, 0.5 * 180 / 3.14159265358979323846, 1e-12);
    std::string why;
    EXPECT_FALSE(poseIsExact(rig.scene, rig.scene.items[3], true, true, &why));
    EXPECT_NE(why.find("bank channel has 2 keys and none at the current frame 10"), std::string::npos) << why;
    // Children in file order: Hand holds Arm, then Prop.
    EXPECT_EQ(rig.host.item(rig.hand).children,
              (std::vector<int>{rig.host.indexOf(rig.arm), rig.host.indexOf(rig.ids[4])}));
}

// ---- bad input ----

// UseBonesFrom: an object deforms with the bones of another. Real rigs keep
// the skeleton on a null or a bone layer and the weight maps on the meshes
// that borrow it. Up to version 4 the value counts objects from 1 in file
// order (nulls included, later objects too), from version 5 on it is the
// object's item number. A value that names no object is a note, and the object
// keeps its own bones.
TEST(LwsScene, UseBonesFromNamesTheObjectWhoseBonesAnObjectDeformsWith) {
    struct Case {
        int version;
        const char *value;
        int bonesFrom;     // index into the items; -1 for its own bones
        const char *note;  // the note's text, when it gives one
    };
    const Case cases[] = {
        {3, "3", 3, nullptr},   // the third object: the null declared after the light
        {3, "1", -1, nullptr},  // itself: its own bones, nothing to say
        {4, "3", 3, nullptr},
        {3, "4", -1,
         "line 5: UseBonesFrom 4 of object 'Body' names no object (the scene has 3): 'Body' deforms with its own "
         "bones"},
        {3, "0", -1,
         "line 5: UseBonesFrom 0 of object 'Body' names no object (the scene has 3): 'Body' deforms with its own "
         "bones"},
        {3, "Skeleton", -1,
         "line 5: UseBonesFrom Skeleton of object 'Body' names no object (the scene has 3): 'Body' deforms with its "
         "own bones"},
        {5, "10000002", 3, nullptr},
        {8, "10000002", 3, nullptr},
        {5, "3", -1,
         "line 5: UseBonesFrom 3 of object 'Body' names no object (no item is 00000003): 'Body' deforms with its own "
         "bones"},
        {5, "10000007", -1,
         "line 5: UseBonesFrom 10000007 of object 'Body' names no object (no item is 10000007): 'Body' deforms with "
         "its own bones"},
        {5, "20000000", -1,
         "line 5: UseBonesFrom 20000000 of object 'Body' names no object (20000000 is light 'Light'): 'Body' deforms "
         "with its own bones"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(std::to_string(row.version) + ": UseBonesFrom " + row.value);
        bool ids = row.version >= 4;
        std::string text = "LWSC\n" + std::to_string(row.version) + "\n\nLoadObjectLayer 1 " +
                           (ids ? "10000000 " : "") + "Body.lwo\nUseBonesFrom " + row.value + "\nLoadObjectLayer 1 " +
                           (ids ? "10000001 " : "") + "Prop.lwo\nAddLight" + (ids ? " 20000000" : "") +
                           "\nLightName Light\nAddNullObject " + (ids ? "10000002 " : "") + "Skeleton\nAddBone" +
                           (ids ? " 40000002" : "") + "\nBoneName Hips\nBoneActive 1\n";
        LwsScene scene = read(text);
        ASSERT_EQ(scene.items.size(), 5u);
        EXPECT_EQ(scene.items[0].bonesFromLine, 4);
        EXPECT_EQ(scene.items[0].bonesFrom, row.bonesFrom);
        EXPECT_EQ(scene.items[1].bonesFrom, -1);
        EXPECT_EQ(scene.items[1].bonesFromLine, -1);
        EXPECT_EQ(scene.notes, row.note != nullptr ? Lines{row.note} : Lines{});
        // The line is read, not written: the scene comes back byte for byte.
        EXPECT_EQ(noChangeWrite(scene), text);
    }
}

struct BadScene {
    const char *name;
    std::string text;
    const char *message;
};

std::string rigWithout(const std::string &cut) {
    std::string text = handWrittenRig();
    return text.substr(0, text.find(cut));
}
std::string rigReplacing(const std::string &from, const std::string &to) {
    std::string text = handWrittenRig();
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(LwsScene, BadInputIsRefusedWithWhatAndWhere) {
    const BadScene cases[] = {
        {"empty file", "", "not a LightWave scene: the first line is not \"LWSC\""},
        {"another format", "\x89PNG\r\n\x1a\n", "not a LightWave scene: the first line is not \"LWSC\""},
        {"no version", "LWSC\n\nFirstFrame 1\n", "not a LightWave scene: line 2 should hold the format version"},
        {"version 0", "LWSC\n0\n", "unsupported scene version 0: this reader knows LWSC versions 1, 2, 3, 4, 5 and 8"},
        {"version 6", "LWSC\n6\n", "unsupported scene version 6"},
        {"version 7", "LWSC\n7\n", "unsupported scene version 7"},
        {"version 9", "LWSC\n9\n", "unsupported scene version 9"},
        {"cut inside an envelope", rigWithout("  Behaviors 1 1\n}\nChannel 4"),
         "the file ends inside this block (no closing '}'): truncated scene"},
        {"cut inside plug-in data", rigWithout("EndPlugin\n\nAddNullObject Prop"),
         "the file ends inside this plug-in's data (no EndPlugin): truncated scene"},
        {"cut inside old motion data",
         "LWSC\n1\n\nLoadObject a.lwo\nObjectMotion (unnamed)\n  9\n  2\n  0 0 0 0 0 0 1 1 1\n",
         "line 5: the motion data that starts here ends with the file"},
        {"a stray closing brace", rigReplacing("BoneFalloffType 5\n", "}\n"),
         "'}' closes a block that was never opened"},
        {"a bone before any object", "LWSC\n3\n\nAddBone\nBoneName Lost\n", "line 4: AddBone comes before any object"},
        {"a bone naming an object that is not there", "LWSC\n5\n\nLoadObjectLayer 1 10000000 a.lwo\nAddBone 40000003\n",
         "line 5: bone 40000003 names object 10000003, which is not in the scene"},
        {"a parent that is not there", rigReplacing("ParentItem 40020000\nAddBone", "ParentItem 40070000\nAddBone"),
         "ParentItem of bone 'Arm' names 40070000, which is not in the scene"},
        {"parents in a loop", rigReplacing("ParentItem 40000000\n", "ParentItem 40010000\n"), "form a loop"},
        {"a number used twice", "LWSC\n5\n\nLoadObjectLayer 1 10000000 a.lwo\nAddNullObject 10000000 b\n",
         "line 5: item number 10000000 is already used by 'a' on line 4"},
        {"a number of the wrong type", "LWSC\n5\n\nLoadObjectLayer 1 10000000 a.lwo\nAddLight 40000000\n",
         "line 5: item number 40000000 is not the number of a light"},
        {"a bone flag that is no flag", rigReplacing("BoneActive 0\n", "BoneActive yes\n"),
         "BoneActive needs 0 or 1, found 'yes'"},
        {"a rest position that is no vector", rigReplacing("BoneRestPosition 0 0 0.5\n", "BoneRestPosition 0 0\n"),
         "BoneRestPosition needs three numbers"},
        {"a parent that is no number", rigReplacing("ParentItem 40000000\n", "ParentItem Root\n"),
         "ParentItem needs an item number, found 'Root'"},
    };
    for (const BadScene &row : cases) {
        SCOPED_TRACE(row.name);
        LwsScene scene;
        std::string error;
        EXPECT_FALSE(readLwsScene(row.text, scene, error));
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}

}  // namespace
