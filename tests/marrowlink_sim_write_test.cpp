// marrowlink-sim, run as a person or a script runs it: the scene it writes:
// --write and --in-place change only the lines the command changed, and a
// scene that cannot be written exactly is not written at all.
//
// Index: what the commands write (every command on every bundled scene,
// --in-place, refusals that keep every byte); the files written (outputs
// refused before the run, targets that cannot be replaced safely, read-only
// files, links, standard input and output, a run that changes nothing, names at
// the folder's limit).
#include "marrowlink_sim_support.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "formats/lws_scene.h"

namespace {

// ---- what the commands write ----

// Every command on every bundled scene: it runs, what it writes reads back,
// and a command that changes nothing writes the file back unchanged.
TEST(MarrowlinkSim, EveryCommandRunsOnEveryBundledSceneAndWritesWhatReadsBack) {
    REQUIRE_SCENES();
    TempFolder dir;
    for (const char *scene : bundledScenes)
        for (const char *command : commands) {
            SCOPED_TRACE(std::string(scene) + " " + command);
            std::string input = scenesDir() + "/" + scene, output = dir / "out.lws";
            std::vector<std::string> args = {command, input, "--all-objects", "--write", output};
            if (command == std::string("pivots") || command == std::string("rest"))
                args.push_back("--yes");  // the two that ask
            ToolRun run = tool(args);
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
            if (before.count(lwsBone) == 0) {
                EXPECT_EQ(readFile(output), readFile(input));
                fs::remove(output);
                continue;
            }
            for (const LwsItem &bone : after.items) {
                if (bone.type != lwsBone)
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
    TempFolder dir;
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
    TempFolder dir;
    std::string scene = dir / "props.lws";
    writeFile(scene, twoPropsScene());
    for (const char *command : {"rest", "pivots"}) {
        SCOPED_TRACE(command);
        ToolRun run = tool({command, scene, "--select", "Lantern", "--write", dir / "out.lws"});
        // The scene refuses the value; a key at the current frame would let it through.
        EXPECT_EQ(run.status, 6) << run.out;
        EXPECT_TRUE(has(run.err, "nothing written")) << run.err;
        EXPECT_TRUE(has(run.err, "a key at the current frame 5 on those channels lets the value be written"))
            << run.err;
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

// LightWave 5's scenes have no weight-map settings and no pivot rotation: a
// command whose result needs one is refused, written or shown as a diff, and
// the file keeps every byte; the commands whose statements the version has
// still write.
TEST(MarrowlinkSim, AnLwsc1SceneRefusesWhatItsVersionCannotHoldAndKeepsEveryByte) {
    TempFolder dir;
    std::string scene = dir / "old.lws";
    const std::string text =
        "LWSC\n1\n\nFirstFrame 1\nLoadObject a.lwo\nAddBone\nBoneName Arm\nBoneActive 1\n"
        "BoneRestPosition 0 0 0\nBoneRestDirection 0 0 0\nBoneRestLength 1\n"
        "BoneMotion (unnamed)\n  9\n  1\n  0 0 1 10 20 0 1 1 1\n  0 0 0 0 0\nEndBehavior 1\n";
    writeFile(scene, text);
    struct Case {
        const char *command;
        const char *lacking;  // empty: the command writes
    };
    const Case cases[] = {{"weightmap", "BoneWeightMapName"},
                          {"pivots", "PivotRotation"},
                          {"activate", ""},
                          {"deactivate", ""},
                          {"rest", ""}};
    for (const Case &row : cases)
        for (const char *how : {"--in-place", "--diff"}) {
            SCOPED_TRACE(std::string(row.command) + " " + how);
            std::vector<std::string> args = {row.command, scene, "--all-objects", how};
            if (row.command == std::string("pivots") || row.command == std::string("rest"))
                args.push_back("--yes");  // the two that ask
            ToolRun run = tool(args);
            if (*row.lacking == 0) {
                EXPECT_EQ(run.status, 0) << run.err;
                writeFile(scene, text);
                continue;
            }
            EXPECT_EQ(run.status, 6) << run.err;
            EXPECT_TRUE(has(run.err, std::string("have no ") + row.lacking)) << run.err;
            EXPECT_TRUE(has(run.err, "resave the scene from LightWave 6 or later")) << run.err;
            EXPECT_EQ(readFile(scene), text);
            EXPECT_EQ(dir.files(), 1u);
        }
}

// Layout zeroes the rotation at the current frame only: a bone whose rotation
// is keyed at other frames keeps those keys, and the report says so for it
// alone; a bone with one key per channel has nothing to say.
TEST(MarrowlinkSim, PivotsOnABoneKeyedAtOtherFramesKeepsThoseKeysAndSaysSo) {
    TempFolder dir;
    std::string scene = dir / "keyed.lws";
    auto channel = [](int c, const std::string &keys, int count) {
        return "Channel " + std::to_string(c) + "\n{ Envelope\n  " + std::to_string(count) + "\n" + keys +
               "  Behaviors 1 1\n}\n";
    };
    auto bone = [&](const std::string &name, const std::string &headingKeys, int headingCount) {
        std::string text = "AddBone\nBoneName " + name + "\nBoneActive 1\nBoneMotion\nNumChannels 9\n";
        for (int c = 0; c < 9; ++c)
            text += c == 3 ? channel(c, headingKeys, headingCount)
                           : channel(c, c >= 6 ? "  Key 1 0 0 0 0 0 0 0 0\n" : "  Key 0 0 0 0 0 0 0 0 0\n", 1);
        return text + "ParentItem 10000000\n";
    };
    writeFile(scene, "LWSC\n3\n\nCurrentFrame 0\nLoadObjectLayer 1 Rig.lwo\n" +
                         bone("Keyed", "  Key 0.5 0 0 0 0 0 0 0 0\n  Key 1 1 0 0 0 0 0 0 0\n", 2) +
                         bone("Still", "  Key 0.5 0 0 0 0 0 0 0 0\n", 1));
    ToolRun run = tool({"pivots", scene, "--all-objects", "--yes", "--in-place"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out,
                    "Note        the rotation of bone 'Rig/Keyed' is keyed at other frames too: the pivot "
                    "record zeroed it at the current frame 0 only"))
        << run.out;
    EXPECT_FALSE(has(run.out, "'Rig/Still'")) << run.out;
    std::string written = readFile(scene);
    EXPECT_TRUE(has(written, "  Key 0 0 0 0 0 0 0 0 0\n  Key 1 1 0 0 0 0 0 0 0\n")) << written;
}

// ---- the files written ----

std::string sampleRig() { return readFile(scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws"); }

struct stat statusOf(const std::string &path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status;
}

struct RefusedRun {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string message;
    std::string input = "/dev/null";  // standard input
};

// Outputs that would destroy the scene read or each other are refused by what
// file they are, however they are spelt, before the command runs: the scene
// and every other file are left as they were.
TEST(MarrowlinkSimWrite, AnOutputThatIsTheSceneOrAnotherOutputIsRefusedBeforeTheRun) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string rig = dir / "rig.lws", original = sampleRig();
    writeFile(rig, original);
    fs::create_symlink("rig.lws", dir / "link.lws");
    fs::create_hard_link(rig, dir / "hard.lws");
    fs::create_directory(dir / "sub");
    const RefusedRun cases[] = {
        {"a picture onto the scene",
         {"weightmap", rig, "--form-png", rig},
         2,
         "--form-png " + rig + " is the scene the command reads"},
        {"a picture onto the scene, spelt another way",
         {"weightmap", rig, "--about-png", dir / "sub/../rig.lws"},
         2,
         "--about-png " + (dir / "sub/../rig.lws") + " is the scene the command reads"},
        {"a picture onto a scene rewritten in place",
         {"weightmap", rig, "--in-place", "--form-png", rig},
         2,
         "is the scene the command reads"},
        {"the scene written over itself through a link",
         {"weightmap", rig, "--write", dir / "link.lws"},
         2,
         "would overwrite the scene it reads; use --in-place for that"},
        {"the scene written over another name of itself",
         {"weightmap", rig, "--write", dir / "hard.lws"},
         2,
         "would overwrite the scene it reads"},
        {"the scene read from standard input written over its file",
         {"activate", "-", "--write", rig},
         2,
         "would overwrite the scene it reads",
         rig},
        {"both pictures to one new file",
         {"weightmap", "--form-png", dir / "p.png", "--about-png", dir / "sub/../p.png"},
         2,
         "--form-png " + (dir / "p.png") + " and --about-png " + (dir / "sub/../p.png") + " are the same file"},
        {"a picture onto the written scene",
         {"weightmap", rig, "--write", dir / "out.lws", "--form-png", dir / "out.lws"},
         2,
         "are the same file"},
        {"two outputs to standard output",
         {"weightmap", rig, "--write", "-", "--form-png", "-"},
         2,
         "--write - and --form-png - are the same output"},
        {"standard input rewritten in place",
         {"activate", "-", "--in-place"},
         2,
         "--in-place needs a scene file; standard input cannot be written back"},
    };
    for (const RefusedRun &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args, row.input);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(run.err, row.message)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readFile(rig), original);
        EXPECT_TRUE(fs::is_symlink(dir / "link.lws"));
        EXPECT_EQ(fs::hard_link_count(rig), 2u);
        EXPECT_EQ(dir.files(), 4u);  // rig.lws, link.lws, hard.lws, sub
        EXPECT_TRUE(fs::is_empty(dir.path / "sub"));
    }
}

// A target that is not a regular file, or a file with several names, cannot
// be replaced without harm: refused with 5 before the command runs, nothing
// touched.
TEST(MarrowlinkSimWrite, ATargetThatCannotBeReplacedSafelyIsRefusedUntouched) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string rig = dir / "rig.lws", original = sampleRig();
    writeFile(rig, original);
    writeFile(dir / "twice.lws", original);
    fs::create_hard_link(dir / "twice.lws", dir / "twice-too.lws");
    ASSERT_EQ(::mkfifo((dir / "pipe.lws").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.lws");
    fs::create_symlink("pipe.lws", dir / "to-pipe.lws");
    const RefusedRun cases[] = {
        {"a FIFO",
         {"weightmap", rig, "--write", dir / "pipe.lws"},
         5,
         "'" + (dir / "pipe.lws") + "' is a FIFO (named pipe), not a regular file: nothing written"},
        {"a link to a FIFO", {"weightmap", rig, "--write", dir / "to-pipe.lws"}, 5, "is a FIFO (named pipe)"},
        {"a folder", {"weightmap", rig, "--write", dir / "folder.lws"}, 5, "is a folder, not a regular file"},
        {"a device", {"weightmap", rig, "--write", "/dev/null"}, 5, "'/dev/null' is a device, not a regular file"},
        {"a picture onto a FIFO", {"weightmap", "--form-png", dir / "pipe.lws"}, 5, "is a FIFO (named pipe)"},
        {"a scene with two names, in place",
         {"weightmap", dir / "twice.lws", "--in-place"},
         5,
         "has 2 names (hard links); a new file would leave the other names with the old text: nothing written"},
    };
    for (const RefusedRun &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args, row.input);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(run.err, row.message)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(dir.files(), 6u);
        EXPECT_TRUE(fs::is_fifo(dir / "pipe.lws"));
        EXPECT_TRUE(fs::is_empty(dir.path / "folder.lws"));
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
        EXPECT_EQ(readFile(dir / "twice.lws"), original);
        EXPECT_EQ(fs::hard_link_count(dir / "twice.lws"), 2u);
    }
}

// --in-place and --write on a link change the file it names and keep the
// link; the file keeps its mode.
// A read-only file (no write permission for anyone) is protected: a run that
// would replace it is refused with 5 and leaves it as it was, unless --force
// says to replace it, and then it stays read-only.
TEST(MarrowlinkSimWrite, AReadOnlyFileIsReplacedOnlyWithForce) {
    REQUIRE_SCENES();
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const std::string original = sampleRig();
    for (const char *option : {"--in-place", "--write"}) {
        SCOPED_TRACE(option);
        TempFolder dir;
        const std::string rig = dir / "rig.lws", out = dir / "out.lws";
        const std::string &target = option == std::string("--in-place") ? rig : out;
        writeFile(rig, original);
        writeFile(out, original);
        fs::permissions(target, readOnly);
        std::vector<std::string> args = {"deactivate", rig, "--all-objects", option};
        if (target == out)
            args.push_back(out);
        ToolRun run = tool(args);
        EXPECT_EQ(run.status, 5) << run.err;
        EXPECT_TRUE(
            has(run.err, option + std::string(" ") + target +
                             ": the file is read-only (mode 0444): nothing written; --force replaces it anyway"))
            << run.err;
        EXPECT_EQ(readFile(target), original);
        args.push_back("--force");
        run = tool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        LwsScene written;
        std::string error;
        ASSERT_TRUE(loadLwsFile(target, written, error)) << error;
        for (const LwsItem &item : written.items)
            EXPECT_FALSE(item.type == lwsBone && item.active) << item.name;
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, readOnly);
        EXPECT_EQ(dir.files(), 2u);
    }
}

// Standard output redirected onto the scene read (`--write - >> scene.lws`)
// would append the scene to itself: refused before the run, as --write onto
// the scene is, whether the scene is named or comes on standard input.
TEST(MarrowlinkSimWrite, StandardOutputOntoTheSceneReadIsRefused) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string rig = dir / "rig.lws", original = sampleRig();
    writeFile(rig, original);
    const std::string tool = std::string("'") + MARROWLINK_SIM_TOOL + "'";
    for (const std::string &command : {tool + " activate '" + rig + "' --all-objects --write - >> '" + rig + "'",
                                       tool + " activate - --all-objects --write - < '" + rig + "' >> '" + rig + "'",
                                       tool + " weightmap '" + rig + "' --form-png - 1<> '" + rig + "'"}) {
        SCOPED_TRACE(command);
        int status = std::system((command + " 2> '" + (dir / "err.txt") + "'").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_TRUE(has(readFile(dir / "err.txt"), "standard output is the scene the command reads"))
            << readFile(dir / "err.txt");
        EXPECT_EQ(readFile(rig), original);
    }
}

TEST(MarrowlinkSimWrite, AWriteThroughALinkChangesTheFileItNamesAndKeepsTheLinkAndMode) {
    REQUIRE_SCENES();
    TempFolder dir;
    fs::create_directory(dir / "real");
    const std::string original = sampleRig();
    writeFile(dir / "real/rig.lws", original);
    writeFile(dir / "real/out.lws", "old");
    fs::permissions(dir / "real/rig.lws", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::permissions(dir / "real/out.lws", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink("real/rig.lws", dir / "rig.lws");
    fs::create_symlink(dir / "real/out.lws", dir / "out.lws");
    struct Case {
        std::vector<std::string> args;
        const char *link, *file;
        fs::perms mode;
    };
    const Case cases[] = {
        {{"weightmap", dir / "rig.lws", "--in-place"},
         "rig.lws",
         "real/rig.lws",
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
        {{"deactivate", dir / "real/rig.lws", "--all-objects", "--write", dir / "out.lws"},
         "out.lws",
         "real/out.lws",
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.link);
        ToolRun run = tool(row.args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(dir / row.link));
        EXPECT_EQ(fs::status(dir / row.file).permissions() & fs::perms::all, row.mode);
        LwsScene written;
        std::string error;
        ASSERT_TRUE(loadLwsFile(dir / row.file, written, error)) << error;
        for (const LwsItem &bone : written.items)
            if (bone.type == lwsBone) {
                EXPECT_EQ(bone.weightMapName, bone.name);
                EXPECT_EQ(bone.active, std::string(row.args[0]) != "deactivate");
            }
    }
    EXPECT_EQ(dir.files(), 3u);  // real, rig.lws, out.lws: no temporary file
}

// Another program appends to the scene while the command runs: --in-place
// must not replace the file with a scene that lacks the new line.
TEST(MarrowlinkSimWrite, AnInPlaceSceneChangedDuringTheRunIsNotReplaced) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string rig = dir / "rig.lws", original = sampleRig();
    writeFile(rig, original);
    ::setenv("MARROWLINK_TEST_EDIT_FILE", rig.c_str(), 1);
    ToolRun run = tool({"activate", rig, "--all-objects", "--in-place", "--module", MARROWLINK_SCENE_EDITING_MODULE});
    ::unsetenv("MARROWLINK_TEST_EDIT_FILE");
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_TRUE(has(run.err, "'" + rig + "' was changed while the command ran: nothing written")) << run.err;
    EXPECT_EQ(readFile(rig), original + "; a line added while the command ran\n");
    EXPECT_EQ(dir.files(), 1u);
}

// A run that changes nothing leaves the file as it was: same inode, same
// modification time, and the report says so.
TEST(MarrowlinkSimWrite, ARunThatChangesNothingLeavesTheFileAlone) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string rig = dir / "rig.lws";
    writeFile(rig, sampleRig());
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, rig.c_str(), old, 0), 0);
    struct stat before = statusOf(rig);
    ToolRun run = tool({"activate", rig, "--all-objects", "--in-place"});  // the rig's bones are all active
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "Unchanged   " + rig + " (it already holds the result: left as it was)")) << run.out;
    struct stat after = statusOf(rig);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

    run = tool({"weightmap", rig, "--cancel", "--in-place", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json report = parseJson(run.out);
    EXPECT_EQ(report["written"]["file"], rig);
    EXPECT_EQ(report["written"]["unchanged"], true);
    EXPECT_EQ(statusOf(rig).st_ino, before.st_ino);

    run = tool({"weightmap", rig, "--in-place", "--json"});  // this one changes the file
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(parseJson(run.out)["written"]["unchanged"], false);
    EXPECT_NE(statusOf(rig).st_ino, before.st_ino);
    EXPECT_EQ(dir.files(), 1u);
}

// "-" reads the scene from standard input; "--write -" puts the scene on
// standard output and the report on standard error.
TEST(MarrowlinkSimWrite, TheSceneCanComeFromStandardInputAndGoToStandardOutput) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string rig = scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws";
    ToolRun toFile = tool({"weightmap", rig, "--write", dir / "named.lws"});
    ASSERT_EQ(toFile.status, 0) << toFile.err;

    ToolRun run = tool({"weightmap", "-", "--write", "-"}, rig);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, readFile(dir / "named.lws"));
    EXPECT_TRUE(has(run.err, "Scene       standard input (LWSC 8)")) << run.err;
    EXPECT_TRUE(has(run.err, "Written     standard output (0 lines changed, 6 lines added)")) << run.err;

    run = tool({"weightmap", "-", "--write", "-", "--json"}, rig);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, readFile(dir / "named.lws"));
    nlohmann::json report = parseJson(run.err);
    EXPECT_EQ(report["scene"]["file"], "standard input");
    EXPECT_EQ(report["written"]["file"], "-");
    EXPECT_EQ(report["written"]["addedLines"], 6);

    // Read from standard input, written to a file; and never a file named "-".
    run = tool({"weightmap", "-", "--write", dir / "piped.lws"}, rig);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir / "piped.lws"), readFile(dir / "named.lws"));
    EXPECT_FALSE(fs::exists("-"));
    EXPECT_EQ(dir.files(), 2u);
}

// Exit 5 means nothing was written: every output is made in full before any
// replaces its target, so one that cannot be made leaves the others unwritten
// too, whichever comes first.
TEST(MarrowlinkSimWrite, WhenOneOutputCannotBeWrittenNoneIs) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string rig = scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws";
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string message;
        int status;
    };
    const Case cases[] = {
        {"the scene fails, the picture would not",
         {"weightmap", rig, "--write", dir / "no/such/out.lws", "--form-png", dir / "form.png"},
         "cannot create a temporary file in '" + (dir / "no/such") + "'",
         5},
        {"the picture fails, the scene would not",
         {"weightmap", rig, "--write", dir / "out.lws", "--about-png", dir / "no/such/about.png"},
         "cannot create a temporary file in '" + (dir / "no/such") + "'",
         5},
        // The form is not shown because the module refuses the selection,
        // which has a status of its own.
        {"a picture of a form never shown",
         {"weightmap", rig, "--select", "Light", "--write", dir / "out.lws", "--form-png", dir / "form.png"},
         "the module refused the command: Marrowlink Error: At least one object or bone must be selected",
         6},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(run.err, row.message)) << run.err;
        EXPECT_TRUE(has(run.err, "nothing written")) << run.err;
        EXPECT_FALSE(has(run.out, "Picture ")) << run.out;
        EXPECT_FALSE(has(run.out, "Written ")) << run.out;
        EXPECT_EQ(dir.files(), 0u);
    }
}

// A name at the folder's limit of 255 bytes can be written: the temporary
// name is cut to fit.
TEST(MarrowlinkSimWrite, ANameAtTheFoldersLimitCanBeWritten) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string name = std::string(251, 'r') + ".lws";
    writeFile(dir / name, sampleRig());
    ToolRun run = tool({"weightmap", dir / name, "--in-place"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(readFile(dir / name), "BoneWeightMapName WT_Lower\n"));
    EXPECT_EQ(dir.files(), 1u);
}

}  // namespace
