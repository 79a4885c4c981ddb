// The rig check: each bone's weight-map name against the WGHT maps of the
// layer its object's scene loads, on the hand-written fixture with the
// hierarchy object and on small scenes and object files written here; and
// the guard that judges what a weight-map run did to the bones it changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lwo_files.h"
#include "scene_files.h"
#include "sim/lws_scene.h"
#include "sim/rig_check.h"

namespace {

namespace fs = std::filesystem;
using namespace lwo;

const std::string fixture = std::string(MARROWLINK_FIXTURES_DIR) + "/hierarchy_rig.lws";

LwsScene load(const std::string &path) {
    LwsScene scene;
    std::string error;
    EXPECT_TRUE(loadLwsFile(path, scene, error)) << error;
    return scene;
}

// "Object/Bone map state" for every bone, problems marked with !.
std::vector<std::string> boneStates(const RigCheck &check) {
    static const char *const states[] = {"none", "found", "missing", "unchecked"};
    std::vector<std::string> rows;
    for (const RigObject &object : check.objects)
        for (const RigBone &bone : object.bones)
            rows.push_back(bone.path + " " + (bone.weightMap.empty() ? "-" : bone.weightMap) + " " +
                           states[bone.state] + (bone.deformsNothing() ? " deforms nothing" : "") +
                           (bone.problem() ? " !" : ""));
    return rows;
}

TEST(RigCheck, TheFixtureJudgesEachBoneAgainstTheLoadedLayerOfTheHierarchyObject) {
    REQUIRE_SCENES();
    LwsScene scene = load(fixture);
    RigCheck check = checkRig(scene, fixture, "");
    ASSERT_EQ(check.objects.size(), 2u);
    const RigObject &hierarchy = check.objects[0];
    EXPECT_TRUE(hierarchy.meshRead());
    EXPECT_EQ(hierarchy.form, "LWO2");
    EXPECT_EQ(hierarchy.reference.sceneLayer, 5);
    EXPECT_EQ(hierarchy.layerNumber, 4);
    EXPECT_EQ(hierarchy.layerName, "RootOfHierarchy");
    EXPECT_EQ(hierarchy.fileLayers, (std::vector<int>{3, 4, 2, 1}));
    EXPECT_EQ(hierarchy.points, 266u);
    ASSERT_EQ(hierarchy.weightMaps.size(), 2u);
    EXPECT_EQ(hierarchy.weightMaps[0].name, "Weight=");
    EXPECT_EQ(hierarchy.weightMaps[1].name, "Weight0");
    EXPECT_TRUE(hierarchy.weightMaps[0].named && hierarchy.weightMaps[1].named);
    EXPECT_FALSE(hierarchy.problem());

    const RigObject &lantern = check.objects[1];
    EXPECT_FALSE(lantern.meshRead());
    EXPECT_EQ(lantern.search.found, "");
    fs::path folder = fs::path(fixture).parent_path();
    // Beside the scene, then in each folder above it up to the root.
    ASSERT_GT(lantern.search.tried.size(), 2u);
    EXPECT_EQ(lantern.search.tried[0], (folder / "Objects/Props/Lantern.lwo").lexically_normal().generic_string());
    EXPECT_EQ(lantern.search.tried[1], (folder / "../Objects/Props/Lantern.lwo").lexically_normal().generic_string());
    EXPECT_EQ(lantern.search.tried.back(),
              (folder.root_path() / "Objects/Props/Lantern.lwo").lexically_normal().generic_string());
    EXPECT_TRUE(lantern.problem());  // its bone names a map nobody can check

    EXPECT_EQ(boneStates(check), (std::vector<std::string>{
                                     "hierarchy/Weight0 Weight0 found",
                                     "hierarchy/Spine Weight= found",
                                     "hierarchy/Arm Arms missing deforms nothing !",
                                     "hierarchy/Tail - none",
                                     "Lantern/Grip Handle unchecked",
                                 }));
    EXPECT_EQ(check.problems(), 2);
}

// A content folder of small objects written here, and a scene that loads them.
struct SmallRig {
    // A folder of this run's own: test programs of several builds may run at once.
    fs::path root = fs::path(testing::TempDir()) / ("marrowlink-rig-check-" + std::to_string(std::random_device{}()));
    std::string scenePath = (root / "Scenes/rig.lws").string();

    SmallRig() {
        fs::remove_all(root);
        fs::create_directories(root / "Scenes");
        fs::create_directories(root / "Objects");
    }
    ~SmallRig() { fs::remove_all(root); }
    void object(const std::string &name, const std::string &bytes) const {
        std::ofstream(root / "Objects" / name, std::ios::binary) << bytes;
    }
    RigCheck check(const std::string &sceneText, LwsScene &scene) const {
        std::ofstream(scenePath) << sceneText;
        scene = load(scenePath);
        return checkRig(scene, scenePath, "");
    }
};

std::string boneLines(const std::string &name, const std::string &map, bool only) {
    return "AddBone\nBoneName " + name + "\nBoneRestLength 1\n" +
           (map.empty() ? "" : "BoneWeightMapName " + map + "\nBoneWeightMapOnly " + (only ? "1" : "0") + "\n");
}

TEST(RigCheck, OnlyWeightMapsOfTheLoadedLayerCount) {
    SmallRig rig;
    // Layer 0: body; layer 1: arms with a weight map "Arms", and a UV map "Body".
    rig.object("body.lwo", form("LWO2", layr(0, "Body") + pnts(4) + weights("Body", {{0}, {1}}) +
                                            vertexMap("VMAD", "WGHT", 1, "Seam", {{1, 0}}) +
                                            vertexMap("VMAP", "TXUV", 2, "Spine", {{0}}) + weights("Unused", {{2}}) +
                                            layr(1, "Arms") + pnts(2) + weights("Arms", {{0}}) +
                                            vertexMap("VMAP", "TXUV", 2, "Body", {{0}})));
    rig.object("bad.lwo", form("LWO2", layr(0, "L") + chunk("VMAP", "WGHT" + u2(1) + s0("W") + "\x01")));
    LwsScene scene;
    RigCheck check = rig.check(
        "LWSC\n3\n\n"
        "LoadObjectLayer 1 Objects/body.lwo\n" +
            boneLines("Spine", "Body", true) + boneLines("Arm", "Arms", true) + boneLines("Hip", "Spine", false) +
            boneLines("Seam", "Seam", true) + "LoadObjectLayer 2 Objects\\body.lwo\n" +
            boneLines("Hand", "Arms", true) + boneLines("Finger", "Body", false) +
            "LoadObjectLayer 3 Objects/body.lwo\n" + boneLines("Ghost", "Arms", false) +
            "LoadObjectLayer 1 Objects/bad.lwo\n" + boneLines("Broken", "W", false) + "AddNullObject Handle\n" +
            boneLines("Loose", "Arms", true),
        scene);
    EXPECT_EQ(boneStates(check), (std::vector<std::string>{
                                     "body/Spine Body found",
                                     "body/Arm Arms missing deforms nothing !",  // on layer 2 only
                                     "body/Hip Spine missing !",                 // a UV map of that name
                                     "body/Seam Seam found",                     // a VMAD weight map
                                     "body/Hand Arms found",
                                     "body/Finger Body missing !",
                                     "body/Ghost Arms missing !",  // the file has no layer 3
                                     "bad/Broken W unchecked",
                                     "Handle/Loose Arms unchecked",
                                 }));
    ASSERT_EQ(check.objects.size(), 5u);
    // Maps no bone names: "Unused" on layer 1; none on layer 2.
    std::vector<std::string> unnamed;
    for (const RigMap &map : check.objects[0].weightMaps)
        if (!map.named)
            unnamed.push_back(map.name);
    EXPECT_EQ(unnamed, std::vector<std::string>{"Unused"});
    EXPECT_FALSE(check.objects[0].problem());
    EXPECT_FALSE(check.objects[1].problem());
    EXPECT_TRUE(check.objects[2].problem());  // layer 3 is not in the file
    EXPECT_EQ(check.objects[2].fileLayers, (std::vector<int>{0, 1}));
    EXPECT_TRUE(check.objects[3].problem());  // a bad file under a bone that names a map
    EXPECT_EQ(check.objects[3].readError.rfind(check.objects[3].search.found + ": byte 54: VMAP point index", 0), 0u)
        << check.objects[3].readError;
    EXPECT_FALSE(check.objects[4].problem());  // a null has no mesh to judge
    EXPECT_EQ(check.problems(), 4 + 2);
}

TEST(RigCheck, TheGuardListsTheBonesARunPointedAtAMissingMapAndThoseItCouldNotJudge) {
    REQUIRE_SCENES();
    LwsScene scene = load(fixture);
    RigCheck check = checkRig(scene, fixture, "");
    // What the weight-map command does: every bone's map named after the bone.
    std::vector<std::string> after(scene.items.size());
    std::vector<bool> afterOnly(scene.items.size(), false);
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        after[i] = scene.items[i].type == itemBone ? scene.items[i].name : "";
        afterOnly[i] = scene.items[i].weightMapOnly;
    }
    RigMapGuard guard = guardWeightMaps(check, scene, after, afterOnly);
    EXPECT_TRUE(guard.breaks());
    std::vector<std::string> rows;
    for (const RigMapChange &change : guard.nowMissing)
        rows.push_back(change.path + ": " + change.before + " -> " + change.after +
                       (change.beforeState == rigMapFound ? " lost" : "") + (change.weightMapOnly ? " only" : ""));
    EXPECT_EQ(rows, (std::vector<std::string>{"hierarchy/Spine: Weight= -> Spine lost",
                                              "hierarchy/Arm: Arms -> Arm only", "hierarchy/Tail:  -> Tail"}));
    ASSERT_EQ(guard.unchecked.size(), 1u);
    EXPECT_EQ(guard.unchecked[0].path, "Lantern/Grip");
    EXPECT_EQ(guard.uncheckedObjects, std::vector<int>{1});

    // A run that leaves every name alone breaks nothing, whatever the check says.
    for (std::size_t i = 0; i < scene.items.size(); ++i)
        after[i] = scene.items[i].weightMapName;
    guard = guardWeightMaps(check, scene, after, afterOnly);
    EXPECT_FALSE(guard.breaks());
    EXPECT_TRUE(guard.unchecked.empty());
}

}  // namespace
