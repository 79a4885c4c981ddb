// The rig check: each bone's weight-map name against the WGHT maps of the
// layer its object's scene loads, on the hand-written fixture with the
// hierarchy object and on small scenes and object files written here; bones
// borrowed with UseBonesFrom against every mesh they deform (the borrowed-rig
// fixtures); and the guard that judges what a weight-map run did to the bones
// it changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "formats/lws_scene.h"
#include "formats/rig_check.h"
#include "lwo_files.h"
#include "scene_files.h"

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
        after[i] = scene.items[i].type == lwsBone ? scene.items[i].name : "";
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

// The borrowed-rig fixtures: the meshes borrow the bones of the third object
// (a null in version 3, a bone layer without weight maps in version 5), so a
// bone is judged against every mesh it deforms. Their object files are
// written into a content folder of this run's own.
struct BorrowedRig {
    fs::path content = fs::path(testing::TempDir()) / ("marrowlink-borrowed-" + std::to_string(std::random_device{}()));

    explicit BorrowedRig(bool hips = true, bool head = true) {
        for (const ObjectFile &file : borrowedRigObjects(hips, head)) {
            fs::create_directories((content / file.path).parent_path());
            std::ofstream(content / file.path, std::ios::binary) << file.bytes;
        }
    }
    ~BorrowedRig() { fs::remove_all(content); }
    RigCheck check(const std::string &fixtureName, LwsScene &scene) const {
        std::string path = std::string(MARROWLINK_FIXTURES_DIR) + "/" + fixtureName;
        scene = load(path);
        return checkRig(scene, path, content.string());
    }
};

std::string objectNames(const RigCheck &check, const std::vector<int> &objects) {
    std::string names;
    for (int object : objects)
        names += (names.empty() ? "" : ",") + check.objects[static_cast<std::size_t>(object)].name;
    return names;
}

// "Object/Bone map state", the meshes that lack a missing map, problems marked with !.
std::vector<std::string> borrowedStates(const RigCheck &check) {
    std::vector<std::string> rows;
    for (std::string row : boneStates(check)) {
        for (const RigObject &object : check.objects)
            for (const RigBone &bone : object.bones)
                if (row.rfind(bone.path + " ", 0) == 0 && !bone.without.empty())
                    row += " without " + objectNames(check, bone.without);
        rows.push_back(row);
    }
    return rows;
}

TEST(RigCheck, BorrowedBonesAreJudgedAgainstEveryMeshTheyDeform) {
    const std::vector<std::string> clean = {
        "Lantern/Grip Handle found",  "Skeleton/Hips Hips found", "Skeleton/Spine Spine found",
        "Skeleton/Arm_L Arm_L found", "Skeleton/Head - none",     "Skeleton/Tail - none",
    };
    std::vector<std::string> noHips = clean;
    noHips[1] = "Skeleton/Hips Hips missing deforms nothing ! without Body,Arms,Head";
    std::vector<std::string> noHipsLayer = noHips;
    noHipsLayer[1] = "Skeleton/Hips Hips missing deforms nothing ! without Body,Skeleton,Arms,Head";
    struct Case {
        const char *fixture;
        bool hips, head;
        std::vector<std::string> states;
        int problems;
        const char *skeletonMeshes;
    };
    const Case cases[] = {
        {"borrowed_rig.lws", true, true, clean, 0, "Body,Arms,Head"},
        {"borrowed_rig_v5.lws", true, true, clean, 0, "Body,Skeleton,Arms,Head"},
        {"borrowed_rig.lws", false, true, noHips, 1, "Body,Arms,Head"},
        {"borrowed_rig_v5.lws", false, true, noHipsLayer, 1, "Body,Skeleton,Arms,Head"},
        // The head's file is not there: the maps the borrowed bones name cannot be checked in it.
        {"borrowed_rig.lws", true, false, clean, 1, "Body,Arms,Head"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(std::string(row.fixture) + (row.hips ? "" : ", no Hips map") + (row.head ? "" : ", no head"));
        BorrowedRig rig(row.hips, row.head);
        LwsScene scene;
        RigCheck check = rig.check(row.fixture, scene);
        ASSERT_EQ(check.objects.size(), 5u);
        EXPECT_EQ(borrowedStates(check), row.states);
        EXPECT_EQ(check.problems(), row.problems);
        const RigObject &body = check.objects[0], &skeleton = check.objects[2], &head = check.objects[4];
        EXPECT_EQ(objectNames(check, skeleton.meshes), row.skeletonMeshes);
        EXPECT_EQ(objectNames(check, skeleton.borrowers), "Body,Arms,Head");
        EXPECT_EQ(body.bonesFrom, 2);
        EXPECT_EQ(check.objects[1].bonesFrom, -1);
        EXPECT_EQ(head.problem(), !row.head);
        // Maps the borrowed bones name are named; the head's own are not.
        std::vector<std::string> unnamed;
        for (const RigObject &object : check.objects)
            for (const RigMap &map : object.weightMaps)
                if (!map.named)
                    unnamed.push_back(object.name + "/" + map.name);
        EXPECT_EQ(unnamed, row.head ? (std::vector<std::string>{"Head/Head", "Head/Jaw"}) : std::vector<std::string>{});
    }
}

TEST(RigCheck, TheGuardJudgesABorrowedBoneAgainstEveryMeshItDeforms) {
    for (const char *fixtureName : {"borrowed_rig.lws", "borrowed_rig_v5.lws"}) {
        SCOPED_TRACE(fixtureName);
        BorrowedRig rig;
        LwsScene scene;
        RigCheck check = rig.check(fixtureName, scene);
        std::vector<std::string> after(scene.items.size());
        std::vector<bool> afterOnly(scene.items.size(), false);
        for (std::size_t i = 0; i < scene.items.size(); ++i)
            after[i] = scene.items[i].weightMapName;
        auto set = [&](const char *bone, const char *map) {
            for (std::size_t i = 0; i < scene.items.size(); ++i)
                if (scene.pathOf(static_cast<int>(i)) == bone)
                    after[i] = map;
        };
        set("Skeleton/Head", "Head");  // in the head
        set("Skeleton/Hips", "Jaw");   // in the head only
        RigMapGuard guard = guardWeightMaps(check, scene, after, afterOnly);
        EXPECT_FALSE(guard.breaks());
        EXPECT_TRUE(guard.unchecked.empty());
        set("Skeleton/Tail", "Tail");  // in no mesh
        guard = guardWeightMaps(check, scene, after, afterOnly);
        ASSERT_EQ(guard.nowMissing.size(), 1u);
        EXPECT_EQ(guard.nowMissing[0].path, "Skeleton/Tail");
        EXPECT_EQ(objectNames(check, guard.nowMissing[0].without),
                  std::string(fixtureName) == "borrowed_rig.lws" ? "Body,Arms,Head" : "Body,Skeleton,Arms,Head");
    }
}

}  // namespace
