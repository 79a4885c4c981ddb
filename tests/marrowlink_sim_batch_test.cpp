// marrowlink-sim on a folder of scenes: several scenes a run, each as if
// Layout had loaded it alone, one summary line each and the highest status at
// the end; --diff, which `patch` applies to give what --write writes; and the
// scene's hierarchy drawn by --list --tree.
#include "marrowlink_sim_support.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "formats/lws_scene.h"
#include "sim/sim_text.h"

namespace {

// Object Arm with bones Upper (no weight map) and Lower (its map named
// already), a null Hand parented to Lower and a camera parented to Hand, and
// a light: items parented to bones, and both kinds of bone to write.
std::string armScene(const std::string &end = "\n") {
    std::string text;
    for (const char *line : {"LWSC",
                             "3",
                             "",
                             "FirstFrame 1",
                             "LoadObjectLayer 1 Arm.lwo",
                             "ShowObject 6 7",
                             "AddBone",
                             "BoneName Upper",
                             "ShowBone 1 3",
                             "BoneActive 1",
                             "BoneRestPosition 0 0 0",
                             "BoneRestDirection 0 0 0",
                             "BoneRestLength 0.5",
                             "BoneStrength 1",
                             "ParentItem 10000000",
                             "AddBone",
                             "BoneName Lower",
                             "BoneActive 0",
                             "BoneRestPosition 0 0 0.5",
                             "BoneRestDirection 0 0 0",
                             "BoneRestLength 0.5",
                             "BoneWeightMapName Lower",
                             "BoneWeightMapOnly 1",
                             "BoneNormalization 0",
                             "ParentItem 40000000",
                             "AddNullObject Hand",
                             "ParentItem 40010000",
                             "AddLight",
                             "LightName Sun",
                             "AddCamera",
                             "CameraName Cam",
                             "ParentItem 10000001"})
        text += std::string(line) + end;
    return text;
}

// The last line is a bone's, without a line end, and lines are added after it.
std::string lastLineScene() {
    return "LWSC\n3\n\nLoadObjectLayer 1 Arm.lwo\nAddBone\nBoneName Upper\nBoneActive 1\nBoneRestLength 0.5";
}

TEST(MarrowlinkSimBatch, EachSceneRunsAloneWithASummaryLineAndTheHighestStatusAtTheEnd) {
    TempFolder dir;
    writeFile(dir / "a.lws", armScene());
    writeFile(dir / "b.lws", armScene("\r\n"));
    writeFile(dir / "text.lws", "not a scene\n");
    writeFile(dir / "nobones.lws", "LWSC\n3\n\nLoadObjectLayer 1 Box.lwo\nAddLight\nLightName Sun\n");
    ToolRun run = tool({"weightmap", dir / "a.lws", dir / "text.lws", dir / "nobones.lws", dir / "b.lws",
                        "--all-objects", "--in-place"});
    // Highest of 0, 3, 0, 0.
    EXPECT_EQ(run.status, 3) << run.err;
    // Arm.lwo is not there: the maps the run named could not be judged.
    const std::string unchecked = "; maps not checked: 1 bone, object file not found\n";
    std::string expected = dir / "a.lws" + ": done, 12 lines sent, 1 bone changed, written (0 lines changed, 3 added)" +
                           unchecked + (dir / "text.lws") + ": not read (exit 3)\n" + (dir / "nobones.lws") +
                           ": done, 4 lines sent, 0 bones changed, left unchanged (it already holds the result)\n" +
                           (dir / "b.lws") +
                           ": done, 12 lines sent, 1 bone changed, written (0 lines changed, 3 added)" + unchecked +
                           "4 scenes: 3 done, 1 failed; maps not checked: 2 bones in 2 scenes; exit status 3\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err,
              "marrowlink-sim: " + (dir / "text.lws") + ": not a LightWave scene: the first line is not \"LWSC\"\n");
    // Both scenes were written, each with its own line ends.
    for (const char *name : {"a.lws", "b.lws"}) {
        SCOPED_TRACE(name);
        LwsScene scene;
        std::string error;
        ASSERT_TRUE(loadLwsFile(dir / name, scene, error)) << error;
        EXPECT_EQ(scene.items[1].weightMapName, "Upper");
        EXPECT_EQ(scene.items[2].weightMapName, "Lower");
        EXPECT_EQ(scene.dominantEnd, std::string(name) == "b.lws" ? "\r\n" : "\n");
    }

    // The statuses of a selection missing in one scene (2) and a refusal in
    // another (6): the highest is the run's.
    writeFile(dir / "sun.lws", "LWSC\n3\n\nAddLight\nLightName Arm\n");
    run = tool({"activate", dir / "a.lws", dir / "nobones.lws", dir / "sun.lws", "--select", "Arm", "--quiet"});
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_TRUE(has(run.out, dir / "nobones.lws" + ": not run (exit 2)\n")) << run.out;
    EXPECT_TRUE(has(run.out, dir / "sun.lws" + ": refused (exit 6), 0 lines sent, 0 bones changed\n")) << run.out;
    EXPECT_TRUE(has(run.err, "marrowlink-sim: " + (dir / "nobones.lws") + ": no item named 'Arm' in the scene"))
        << run.err;
    EXPECT_TRUE(has(run.err, "marrowlink-sim: " + (dir / "sun.lws") + ": the module refused the command")) << run.err;
}

// The options form remembers its answers while the module stays loaded; each
// scene of a run gets the module as Layout loads it, so the form each shows
// is the one a run on that scene alone shows.
TEST(MarrowlinkSimBatch, EverySceneGetsTheModuleAfreshAndJsonHasAnEntryEach) {
    TempFolder dir;
    writeFile(dir / "a.lws", armScene());
    writeFile(dir / "b.lws", armScene());
    ToolRun run = tool({"weightmap", dir / "a.lws", dir / "missing.lws", dir / "b.lws", "--all-objects", "--adjust",
                        "--only", "--json"});
    EXPECT_EQ(run.status, 3) << run.err;
    nlohmann::json document = parseJson(run.out);
    EXPECT_EQ(document["exitStatus"], 3);
    const nlohmann::json &scenes = document["scenes"];
    ASSERT_EQ(scenes.size(), 3u) << run.out;
    for (std::size_t k : {0u, 2u}) {
        SCOPED_TRACE(k);
        const nlohmann::json &entry = scenes[k];
        EXPECT_EQ(entry["scene"]["file"], dir / (k == 0 ? "a.lws" : "b.lws"));
        EXPECT_EQ(entry["exitStatus"], 0);
        EXPECT_EQ(entry["form"]["shown"],
                  nlohmann::json(
                      {{"adjustBoneSettings", false}, {"useWeightMapOnly", false}, {"weightNormalization", false}}));
        EXPECT_EQ(entry["form"]["answered"]["useWeightMapOnly"], true);
        EXPECT_EQ(entry["bonesChanged"], 1);
        EXPECT_EQ(entry["bones"][0]["after"]["weightMapOnly"], true);
    }
    EXPECT_EQ(scenes[1]["scene"]["file"], dir / "missing.lws");
    EXPECT_EQ(scenes[1]["exitStatus"], 3);
    EXPECT_TRUE(has(scenes[1]["error"], "cannot open")) << scenes[1];
}

// --diff is what --write would change: `patch` turns the scene into exactly
// the file --write makes, and the scene itself is left alone.
// A folder among the scenes stands for every .lws file below it, in the
// order of their paths: what Windows' command interpreters, which expand no
// *.lws, give a batch run instead. Other files in it are left alone, and a
// folder without a scene is an error, as a name that matches nothing.
TEST(MarrowlinkSimBatch, AFolderStandsForEverySceneBelowIt) {
    TempFolder dir;
    fs::create_directories(dir.path / "scenes" / "deeper");
    fs::create_directories(dir.path / "empty" / "folder.lws");
    const std::string names[] = {"scenes/b.lws", "scenes/A.LWS", "scenes/deeper/c.lws"};
    for (const std::string &name : names)
        writeFile(dir / name, armScene());
    writeFile(dir / "scenes/notes.txt", armScene());
    writeFile(dir / "single.lws", armScene());

    ToolRun run = tool({"deactivate", dir / "single.lws", dir / "scenes", "--all-objects", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files;
    nlohmann::json document = parseJson(run.out);
    for (const auto &entry : document["scenes"])
        files.push_back(entry["scene"]["file"]);
    EXPECT_EQ(files, (std::vector<std::string>{dir / "single.lws", dir / "scenes/A.LWS", dir / "scenes/b.lws",
                                               dir / "scenes/deeper/c.lws"}));

    ToolRun written = tool({"deactivate", dir / "scenes", "--all-objects", "--in-place", "--quiet"});
    EXPECT_EQ(written.status, 0) << written.err;
    for (const std::string &name : names)
        EXPECT_FALSE(has(readFile(dir / name), "BoneActive 1")) << name;
    EXPECT_EQ(readFile(dir / "scenes/notes.txt"), armScene());

    ToolRun check = tool({"check", dir / "scenes", "--json"});
    EXPECT_EQ(parseJson(check.out)["scenes"].size(), 3u) << check.err;

    const BadRun cases[] = {
        {"a folder without a scene", {"activate", dir / "empty"}, 3, "holds no .lws scene file"},
        {"check on a folder without a scene", {"check", dir / "empty"}, 3, "holds no .lws scene file"},
    };
    for (const BadRun &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun bad = tool(row.args);
        EXPECT_EQ(bad.status, row.status) << bad.err;
        EXPECT_TRUE(has(bad.err, row.message)) << bad.err;
    }
}

TEST(MarrowlinkSimBatch, DiffIsWhatWriteWouldChangeAndWritesNothing) {
    if (std::system("patch --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "patch is not installed";
    struct Case {
        const char *name;
        std::string scene;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {"lines added", armScene(), {"weightmap", "--all-objects", "--adjust", "--normalize"}},
        {"lines added to a CRLF scene", armScene("\r\n"), {"weightmap", "--all-objects"}},
        {"a line changed", armScene(), {"activate", "--all-objects"}},
        {"lines added after a last line without a line end", lastLineScene(), {"weightmap", "--all-objects"}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        TempFolder dir;
        writeFile(dir / "scene.lws", row.scene);
        std::vector<std::string> args = row.command;
        args.insert(args.begin() + 1, dir / "scene.lws");
        args.push_back("--diff");
        ToolRun diff = tool(args);
        ASSERT_EQ(diff.status, 0) << diff.err;
        // The headers as GNU diff writes them: the name, a tab, the time.
        const std::string time = "\t[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{9} \\+0000\n";
        EXPECT_TRUE(std::regex_match(
            diff.out.substr(0, diff.out.find("@@")),
            std::regex("--- " + (dir / "scene.lws") + time + "\\+\\+\\+ " + (dir / "scene.lws") + time)))
            << diff.out;
        EXPECT_EQ(readFile(dir / "scene.lws"), row.scene);
        EXPECT_EQ(dir.files(), 1u);
        args.back() = "--write";
        args.push_back(dir / "written.lws");
        ASSERT_EQ(tool(args).status, 0);
        writeFile(dir / "diff.txt", diff.out);
        std::string patch = "patch --binary -s -o '" + (dir / "patched.lws") + "' '" + (dir / "scene.lws") + "' '" +
                            (dir / "diff.txt") + "'";
        ASSERT_EQ(std::system(patch.c_str()), 0) << diff.out;
        EXPECT_EQ(readFile(dir / "patched.lws"), readFile(dir / "written.lws")) << diff.out;
    }
}

// The diff applies whatever the scene's lines hold and whatever its name: a
// NUL in a line is written as it is, and a name with a blank, a tab, a quote,
// a backslash or a byte past ASCII gets the header GNU diff writes (quoted,
// with C escapes), which `patch -p0` and `git apply -p0` both read.
TEST(MarrowlinkSimBatch, DiffAppliesWithPatchAndGitApplyWhateverTheLinesAndTheName) {
    const char *appliers[] = {"patch -p0 --binary -s < ../diff.txt", "git apply -p0 ../diff.txt"};
    bool installed[] = {std::system("patch --version > /dev/null 2>&1") == 0,
                        std::system("git --version > /dev/null 2>&1") == 0};
    if (!installed[0] && !installed[1])
        GTEST_SKIP() << "neither patch nor git is installed";
    std::string withNul = armScene();
    withNul.insert(withNul.find("BoneStrength 1"), std::string("BoneTag a\0b\n", 12));
    const std::string names[] = {"scene.lws",    "My Scene.lws",    "tab\tname.lws",
                                 "quote\"d.lws", "back\\slash.lws", "caf\xc3\xa9.lws"};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        TempFolder dir;
        writeFile(dir / name, withNul);
        ToolRun diff = tool({"weightmap", name, "--all-objects", "--diff"}, "/dev/null", dir.path.string());
        ASSERT_EQ(diff.status, 0) << diff.err;
        EXPECT_TRUE(has(diff.out, std::string("BoneTag a\0b\n", 12))) << diff.out;
        ASSERT_EQ(
            tool({"weightmap", name, "--all-objects", "--write", "written.lws"}, "/dev/null", dir.path.string()).status,
            0);
        writeFile(dir / "diff.txt", diff.out);
        for (std::size_t k = 0; k < std::size(appliers); ++k) {
            if (!installed[k])
                continue;
            SCOPED_TRACE(appliers[k]);
            fs::path copy = dir.path / ("by" + std::to_string(k));
            fs::create_directory(copy);
            writeFile((copy / name).string(), withNul);
            std::string command = "cd '" + copy.string() + "' && " + appliers[k];
            ASSERT_EQ(std::system(command.c_str()), 0) << diff.out;
            EXPECT_EQ(readFile(copy / name), readFile(dir / "written.lws"));
        }
    }
}

TEST(MarrowlinkSimBatch, DiffShowsTheScenesOwnLinesWithContext) {
    TempFolder dir;
    writeFile(dir / "arm.lws", armScene());
    ToolRun run = tool({"weightmap", dir / "arm.lws", "--all-objects", "--diff"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(run.out.find("@@")),
              "@@ -11,6 +11,9 @@\n"
              " BoneRestPosition 0 0 0\n"
              " BoneRestDirection 0 0 0\n"
              " BoneRestLength 0.5\n"
              "+BoneWeightMapName Upper\n"
              "+BoneWeightMapOnly 0\n"
              "+BoneNormalization 0\n"
              " BoneStrength 1\n"
              " ParentItem 10000000\n"
              " AddBone\n");
    // Nothing to change, nothing printed; several scenes, one diff each.
    writeFile(dir / "done.lws", armScene());
    ASSERT_EQ(tool({"weightmap", dir / "done.lws", "--all-objects", "--in-place"}).status, 0);
    run = tool({"weightmap", dir / "done.lws", "--all-objects", "--diff"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    run = tool({"weightmap", dir / "arm.lws", dir / "done.lws", dir / "arm.lws", "--all-objects", "--diff"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t headers = 0;
    for (std::size_t at = run.out.find("--- "); at != std::string::npos; at = run.out.find("\n--- ", at + 1))
        ++headers;
    EXPECT_EQ(headers, 2u) << run.out;
    // A value no key gives at the current frame: no diff, refused as the write is (exit 6).
    writeFile(dir / "between.lws", twoPropsScene());
    run = tool({"rest", dir / "between.lws", "--all-objects", "--diff"});
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(has(run.err, "cannot be written")) << run.err;
}

// The tree: each item at the depth of its place in the hierarchy, bones
// with their flags and weight-map names, items parented to bones beneath them.
TEST(MarrowlinkSimBatch, ListTreeDrawsTheHierarchy) {
    struct Row {
        std::size_t depth;
        std::string type, id, flags;
    };
    auto rowsOf = [](const std::string &out) {
        std::map<std::string, Row> rows;
        std::istringstream lines(out);
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) {
            std::size_t at = line.find_first_not_of(' ');
            std::size_t end = line.find("  ", at);
            std::istringstream rest(line.substr(end));
            Row row{(at - 2) / 2, "", "", ""};
            rest >> row.type >> row.id;
            std::getline(rest, row.flags);
            row.flags.erase(0, row.flags.find_first_not_of(' '));
            rows[line.substr(at, end - at)] = row;
        }
        return rows;
    };
    TempFolder dir;
    writeFile(dir / "arm.lws", armScene());
    ToolRun run = tool({"--list", "--tree", dir / "arm.lws"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, Row> rows = rowsOf(run.out);
    ASSERT_EQ(rows.size(), 6u) << run.out;
    EXPECT_EQ(rows["Arm"].depth, 0u);
    EXPECT_EQ(rows["Arm"].id, "10000000");
    EXPECT_EQ(rows["Upper"].depth, 1u);
    EXPECT_EQ(rows["Upper"].flags, "active");
    EXPECT_EQ(rows["Lower"].depth, 2u);
    EXPECT_EQ(rows["Lower"].flags, "inactive, map only, map Lower");
    EXPECT_EQ(rows["Hand"].depth, 3u);
    EXPECT_EQ(rows["Hand"].type, "object");
    EXPECT_EQ(rows["Cam"].depth, 4u);
    EXPECT_EQ(rows["Cam"].type, "camera");
    EXPECT_EQ(rows["Sun"].depth, 0u);
    // The sample rig: the sword held by the hand bone, the lantern by a light.
    rows = rowsOf(tool({"--list", "--tree"}).out);
    EXPECT_EQ(rows["Sword"].depth, rows["Hand_L"].depth + 1);
    EXPECT_EQ(rows["Blade"].depth, rows["Sword"].depth + 1);
    EXPECT_EQ(rows["Lantern"].depth, rows["Key Light"].depth + 1);
    EXPECT_EQ(rows["Hips"].flags, "active, map hips_old");

    // A chain deeper than the indentation goes: the depth is written.
    std::string chain = "LWSC\n3\n\nLoadObjectLayer 1 Chain.lwo\n";
    for (std::uint32_t bone = 0; bone < 50; ++bone) {
        std::uint32_t parent = bone == 0 ? 0x10000000u : boneItemNumber(bone - 1, 0x10000000u);
        chain += "AddBone\nBoneName C" + std::to_string(bone) + "\nParentItem " + itemNumberText(parent) + "\n";
    }
    writeFile(dir / "chain.lws", chain);
    run = tool({"--list", "--tree", dir / "chain.lws"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "\n" + std::string(2 + 64, ' ') + "(depth 50) C49  ")) << run.out;
}

}  // namespace
