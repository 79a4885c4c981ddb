// marrowlink-sim check and the weight-map guard, run as a person or a script
// runs them: check on the hand-written fixture with the hierarchy object and
// on the QuickDraw scene, whose objects it finds through the scene's relative
// paths; a weightmap write refused when it would point bones at maps their
// meshes do not have, and let through with --allow-missing-maps or when the
// meshes cannot be read. Rigs whose meshes borrow a skeleton's bones are
// marrowlink_sim_borrowed_bones_test.cpp's.
//
// Index: check on the fixture and the QuickDraw scene; the content directory;
// the weight-map guard; what check and the guard report (exit status,
// summaries, JSON, the diff); unreadable objects and the scenes read; options
// where they do not apply.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/lws_scene.h"
#include "lwo_files.h"
#include "marrowlink_sim_support.h"

namespace {

// ---- check on the fixture and the QuickDraw scene ----

const std::string rigFixture = std::string(MARROWLINK_FIXTURES_DIR) + "/hierarchy_rig.lws";

// The fixture with its hierarchy object named by absolute path, so that it
// can be copied anywhere.
std::string portableFixture() {
    std::string text = readFile(rigFixture);
    std::string relative = "../scenes/LWO/LWO2/hierarchy.lwo";
    text.replace(text.find(relative), relative.size(),
                 (fs::path(MARROWLINK_FIXTURES_DIR) / relative).lexically_normal().string());
    return text;
}

TEST(MarrowlinkSim, CheckJudgesEveryBoneOfTheFixtureAgainstTheHierarchyObject) {
    REQUIRE_SCENES();
    ToolRun run = tool({"check", rigFixture});
    EXPECT_EQ(run.status, 8) << run.err;
    // Problems first: the bone that deforms nothing heads its object's table.
    for (const char *part :
         {"Object      hierarchy, layer 5 of ../scenes/LWO/LWO2/hierarchy.lwo\n",
          // One layer numbering, the scene's, with the file's name for the layer.
          "  layer        5 'RootOfHierarchy', 266 points\n"
          "  weight maps  Weight= (266 points), Weight0 (266 points)\n",
          "  hierarchy/Arm      Arms        no           on        deforms nothing: weight map only, and its map "
          "is missing\n"
          "  hierarchy/Weight0  Weight0     yes          off\n"
          "  hierarchy/Spine    Weight=     yes          off\n"
          "  hierarchy/Tail     (none)      -            off\n"
          "  maps no bone names: (none)\n",
          "  file         object file 'Objects/Props/Lantern.lwo' not found; tried ",
          "  Lantern/Grip  Handle      not checked  off       not checked: the object's mesh was not read\n",
          "Problems    2: 1 bone deforms nothing; 1 object whose bones name maps could not be read\n"})
        EXPECT_TRUE(has(run.out, part)) << part << "\n---\n" << run.out;

    nlohmann::json json = parseJson(tool({"check", rigFixture, "--json"}).out);
    EXPECT_EQ(json["exitStatus"], 8);
    const nlohmann::json &scene = json["scenes"][0];
    EXPECT_EQ(scene["problems"], 2);
    const nlohmann::json &hierarchy = scene["objects"][0];
    EXPECT_EQ(hierarchy["layer"], (nlohmann::json{{"number", 4}, {"name", "RootOfHierarchy"}, {"points", 266}}));
    EXPECT_EQ(hierarchy["fileLayers"], (nlohmann::json{3, 4, 2, 1}));
    std::vector<std::string> states;
    for (const nlohmann::json &bone : hierarchy["bones"])
        states.push_back(bone["bone"].get<std::string>() + " " + bone["inMesh"].get<std::string>() +
                         (bone["deformsNothing"].get<bool>() ? " deforms nothing" : ""));
    EXPECT_EQ(states, (std::vector<std::string>{"hierarchy/Weight0 found", "hierarchy/Spine found",
                                                "hierarchy/Arm missing deforms nothing", "hierarchy/Tail none"}));
    const nlohmann::json &lantern = scene["objects"][1];
    EXPECT_EQ(lantern["file"], nullptr);
    EXPECT_GT(lantern["tried"].size(), 2u);  // beside the scene and in every folder above it
    EXPECT_EQ(lantern["bones"][0]["inMesh"], "unchecked");
}

TEST(MarrowlinkSim, CheckFindsTheQuickDrawObjectsThroughTheirRelativePathsAndTakesSeveralScenes) {
    REQUIRE_SCENES();
    const std::string quickDraw = scenesDir() + "/assimp/QuickDraw v.2.2.lws";
    ToolRun run = tool({"check", quickDraw});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(has(run.out, "11 object files, 0 bones\n")) << run.out;
    EXPECT_TRUE(has(run.out, "; 11 of 11 read\n")) << run.out;
    EXPECT_TRUE(has(run.out, "\nProblems    0\n")) << run.out;

    nlohmann::json json = parseJson(tool({"check", quickDraw, rigFixture, "--json"}).out);
    EXPECT_EQ(json["exitStatus"], 8);  // the second scene has a problem
    ASSERT_EQ(json["scenes"].size(), 2u);
    const nlohmann::json &objects = json["scenes"][0]["objects"];
    ASSERT_EQ(objects.size(), 11u);  // the nulls load no file and have no bones
    for (const nlohmann::json &object : objects) {
        SCOPED_TRACE(object["object"].get<std::string>());
        EXPECT_EQ(object["file"],
                  (fs::path(scenesDir()) / "LWO/LWO2/LWSReferences" / (object["object"].get<std::string>() + ".lwo"))
                      .lexically_normal()
                      .string());
        EXPECT_EQ(object["layer"]["number"], 0);
        EXPECT_EQ(object["weightMaps"].size(), 0u);
    }
    EXPECT_EQ(json["scenes"][1]["problems"], 2);
}

// ---- the content directory ----

TEST(MarrowlinkSim, CheckLooksInTheContentDirectoryGiven) {
    REQUIRE_SCENES();
    TempFolder dir;
    fs::create_directories(dir.path / "content/Objects/Props");
    using namespace lwo;
    writeFile(dir / "content/Objects/Props/Lantern.lwo",
              form("LWO2", layr(0, "Lantern") + pnts(2) + weights("Handle", {{0}, {1}}) + weights("Glass", {{1}})));
    writeFile(dir / "rig.lws", portableFixture());
    ToolRun run = tool({"check", dir / "rig.lws", "--content", dir / "content"});
    EXPECT_EQ(run.status, 8) << run.err;  // the Arm bone still deforms nothing
    EXPECT_TRUE(has(run.out, "  Lantern/Grip  Handle      yes          off\n")) << run.out;
    EXPECT_TRUE(has(run.out, "  maps no bone names: Glass\n")) << run.out;
    EXPECT_TRUE(has(run.out, "Problems    1: 1 bone deforms nothing\n")) << run.out;

    // A bad object file, and a layer the file does not have.
    writeFile(dir / "content/Objects/Props/Broken.lwo",
              form("LWO2", layr(0, "L") + chunk("VMAP", "WGHT" + u2(1) + s0("W") + "\x01")));
    writeFile(dir / "props.lws",
              "LWSC\n3\n\nLoadObjectLayer 1 Objects\\Props\\Broken.lwo\nAddBone\nBoneName B\n"
              "BoneWeightMapName W\nLoadObjectLayer 4 Objects/Props/Lantern.lwo\nAddBone\n"
              "BoneName C\nBoneWeightMapName Handle\n");
    run = tool({"check", dir / "props.lws", "--content", dir / "content"});
    EXPECT_EQ(run.status, 8) << run.err;
    for (const std::string &part :
         {"  file         cannot be read: " + (dir / "content/Objects/Props/Broken.lwo") +
              ": byte 54: VMAP point index (VX) runs off the end of the chunk",
          std::string("  layer        the file has no layer 4 (its layers: 1)\n"),
          std::string("  Lantern/C  Handle      no           off       map missing: deforms by distance instead\n"),
          std::string("Problems    3: 1 bone names a map its mesh does not have; 1 object loads a layer its file "
                      "does not have; 1 object whose bones name maps could not be read\n")})
        EXPECT_TRUE(has(run.out, part)) << part << "\n---\n" << run.out;
}

// A content directory as LightWave lays one out: the scene two folders below
// it, in Scenes/Characters; one object file there, one loaded for two layers
// and missing.
struct CharacterContent {
    TempFolder dir;
    std::string content = dir / "content";
    std::string scene = dir / "content/Scenes/Characters/x.lws";
    CharacterContent() {
        using namespace lwo;
        fs::create_directories(dir.path / "content/Scenes/Characters");
        fs::create_directories(dir.path / "content/Objects");
        writeFile(dir / "content/Objects/Hero.lwo",
                  form("LWO2", layr(0, "Hero") + pnts(2) + weights("Spine", {{0}, {1}})));
        writeFile(scene,
                  "LWSC\n3\n\nLoadObjectLayer 1 Objects/Hero.lwo\nAddBone\nBoneName Spine\n"
                  "BoneWeightMapName Spine\nLoadObjectLayer 2 Objects/Cape.lwo\nAddBone\nBoneName Hem\n"
                  "BoneWeightMapName Hem\nLoadObjectLayer 3 Objects/Cape.lwo\nAddBone\nBoneName Clasp\n"
                  "BoneWeightMapName Clasp\n");
    }
};

std::size_t occurrences(const std::string &text, const std::string &part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(MarrowlinkSim, CheckFindsObjectsInTheContentDirectoryAboveTheSceneAndSaysWhichFolderServed) {
    CharacterContent rig;
    ToolRun run = tool({"check", rig.scene});
    EXPECT_EQ(run.status, 8) << run.err;  // the cape's bones name maps nobody can check
    EXPECT_TRUE(has(run.out,
                    "Objects     looked for beside the scene, then in each folder above it; 1 of 3 read\n"
                    "Content     " +
                        rig.content + " (1 object file)\n"))
        << run.out;
    EXPECT_TRUE(has(run.out, "  Hero/Spine  Spine       yes          off\n")) << run.out;
    // The missing file is said once, with every path tried; its other layer points back.
    EXPECT_EQ(occurrences(run.out, "object file 'Objects/Cape.lwo' not found; tried "), 1u) << run.out;
    EXPECT_EQ(occurrences(run.out, "object file 'Objects/Cape.lwo' not found (as for "), 1u) << run.out;

    nlohmann::json json = parseJson(tool({"check", rig.scene, "--json"}).out);
    const nlohmann::json &objects = json["scenes"][0]["objects"];
    ASSERT_EQ(objects.size(), 3u);
    const nlohmann::json &hero = objects[2];  // problems first
    EXPECT_EQ(hero["file"], rig.dir / "content/Objects/Hero.lwo");
    EXPECT_EQ(hero["contentDir"], rig.content);
    EXPECT_EQ(objects[0]["contentDir"], nullptr);
    EXPECT_EQ(json["scenes"][0]["contentDir"], nullptr);  // none given

    // A file that cannot be read: its error is said once too.
    writeFile(rig.dir / "content/Objects/Broken.lwo",
              lwo::form("LWO2", lwo::layr(0, "L") + lwo::chunk("VMAP", "WGHT" + lwo::u2(1) + lwo::s0("W") + "\x01")));
    std::string broken = rig.dir / "content/Scenes/Characters/broken.lws";
    writeFile(broken,
              "LWSC\n3\n\nLoadObjectLayer 1 Objects/Broken.lwo\nAddBone\nBoneName A\nBoneWeightMapName W\n"
              "LoadObjectLayer 2 Objects/Broken.lwo\nAddBone\nBoneName B\nBoneWeightMapName W\n");
    run = tool({"check", broken});
    EXPECT_EQ(occurrences(run.out, "cannot be read: "), 1u) << run.out;
    EXPECT_TRUE(has(run.out, "  file         cannot be read (as for Broken:1)\n")) << run.out;
}

// ---- the weight-map guard ----

TEST(MarrowlinkSim, TheGuardRefusesAWeightMapWriteThatBreaksABoneUnlessAllowed) {
    REQUIRE_SCENES();
    TempFolder dir;
    std::string scene = dir / "rig.lws", out = dir / "out.lws";
    const std::string original = portableFixture();
    writeFile(scene, original);
    for (const char *write : {"--write", "--in-place"}) {
        SCOPED_TRACE(write);
        std::vector<std::string> args = {"weightmap", scene, "--all-objects", write};
        if (std::string(write) == "--write")
            args.push_back(out);
        ToolRun run = tool(args);
        EXPECT_EQ(run.status, 6) << run.err;
        EXPECT_TRUE(has(run.err,
                        "refused to write: this run points 3 bones at weight maps their meshes do not have "
                        "(hierarchy/Spine \u2192 Spine, hierarchy/Arm \u2192 Arm, hierarchy/Tail \u2192 Tail)"))
            << run.err;
        EXPECT_TRUE(has(run.out,
                        "  hierarchy/Spine                Weight=  Spine  yes                      by distance\n"
                        "  hierarchy/Arm                  Arms     Arm    no                       nothing "
                        "(weight map only)\n"))
            << run.out;
        EXPECT_TRUE(has(run.out, "  not checked: Lantern/Grip; object file 'Objects/Props/Lantern.lwo' not found"))
            << run.out;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(readFile(scene), original);
    }
    EXPECT_EQ(dir.files(), 1u);

    nlohmann::json json = parseJson(tool({"weightmap", scene, "--all-objects", "--write", out, "--json"}).out);
    const nlohmann::json &guard = json["weightMapGuard"];
    EXPECT_EQ(guard["refused"], true);
    ASSERT_EQ(guard["nowMissing"].size(), 3u);
    EXPECT_EQ(guard["nowMissing"][0], (nlohmann::json{{"bone", "hierarchy/Spine"},
                                                      {"before", "Weight="},
                                                      {"after", "Spine"},
                                                      {"lostAnExistingMap", true},
                                                      {"weightMapOnly", false}}));
    EXPECT_EQ(guard["nowMissing"][2]["before"], "");
    EXPECT_EQ(guard["notChecked"][0]["bones"], (nlohmann::json{"Lantern/Grip"}));
    EXPECT_EQ(json["written"], nullptr);

    ToolRun run = tool({"weightmap", scene, "--all-objects", "--write", out, "--allow-missing-maps"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "Allowed     --allow-missing-maps: written although 3 bones name missing maps\n"))
        << run.out;
    LwsScene written;
    std::string error;
    ASSERT_TRUE(loadLwsFile(out, written, error)) << error;
    for (const LwsItem &item : written.items)
        if (item.type == lwsBone) {
            EXPECT_EQ(item.weightMapName, item.name);
        }
    // What was written is what check now finds: the maps no bone names any more.
    run = tool({"check", out});
    EXPECT_TRUE(has(run.out, "  maps no bone names: Weight=\n")) << run.out;
}

TEST(MarrowlinkSim, TheGuardLetsAWriteThroughThatBreaksNothingItCanJudge) {
    REQUIRE_SCENES();
    TempFolder dir;
    std::string scene = dir / "rig.lws", out = dir / "out.lws";
    writeFile(scene, portableFixture());
    // The bone whose name is its map: nothing changes, nothing breaks.
    ToolRun run = tool({"weightmap", scene, "--select", "hierarchy/Weight0", "--write", out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "  every weight-map name this run changed names a map its mesh has\n")) << run.out;
    // The lantern's file is not there: the guard cannot judge, the write goes ahead and says so.
    run = tool({"weightmap", scene, "--select", "Lantern", "--write", out, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    nlohmann::json json = parseJson(run.out);
    EXPECT_EQ(json["weightMapGuard"]["nowMissing"].size(), 0u);
    EXPECT_EQ(json["weightMapGuard"]["notChecked"][0]["object"], "Lantern");
    EXPECT_EQ(json["written"]["file"], out);
    LwsScene written;
    std::string error;
    ASSERT_TRUE(loadLwsFile(out, written, error)) << error;
    EXPECT_EQ(written.items[static_cast<std::size_t>(written.indexOfNumber(0x40000001))].weightMapName, "Grip");
}

// ---- what check and the guard report ----

// Every status but 0 says why on standard error, a line a scene, whatever the
// output; --quiet gives a line a scene and, for several, a line for the run.
TEST(MarrowlinkSim, CheckSaysWhyItExitsAsItDoesAndSumsUpAScenePerLine) {
    REQUIRE_SCENES();
    TempFolder dir;
    const std::string quickDraw = scenesDir() + "/assimp/QuickDraw v.2.2.lws", none = dir / "none.lws";
    const std::string problems = "marrowlink-sim: 2 problems in " + rigFixture +
                                 ": 1 bone deforms nothing; 1 object whose bones name maps could not be read\n";
    const std::string fixtureLine =
        rigFixture +
        ": 2 problems (exit 8): 1 bone deforms nothing; 1 object whose bones name maps "
        "could not be read; 5 bones, 1 of 2 object files read; maps not checked: 1 bone, object file "
        "not found\n";
    struct Checking {
        const char *name;
        std::vector<std::string> args;
        int status;
        std::string err;  // all of standard error
        std::string out;  // all of standard output; "*": any
    };
    const Checking cases[] = {
        {"a rig with problems", {"check", rigFixture}, 8, problems, "*"},
        {"as JSON", {"check", rigFixture, "--json"}, 8, problems, "*"},
        {"no problem: nothing to say", {"check", quickDraw}, 0, "", "*"},
        {"--quiet, several scenes",
         {"check", rigFixture, quickDraw, "--quiet"},
         8,
         problems,
         fixtureLine + quickDraw +
             ": no problems; 0 bones, 11 of 11 object files read\n"
             "2 scenes: 1 without problems, 1 with problems, 0 not read; maps not checked: 1 bone in 1 scene; "
             "exit status 8\n"},
        {"--quiet, one scene", {"check", rigFixture, "--quiet"}, 8, problems, fixtureLine},
        {"a scene that cannot be read",
         {"check", none, "--quiet"},
         3,
         "marrowlink-sim: cannot open '" + none + "': No such file or directory\n",
         none + ": not read (exit 3)\n"},
    };
    for (const Checking &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err, row.err);
        if (row.out != "*") {
            EXPECT_EQ(run.out, row.out);
        }
    }
}

// The summaries of a weightmap run say which of the maps it changed it could
// not judge, and why; a run that changed none of those says nothing of it.
TEST(MarrowlinkSim, WeightMapSummariesSayWhenMapsWentUnchecked) {
    REQUIRE_SCENES();
    const std::string weightTest = scenesDir() + "/lightwave3D-MCP/WeightTest_rig.lws";
    const std::string fixtureLine =
        rigFixture + ": done, 19 lines sent, 4 bones changed; maps not checked: 1 bone, object file not found\n";
    struct Summing {
        const char *name;
        std::vector<std::string> args;
        std::string out;
    };
    const Summing cases[] = {
        {"--quiet", {"weightmap", rigFixture, "--all-objects", "--quiet"}, fixtureLine},
        {"several scenes",
         {"weightmap", rigFixture, weightTest, "--all-objects"},
         fixtureLine + weightTest +
             ": done, 9 lines sent, 2 bones changed; maps not checked: 2 bones, object file not found\n"
             "2 scenes: 2 done, 0 failed; maps not checked: 3 bones in 2 scenes; exit status 0\n"},
        {"nothing unchecked changed",
         {"weightmap", rigFixture, "--select", "hierarchy/Weight0", "--quiet"},
         rigFixture + ": done, 4 lines sent, 0 bones changed\n"},
        {"a command that judges no maps",
         {"activate", rigFixture, "--all-objects", "--quiet"},
         rigFixture + ": done, 14 lines sent, 0 bones changed\n"},
    };
    for (const Summing &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, row.out);
    }
}

// A bone without a weight map is spelt one way in every document: --list,
// check, a command's report and the weight-map guard.
TEST(MarrowlinkSim, ABoneWithoutAMapIsSpeltOneWayInEveryJsonDocument) {
    REQUIRE_SCENES();
    const std::string bone = "hierarchy/Tail";  // names no map
    nlohmann::json list = parseJson(tool({"--list", rigFixture, "--json"}).out);
    nlohmann::json check = parseJson(tool({"check", rigFixture, "--json"}).out);
    nlohmann::json run = parseJson(tool({"weightmap", rigFixture, "--select", bone, "--json"}).out);
    std::vector<nlohmann::json> spellings;
    for (const nlohmann::json &item : list["items"])
        if (item["path"] == bone)
            spellings.push_back(item["bone"]["weightMap"]);
    for (const nlohmann::json &object : check["scenes"][0]["objects"])
        for (const nlohmann::json &each : object["bones"])
            if (each["bone"] == bone)
                spellings.push_back(each["weightMap"]);
    spellings.push_back(run["bones"][0]["before"]["weightMap"]);
    spellings.push_back(run["weightMapGuard"]["nowMissing"][0]["before"]);
    EXPECT_EQ(spellings, std::vector<nlohmann::json>(4, ""));
}

// --diff shows a write, so the diff of a write the guard would refuse is
// refused as the write is (6), with nothing on standard output for `patch`
// to apply; --allow-missing-maps shows it, and it patches the scene into what
// the allowed write writes.
TEST(MarrowlinkSim, TheGuardRefusesTheDiffOfAWriteItWouldRefuse) {
    REQUIRE_SCENES();
    TempFolder dir;
    std::string scene = dir / "rig.lws", out = dir / "out.lws";
    writeFile(scene, portableFixture());
    ToolRun run = tool({"weightmap", scene, "--all-objects", "--diff"});
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(has(run.err,
                    "--diff: the write would be refused, so no diff is printed: this run points 3 bones at "
                    "weight maps their meshes do not have (hierarchy/Spine \u2192 Spine"))
        << run.err;
    EXPECT_EQ(parseJson(tool({"weightmap", scene, "--all-objects", "--diff", "--json"}).out)["exitStatus"], 6);

    run = tool({"weightmap", scene, "--all-objects", "--diff", "--allow-missing-maps"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(tool({"weightmap", scene, "--all-objects", "--write", out, "--allow-missing-maps"}).status, 0);
    EXPECT_EQ(readFile(scene), portableFixture());
    if (std::system("patch --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "patch is not installed";
    writeFile(dir / "diff.txt", run.out);
    std::string patch =
        "patch --binary -s -o '" + (dir / "patched.lws") + "' '" + scene + "' '" + (dir / "diff.txt") + "'";
    ASSERT_EQ(std::system(patch.c_str()), 0) << run.out;
    EXPECT_EQ(readFile(dir / "patched.lws"), readFile(out));
}

// ---- unreadable objects and the scenes read ----

// An object file is read only when it is a regular file within the bound: a
// folder, a device, a FIFO and a file past the bound are refused by what they
// are before a byte is read, and a file the system fails to read is named
// with the system's reason. Each is that object's problem: its bones go
// unchecked, and the other objects, the next scene and the weight-map write go on.
TEST(MarrowlinkSim, AnObjectFileThatCannotBeReadIsThatObjectsProblemAndTheRunGoesOn) {
    TempFolder dir;
    using namespace lwo;
    writeFile(dir / "Good.lwo", form("LWO2", layr(0, "Good") + pnts(1) + weights("G", {{0}})));
    fs::create_directory(dir.path / "Folder.lwo");
    ASSERT_EQ(::mkfifo((dir / "Pipe.lwo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path / "Device.lwo");
    fs::create_symlink("/proc/self/mem", dir.path / "Failing.lwo");  // a file whose reading fails (EIO)
    std::ofstream(dir / "Huge.lwo").close();
    fs::resize_file(dir.path / "Huge.lwo", (std::uintmax_t{1} << 30) + 1);  // sparse: past the 1 GiB bound
    struct Row {
        const char *object;
        std::string reason;
    };
    const Row rows[] = {
        {"Folder", "'" + (dir / "Folder.lwo") + "' is a folder, not an object file: not read"},
        {"Pipe", "'" + (dir / "Pipe.lwo") + "' is a FIFO (named pipe), not an object file: not read"},
        {"Device", "'" + (dir / "Device.lwo") + "' is a device, not an object file: not read"},
        {"Failing", "reading '" + (dir / "Failing.lwo") + "' failed: Input/output error"},
        {"Huge", "'" + (dir / "Huge.lwo") + "' is larger than 1 GiB, the most read of an object file: not read"},
    };
    std::string scene = "LWSC\n3\n\n";
    int number = 0;
    for (const char *object : {"Folder", "Pipe", "Device", "Failing", "Huge", "Good"})
        scene += std::string("LoadObjectLayer 1 ") + object + ".lwo\nAddBone\nBoneName G\nBoneWeightMapName W\n" +
                 "ParentItem 1000000" + std::to_string(number++) + "\n";
    writeFile(dir / "rig.lws", scene);
    writeFile(dir / "next.lws", portableFixture());

    ToolRun run = tool({"check", dir / "rig.lws"});
    EXPECT_EQ(run.status, 8) << run.err;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.object);
        EXPECT_TRUE(has(run.out, "Object      " + std::string(row.object) + ", layer 1 of " + row.object +
                                     ".lwo\n  file         cannot be read: " + row.reason + "\n"))
            << run.out;
    }
    EXPECT_TRUE(has(run.out, "  Good/G  W           no           off       map missing")) << run.out;
    nlohmann::json json = parseJson(tool({"check", dir / "rig.lws", dir / "next.lws", "--json"}).out);
    ASSERT_EQ(json["scenes"].size(), 2u);
    EXPECT_EQ(json["scenes"][0]["objects"][3]["readError"], rows[3].reason);
    EXPECT_EQ(json["scenes"][1]["problems"], 2);
    EXPECT_EQ(json["exitStatus"], 8);

    // The weight-map write goes ahead: the good mesh has the map G its bone
    // is given, the others cannot judge theirs.
    run = tool({"weightmap", dir / "rig.lws", "--all-objects", "--write", dir / "out.lws"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir.path / "out.lws"));
    EXPECT_TRUE(has(run.out, "  not checked: Failing/G; cannot be read: " + rows[3].reason)) << run.out;
}

// check reads a scene as the commands do: within their bounds, refused by
// what it is or by its size before it is read, and "-" from standard input.
TEST(MarrowlinkSim, CheckReadsScenesWithinTheCommandsBoundsAndFromStandardInput) {
    REQUIRE_SCENES();
    TempFolder dir;
    std::ofstream(dir / "big.lws").close();
    fs::resize_file(dir.path / "big.lws", std::uintmax_t{2} << 30);  // sparse, exactly 2 GiB
    fs::create_directory(dir.path / "folder.lws");
    const BadRun cases[] = {
        {"a scene of 2 GiB",
         {"check", dir / "big.lws"},
         3,
         "'" + (dir / "big.lws") + "' is larger than 1 GiB, the most this tool reads: not read"},
        {"an endless device", {"check", "/dev/zero"}, 3, "'/dev/zero' is a device, not a scene file"},
        {"a folder", {"check", dir / "folder.lws"}, 3, "'" + (dir / "folder.lws") + "' is a folder, not a scene file"},
        {"standard input twice", {"check", "-", "-"}, 2, "standard input (\"-\") can be read once a run"},
    };
    for (const BadRun &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(run.err, row.message)) << run.err;
    }
    // The object named by its absolute path is found wherever the scene comes from.
    writeFile(dir / "rig.lws", portableFixture());
    ToolRun fromFile = tool({"check", dir / "rig.lws"}), fromInput = tool({"check", "-"}, dir / "rig.lws");
    EXPECT_EQ(fromInput.status, 8) << fromInput.err;
    for (const char *part : {"Scene       standard input: LWSC 5", "  layer        5 'RootOfHierarchy', 266 points\n"})
        EXPECT_TRUE(has(fromInput.out, part)) << part << "\n---\n" << fromInput.out;
    EXPECT_EQ(fromInput.out.substr(fromInput.out.find("\nProblems")),
              fromFile.out.substr(fromFile.out.find("\nProblems")));
}

// ---- options where they do not apply ----

TEST(MarrowlinkSim, CheckAndTheGuardOptionsAreRefusedWhereTheyDoNotApply) {
    REQUIRE_SCENES();
    TempFolder dir;
    const BadRun cases[] = {
        {"check without a scene", {"check"}, 2, "check needs at least one scene file"},
        {"check with a write",
         {"check", rigFixture, "--write", dir / "out.lws"},
         2,
         "check reads scenes and object files only: it takes --content, --json and --quiet"},
        {"check with both --quiet and --json",
         {"check", rigFixture, "--quiet", "--json"},
         2,
         "--quiet shortens the text report; --json prints none"},
        {"the guard's option without a write",
         {"weightmap", rigFixture, "--allow-missing-maps"},
         2,
         "--allow-missing-maps lets a weightmap run with --write, --in-place or --diff through its weight-map "
         "guard"},
        {"the content directory for another command",
         {"activate", rigFixture, "--content", dir.path.string()},
         2,
         "--content tells check and weightmap on a scene file where the object files are"},
        {"check on a file that is not a scene", {"check", rigFixture, dir / "none.lws"}, 3, "cannot open"},
        {"a content directory that is not there",
         {"check", rigFixture, "--content", dir / "nowhere"},
         2,
         "--content " + (dir / "nowhere") + ": no such folder"},
        {"a file as the content directory",
         {"weightmap", rigFixture, "--diff", "--content", rigFixture},
         2,
         "--content " + rigFixture + " is not a folder"},
    };
    for (const BadRun &row : cases) {
        SCOPED_TRACE(row.name);
        ToolRun run = tool(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(has(run.err, row.message)) << run.err;
    }
    EXPECT_EQ(dir.files(), 0u);
}

}  // namespace
