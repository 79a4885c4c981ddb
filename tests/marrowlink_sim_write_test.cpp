// marrowlink-sim, run as a person or a script runs it: the scene it writes:
// --write and --in-place change only the lines the command changed, and a
// scene that cannot be written exactly is not written at all.
#include "marrowlink_sim_support.h"

#include "sim/lws_scene.h"

namespace {

// Every command on every bundled scene: it runs, what it writes reads back,
// and a command that changes nothing writes the file back unchanged.
TEST(MarrowlinkSim, EveryCommandRunsOnEveryBundledSceneAndWritesWhatReadsBack) {
    REQUIRE_SCENES();
    TempDir dir;
    for (const char *scene : bundledScenes)
        for (const char *command : commands) {
            SCOPED_TRACE(std::string(scene) + " " + command);
            std::string input = scenesDir() + "/" + scene, output = dir / "out.lws";
            ToolRun run = tool({command, input, "--all-objects", "--yes", "--write", output});
            ASSERT_EQ(run.status, 0) << run.err << run.out;
            EXPECT_TRUE(has(run.out, "\nResult      0\n")) << run.out;
            EXPECT_FALSE(has(run.out, "(rejected:")) << run.out;
            LwsScene before, after;
            std::string error;
            ASSERT_TRUE(loadLwsFile(input, before, error)) << error;
            ASSERT_TRUE(loadLwsFile(output, after, error)) << error;
            ASSERT_EQ(after.items.size(), before.items.size());
            for (std::size_t i = 0; i < after.items.size(); ++i) {
                EXPECT_EQ(after.items[i].name, before.items[i].name);
                EXPECT_EQ(after.items[i].parent, before.items[i].parent);
            }
            if (before.count(itemBone) == 0) {
                EXPECT_EQ(readFile(output), readFile(input));
                fs::remove(output);
                continue;
            }
            for (const LwsItem &bone : after.items) {
                if (bone.type != itemBone)
                    continue;
                std::string name = command;
                if (name == "weightmap") {
                    EXPECT_EQ(bone.weightMapName, bone.name);
                } else if (name == "activate") {
                    EXPECT_TRUE(bone.active);
                } else if (name == "deactivate") {
                    EXPECT_FALSE(bone.active);
                }
            }
            fs::remove(output);
        }
    EXPECT_EQ(dir.files(), 0u);  // no temporary file left behind
}

TEST(MarrowlinkSim, InPlaceRewritesOnlyTheChangedLinesAndWriteNeverTouchesTheInput) {
    REQUIRE_SCENES();
    TempDir dir;
    std::string rig = dir / "rig.lws";
    std::string original = readFile(scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws");
    writeFile(rig, original);
    ToolRun run = tool({"weightmap", rig, "--write", dir / "named.lws"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(rig), original);
    EXPECT_TRUE(has(run.out, "(0 lines changed, 6 lines added)")) << run.out;

    run = tool({"weightmap", rig, "--in-place"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string named = readFile(rig);
    EXPECT_EQ(named, readFile(dir / "named.lws"));
    std::string expected = original;
    for (const char *bone : {"WT_Lower", "WT_Upper"}) {
        std::size_t length = expected.find("BoneRestLength 0.5\n", expected.find(std::string("BoneName ") + bone));
        expected.insert(length + std::strlen("BoneRestLength 0.5\n"),
                        std::string("BoneWeightMapName ") + bone + "\nBoneWeightMapOnly 0\nBoneNormalization 0\n");
    }
    EXPECT_EQ(named, expected);
    EXPECT_EQ(dir.files(), 2u);
}

// Pivots and rest need the pose at the current frame; a bone keyed only
// around it cannot be written, and then nothing is.
TEST(MarrowlinkSim, ARestThatCannotBeWrittenExactlyWritesNothing) {
    TempDir dir;
    std::string scene = dir / "props.lws";
    writeFile(scene, twoPropsScene());
    for (const char *command : {"rest", "pivots"}) {
        SCOPED_TRACE(command);
        ToolRun run = tool({command, scene, "--select", "Lantern", "--write", dir / "out.lws"});
        EXPECT_EQ(run.status, 5) << run.out;
        EXPECT_TRUE(has(run.err, "nothing written")) << run.err;
        // Rest needs the whole pose: the X channel is keyed around frame 5; a
        // pivot needs the rotation, and the heading channel is not there.
        EXPECT_TRUE(has(run.err, std::string(command) == "rest"
                                     ? "the rest position of bone 'Lantern/Grip' cannot be written: its X channel "
                                       "has 2 keys and none at the current frame 5"
                                     : "the pivot rotation of bone 'Lantern/Grip' cannot be written: its heading "
                                       "channel is missing"))
            << run.err;
        EXPECT_FALSE(fs::exists(dir / "out.lws"));
        EXPECT_EQ(dir.files(), 1u);
    }
}

}  // namespace
