// The structure of the scenes marrowlink-sim writes, checked by a reader of
// their own (lws_structure.h) that shares nothing with the tool's: first that
// the check catches what it must and passes every real scene as read, then
// every command on every scene, written with --write and through --diff.
#include "marrowlink_sim_support.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "lws_structure.h"

namespace {

// Rigs as LightWave writes them: LWSC 3 (no item numbers, LockedChannels and
// limits after the motion) or LWSC 8 (item numbers, the IK and controller
// blend lines), nine channels per object and bone with one key each, the
// bones' pitch (channel 4) turned so that pivots has something to record.
struct RigStyle {
    int version = 3;             // 3 or 8
    bool pivotRotation = false;  // every item carries a PivotRotation line
    std::string eol = "\n";
    int bones = 2;
    bool lightAndCamera = true;
    bool limits = true;  // LWSC 3: LockedChannels and HLimits after each motion
};

std::string channels(int count, double pitch, const std::string &eol) {
    std::string out = "NumChannels " + std::to_string(count) + eol;
    for (int c = 0; c < count; ++c) {
        std::string value = c == 4 ? std::to_string(pitch) : c >= 6 ? "1" : "0";
        out += "Channel " + std::to_string(c) + eol + "{ Envelope" + eol + "  1" + eol + "  Key " + value +
               " 0 0 0 0 0 0 0 0" + eol + "  Behaviors 1 1" + eol + "}" + eol;
    }
    return out;
}

// The item statements after the motion, up to and with the parent.
std::string afterMotion(const RigStyle &style, const std::string &parent) {
    const std::string &n = style.eol;
    std::string out;
    if (style.version >= 8)
        out += "IKInitCustomFrame 0" + n + "GoalStrength 1" + n + "IKFKBlending 0" + n + "IKSoftMin 0.25" + n +
               "IKSoftMax 0.75" + n + "CtrlPosItemBlend 1" + n + "CtrlRotItemBlend 1" + n + "CtrlScaleItemBlend 1" + n +
               n + "PathAlignLookAhead 0.033" + n + "PathAlignMaxLookSteps 10" + n + "PathAlignReliableDist 0.001" + n +
               "PivotPosition 0 0 0" + n;
    else
        out += n + (style.limits ? "LockedChannels 0" + n + "HLimits 0 0" + n : "");
    if (style.pivotRotation)
        out += "PivotRotation 0 0 0" + n;
    if (!parent.empty())
        out += "ParentItem " + parent + n;
    if (style.version >= 8)
        out += "SplineFlags 0" + n + "SplineFit 0" + n + "IKInitialState 0" + n + "UseIKChainValues 1" + n;
    return out;
}

// The item number of the object's bone-th bone (fewer than 16).
std::string boneNumber(int bone) { return "400" + std::string(1, "0123456789abcdef"[bone & 15]) + "0000"; }

std::string rigScene(const RigStyle &style) {
    const std::string &n = style.eol;
    const bool ids = style.version >= 4;
    std::string out = "LWSC" + n + std::to_string(style.version) + n + n + "FirstFrame 1" + n + "LastFrame 60" + n +
                      "CurrentFrame 0" + n + "FramesPerSecond 30" + n + n;
    out += std::string("LoadObjectLayer 1 ") + (ids ? "10000000 " : "") + "Rig.lwo" + n;
    if (ids)
        out += "ChangeObject 0" + n;
    out += "ShowObject 7 7" + n + "ObjectMotion" + n + channels(9, 0, n) + afterMotion(style, "");
    out += "ShadowOptions 7" + n + "BoneFalloffType 5" + n + "FasterBones 1" + n;
    for (int bone = 0; bone < style.bones; ++bone) {
        out += std::string("AddBone") + (ids ? " " + boneNumber(bone) : "") + n;
        out += "BoneName Bone" + std::to_string(bone) + n + "ShowBone 1 3" + n + "BoneActive " +
               (bone % 2 ? "0" : "1") + n + "BoneRestPosition 0 0 " + (bone ? "0.5" : "0") + n +
               "BoneRestDirection 0 0 0" + n + "BoneRestLength 0.5" + n + "BoneStrength 1" + n + "ScaleBoneStrength 1" +
               n;
        if (ids)
            out += "BoneType 0" + n;
        out += "BoneMotion" + n + channels(9, 0.5 + bone, n) +
               afterMotion(style, bone ? boneNumber(bone - 1) : "10000000");
    }
    if (style.lightAndCamera) {
        out += n + "AddLight" + (ids ? " 20000000" : "") + n + "LightName Light" + n + "ShowLight 1 7" + n +
               "LightMotion" + n + channels(9, 0, n) + afterMotion(style, "") + "LightColor 1 1 1" + n;
        out += n + "AddCamera" + (ids ? " 30000000" : "") + n + "CameraName Camera" + n + "ShowCamera 1 7" + n +
               "CameraMotion" + n + channels(6, 0, n) + afterMotion(style, "") + "ZoomFactor 3.2" + n;
    }
    return out + n + "CurrentObject 0" + n;
}

// The one camera and object of an LWSC 1 scene in the old motion layout.
std::string version1Scene() {
    return "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\n\nLoadObject ball.lwo\nShowObject 8 7\nObjectMotion (unnamed)\n"
           "  9\n  2\n  0 0 0 -0 -0 -0 1 1 1\n  0 0 0 0 0\n  1 2 3 10 20 30 1 1 1\n  30 0 0 0 0\nEndBehavior 1\n"
           "ShadowOptions 7\n\nShowCamera 1 7\nCameraMotion (unnamed)\n  9\n  1\n  0 0 -5 0 0 0 1 1 1\n"
           "  0 0 0 0 0\nEndBehavior 1\nZoomFactor 3.2\n";
}

// A motion in the old layout, one key per channel at frame 0: LWSC 1 gives
// the channel and key counts, then two lines per key; LWSC 2 the channel
// count, then each channel's key count and keys.
std::string oldMotion(int version, int count, double pitch) {
    std::string out = "  " + std::to_string(count) + "\n";
    if (version == 1) {
        std::string values;
        for (int c = 0; c < count; ++c)
            values += std::string(c ? " " : "") + (c == 4 ? std::to_string(pitch) : c >= 6 ? "1" : "0");
        return out + "  1\n  " + values + "\n  0 0 0 0 0\nEndBehavior 1\n";
    }
    std::string behaviours;
    for (int c = 0; c < count; ++c) {
        out += "  1\n  " + std::string(c == 4 ? std::to_string(pitch) : c >= 6 ? "1" : "0") + " 0 2 0 0 0\n";
        behaviours += " 1 1";
    }
    return out + "Pre/PostBehavior" + behaviours + "\n";
}

// An LWSC 1 or 2 rig: an object with one bone whose pitch is turned 30
// degrees, and the camera (LWSC 1 has no AddCamera: its camera starts at
// ShowCamera).
std::string oldRigScene(int version) {
    return "LWSC\n" + std::to_string(version) + "\n\nFirstFrame 1\nLastFrame 60\n\nLoadObject Rig.lwo\n" +
           "ShowObject 8 7\nObjectMotion (unnamed)\n" + oldMotion(version, 9, 0) +
           "ShadowOptions 7\nAddBone\nBoneName Bone0\nShowBone 1 3\nBoneActive 1\nBoneRestPosition 0 0 0\n"
           "BoneRestDirection 0 0 0\nBoneRestLength 0.5\nBoneStrength 1\nScaleBoneStrength 1\nBoneMotion (unnamed)\n" +
           oldMotion(version, 9, 30) + "\n" + (version >= 2 ? "AddCamera\nCameraName Camera\n" : "") +
           "ShowCamera 1 7\nCameraMotion (unnamed)\n" + oldMotion(version, 6, 0) + "ZoomFactor 3.2\n";
}

// text with the first from replaced by to.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "'" << from << "' not found";
        return text;
    }
    return text.replace(at, from.size(), to);
}

// The number of the line on which part ends, part's first appearance after
// from (or from the start).
int lineOf(const std::string &text, const std::string &part, const std::string &from) {
    std::size_t start = from.empty() ? 0 : text.find(from);
    std::size_t at = start == std::string::npos ? start : text.find(part, start);
    if (at == std::string::npos || part.empty())
        return -1;
    auto end = text.begin() + static_cast<std::ptrdiff_t>(at + part.size() - 1);
    return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

const std::string afterChannel5 = "Channel 5\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";

// A failure that names the scene and the run, and every problem by its line.
void expectWellFormed(const std::string &text, const std::string &what) {
    std::vector<LwsStructureProblem> problems = checkLwsStructure(text);
    EXPECT_TRUE(problems.empty()) << what << ": the scene's structure is broken:\n" << describeLwsProblems(problems);
}

struct Case {
    const char *name;
    std::string text;
    std::string at;         // a part of the text ending on the line the problem is found on
    std::string problem;    // a part of the problem; empty: the scene passes
    std::string from = "";  // at is looked for after this (or from the start)
};

// Each fault the tool's writer could make, one edit of a well-formed rig or
// LWSC 1 scene, found on its line; and what LightWave writes, passed.
TEST(LwsStructure, CatchesWhatItMustAndPassesWhatLightWaveWrites) {
    const std::string v3 = rigScene({}), v8 = rigScene({8, true});
    // An edit in the first bone's motion.
    auto inBoneMotion = [](const std::string &text, const std::string &from, const std::string &to) {
        std::size_t start = text.find("BoneMotion");
        return text.substr(0, start) + replaced(text.substr(start), from, to);
    };
    const Case cases[] = {
        {"an LWSC 3 rig", v3, "", ""},
        {"an LWSC 8 rig with pivot rotations, CRLF", withCrlf(v8), "", ""},
        {"a byte-order mark", "\xEF\xBB\xBF" + v3, "", ""},
        {"an LWSC 1 scene in the old motion layout", version1Scene(), "", ""},
        {"an LWSC 1 rig", oldRigScene(1), "", ""},
        {"an LWSC 2 rig", oldRigScene(2), "", ""},
        {"a plug-in body of keyword-looking lines and blocks",
         replaced(v3, "ShadowOptions 7\n",
                  "Plugin MeshDeformerHandler 1 _Morphing\nMorphTarget 0\n}\n{ Morphing\nChannel 0\nEndPlugin\n"),
         "", ""},
        {"LightWave's glued lines", replaced(v3, "HLimits 0 0\n", "HLimits 0 0\nHJointStiffness 50PController 3\n"), "",
         ""},
        {"LightWave's glued lines, in a statement whose values are checked",
         replaced(v3, "BoneStrength 1\nScaleBoneStrength 1\n", "BoneStrength 1ScaleBoneStrength 1\n"), "", ""},
        {"a statement between two channel blocks",
         inBoneMotion(v3, afterChannel5, afterChannel5 + "PivotRotation 1 2 3\n"), "PivotRotation 1 2 3",
         "stands inside the BoneMotion at line", "BoneMotion"},
        {"a statement between NumChannels and Channel 0",
         inBoneMotion(v3, "NumChannels 9\n", "NumChannels 9\nBoneActive 1\n"), "NumChannels 9\nBoneActive 1",
         "between NumChannels and Channel 0", "BoneMotion"},
        {"a line between Channel and its envelope", inBoneMotion(v3, "Channel 3\n", "Channel 3\nBoneType 0\n"),
         "Channel 3", "not directly followed by a '{ Envelope' block", "BoneMotion"},
        {"a channel left out",
         inBoneMotion(v3, "Channel 3\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n", ""), "Channel 4",
         "'Channel 4' where Channel 3 of the BoneMotion", "BoneMotion"},
        {"channels out of order", inBoneMotion(v3, "Channel 3\n", "Channel 7\n"), "Channel 7",
         "'Channel 7' where Channel 3 of the BoneMotion", "BoneMotion"},
        {"fewer channels than NumChannels", inBoneMotion(v3, "NumChannels 9", "NumChannels 10"), "NumChannels 10",
         "NumChannels 10 but only 9 channels follow", "BoneMotion"},
        {"more channels than NumChannels", inBoneMotion(v3, "NumChannels 9", "NumChannels 8"), "Channel 8",
         "one channel more than NumChannels 8", "BoneMotion"},
        {"an envelope whose key count is wrong", inBoneMotion(v3, "  1\n  Key 0.5", "  2\n  Key 0.5"), "Channel 4\n{",
         "key count is 2 but it holds 1 Key lines", "BoneMotion"},
        {"a statement inside an LWSC 1 motion, before EndBehavior",
         replaced(version1Scene(), "  30 0 0 0 0\n", "  30 0 0 0 0\nShadowOptions 7\n"), "ShadowOptions 7",
         "stands inside the old-layout ObjectMotion at line 9, before its EndBehavior line", "ObjectMotion"},
        {"an LWSC 1 motion short of a key line", replaced(version1Scene(), "  30 0 0 0 0\n", ""),
         "ObjectMotion (unnamed)", "counts give 6 number lines, it has 5"},
        {"Pre/PostBehavior in LWSC 1", replaced(version1Scene(), "EndBehavior 1\nZoom", "Pre/PostBehavior 1 1\nZoom"),
         "Pre/PostBehavior", "whose motions end in EndBehavior"},
        {"PivotRotation after ParentItem",
         replaced(v3, "ParentItem 10000000\n", "ParentItem 10000000\nPivotRotation 0 0 0\n"),
         "ParentItem 10000000\nPivotRotation", "PivotRotation comes after ParentItem"},
        {"LockedChannels after the limits",
         replaced(v3, "LockedChannels 0\nHLimits 0 0\n", "HLimits 0 0\nLockedChannels 0\n"),
         "HLimits 0 0\nLockedChannels", "LockedChannels comes after HLimits"},
        {"a weight-map name after the strength",
         replaced(v3, "BoneStrength 1\n", "BoneStrength 1\nBoneWeightMapName Map\nBoneWeightMapOnly 0\n"),
         "BoneWeightMapName Map", "BoneWeightMapName comes after BoneStrength"},
        {"weight-map-only without a map name",
         replaced(v3, "BoneStrength 1\n", "BoneWeightMapOnly 1\nBoneStrength 1\n"), "BoneWeightMapOnly 1",
         "without a BoneWeightMapName"},
        {"a statement twice", replaced(v3, "BoneActive 1\n", "BoneActive 1\nBoneActive 0\n"), "BoneActive 0",
         "a second BoneActive"},
        {"a bone statement in an object", replaced(v3, "ShadowOptions 7\n", "BoneActive 1\n"), "BoneActive 1",
         "it belongs to a bone"},
        {"a flag that is no flag", replaced(v3, "BoneActive 1\n", "BoneActive 2\n"), "BoneActive 2", "needs 0 or 1"},
        {"a pivot rotation short of a number",
         replaced(v3, "ParentItem 10000000\n", "PivotRotation 0 0\nParentItem 10000000\n"), "PivotRotation 0 0",
         "needs 3 numbers"},
        {"BoneWeightMapName in an LWSC 1 scene",
         replaced(version1Scene(), "ShadowOptions 7\n", "BoneWeightMapName x\n"), "BoneWeightMapName x",
         "not a statement of LWSC 1"},
        {"PivotRotation in an LWSC 1 scene", replaced(version1Scene(), "ShadowOptions 7\n", "PivotRotation 0 0 0\n"),
         "PivotRotation 0 0 0", "not a statement of LWSC 1"},
        {"an LWSC 8 bone without its item number", replaced(v8, "AddBone 40010000", "AddBone"), "AddBone\n",
         "AddBone needs its item number alone in LWSC 8"},
        {"an LWSC 8 light numbered as a bone", replaced(v8, "AddLight 20000000", "AddLight 40000000"), "AddLight",
         "not 8 hexadecimal digits starting 2"},
        {"an LWSC 3 bone with an item number", replaced(v3, "AddBone\n", "AddBone 40000000\n"), "AddBone 40000000",
         "item numbers are implicit"},
        {"a block never closed", inBoneMotion(v3, "  Behaviors 1 1\n}\nChannel 3", "  Behaviors 1 1\nChannel 3"),
         "Channel 2\n{", "is never closed", "BoneMotion"},
        {"a '}' too many", replaced(v3, "ShadowOptions 7\n", "ShadowOptions 7\n}\n"), "ShadowOptions 7\n}",
         "closes no block"},
        {"a plug-in never ended", replaced(v3, "ShadowOptions 7\n", "Plugin MeshDeformerHandler 1 _Bones\n"), "Plugin",
         "has no EndPlugin"},
        {"LF lines added to a CRLF scene", replaced(withCrlf(v3), "BoneStrength 1\r\n", "BoneStrength 1\n"),
         "BoneStrength 1\n", "the line ends in LF where the file's lines end in CRLF"},
        {"not a scene", "LWSX\n3\n", "LWSX", "not LWSC"},
        {"a version LightWave never wrote", replaced(v3, "LWSC\n3\n", "LWSC\n6\n"), "6\n", "not a scene version"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<LwsStructureProblem> problems = checkLwsStructure(row.text);
        if (row.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << describeLwsProblems(problems);
            continue;
        }
        int line = lineOf(row.text, row.at, row.from);
        ASSERT_GT(line, 0) << row.at;
        EXPECT_TRUE(
            std::any_of(problems.begin(), problems.end(),
                        [&](const LwsStructureProblem &p) { return p.line == line && has(p.what, row.problem); }))
            << "expected at line " << line << ": " << row.problem << "\nfound:\n"
            << describeLwsProblems(problems);
    }
}

// Every scene file of the tests: the real ones of tests/scenes and the
// hand-written fixtures.
std::vector<fs::path> sceneFiles() {
    std::vector<fs::path> files;
    for (const std::string &folder : {scenesDir(), std::string(MARROWLINK_FIXTURES_DIR)})
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".lws")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(LwsStructure, PassesEverySceneAsRead) {
    REQUIRE_SCENES();
    std::vector<fs::path> files = sceneFiles();
    EXPECT_FALSE(files.empty());
    for (const fs::path &file : files)
        expectWellFormed(readFile(file), file.string() + " as read");
}

// The scenes the tool is run on: every scene file of the tests, and rigs
// written here for what those lack (LWSC 3 and 8 bones with nine channels,
// with and without PivotRotation lines, CRLF and LF; bones in the old motion
// layout of LWSC 1 and 2).
struct Scene {
    std::string name, path;
};

std::vector<Scene> everyScene(const TempFolder &dir) {
    std::vector<Scene> scenes;
    for (const fs::path &file : sceneFiles())
        scenes.push_back({fs::relative(file, fs::path(MARROWLINK_FIXTURES_DIR).parent_path()).string(), file.string()});
    const struct {
        const char *name;
        std::string text;
    } rigs[] = {
        {"generated LWSC 3 rig", rigScene({})},
        {"generated LWSC 3 rig with PivotRotation lines, CRLF", withCrlf(rigScene({3, true}))},
        {"generated LWSC 8 rig with PivotRotation lines", rigScene({8, true})},
        {"generated LWSC 8 rig without PivotRotation lines, CRLF", withCrlf(rigScene({8, false}))},
        {"generated LWSC 1 rig", oldRigScene(1)},
        {"generated LWSC 2 rig", oldRigScene(2)},
    };
    int number = 0;
    for (const auto &rig : rigs) {
        std::string path = dir / ("rig" + std::to_string(++number) + ".lws");
        writeFile(path, rig.text);
        expectWellFormed(rig.text, rig.name);
        scenes.push_back({rig.name, path});
    }
    return scenes;
}

// The scene patch makes of a copy of scene with a --diff; empty when patch
// refuses the diff.
std::string patched(const std::string &scene, const std::string &diff, const TempFolder &dir) {
    if (diff.empty())
        return readFile(scene);
    writeFile(dir / "diff.txt", diff);
    std::string command = "patch --binary -s -o '" + (dir / "patched.lws") + "' '" + scene + "' '" +
                          (dir / "diff.txt") + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "patch refused the diff:\n" << diff;
        return "";
    }
    std::string text = readFile(dir / "patched.lws");
    fs::remove(dir / "patched.lws");
    fs::remove(dir / "diff.txt");
    return text;
}

bool patchInstalled() { return std::system("patch --version > /dev/null 2>&1") == 0; }

// One command on one scene, written with --write and printed with --diff:
// the written scene passes the structure check, and patch turns the scene
// into the same bytes with the diff. A refused run writes nothing and prints
// no diff, and leaves the scene as it was; the refusal is added to refusals.
void checkWrites(const Scene &scene, const std::string &command, const TempFolder &dir, bool diffToo,
                 std::vector<std::string> &refusals) {
    const std::string run = "scene " + scene.name + ", " + command;
    SCOPED_TRACE(run);
    const std::string original = readFile(scene.path), out = dir / "written.lws";
    std::vector<std::string> args = {command, scene.path, "--all-objects"};
    if (command == "pivots" || command == "rest")
        args.push_back("--yes");  // the two that ask
    // The bundled rigs' meshes lack maps of their bones' names, and the
    // generated rigs' objects are not there: write the names all the same.
    if (command == "weightmap")
        args.push_back("--allow-missing-maps");
    std::vector<std::string> write = args;
    write.insert(write.end(), {"--write", out});
    ToolRun written = tool(write);
    args.push_back("--diff");
    ToolRun diff = diffToo ? tool(args) : ToolRun{};
    EXPECT_EQ(readFile(scene.path), original) << run << ": the scene read was changed";
    if (written.status != 0) {
        EXPECT_TRUE(written.status == 5 || written.status == 6) << run << " --write: exit " << written.status << "\n"
                                                                << written.err;
        EXPECT_FALSE(fs::exists(out)) << run << " --write refused but wrote";
        if (diffToo) {
            EXPECT_EQ(diff.status, written.status) << diff.err;
            EXPECT_EQ(diff.out, "") << run << " --diff refused but printed";
        }
        refusals.push_back(run + ": exit " + std::to_string(written.status));
        fs::remove(out);
        return;
    }
    ASSERT_TRUE(fs::exists(out)) << run << " --write: exit 0 but nothing written";
    const std::string text = readFile(out);
    fs::remove(out);
    expectWellFormed(text, run + " --write");
    if (!diffToo)
        return;
    ASSERT_EQ(diff.status, 0) << run << " --diff\n" << diff.err;
    EXPECT_TRUE(patched(scene.path, diff.out, dir) == text)
        << run << ": the scene patched with --diff is not the scene --write wrote\n"
        << diff.out;
}

// All five commands on every scene. Refused today, and rightly (nothing
// written): pivots and rest on fixtures/hierarchy_rig.lws with exit 5, its
// bones have no channels to take the pose from. A command that would give a
// version a statement it lacks (PivotRotation or BoneWeightMapName in LWSC
// 1 or 2) may be refused with exit 6 instead of written.
TEST(LwsStructureOfWrittenScenes, EveryCommandOnEverySceneWritesAWellFormedScene) {
    REQUIRE_SCENES();
    TempFolder dir;
    const bool diffToo = patchInstalled();
    std::vector<std::string> refusals;
    for (const Scene &scene : everyScene(dir))
        for (const char *command : commands)
            checkWrites(scene, command, dir, diffToo, refusals);
    for (const std::string &refusal : refusals)
        std::cout << "refused, nothing written: " << refusal << "\n";
    EXPECT_EQ(dir.files(), 6u);  // the generated rigs alone
    if (!diffToo)
        GTEST_SKIP() << "patch is not installed: --diff was not checked";
}

// Pivots on an LWSC 3 bone without a PivotRotation line: the pitch of its one
// key goes into a new PivotRotation line, which belongs with the statements
// after the motion, never between its channels.
TEST(LwsStructureOfWrittenScenes, PivotsOnAnLwsc3BoneWithoutPivotRotationWritesItAfterTheChannels) {
    TempFolder dir;
    RigStyle style;
    style.bones = 1;
    style.lightAndCamera = false;
    style.limits = false;  // the bone's motion, then its parent
    const std::string scene = dir / "one-bone.lws";
    writeFile(scene, rigScene(style));
    ASSERT_TRUE(checkLwsStructure(readFile(scene)).empty());
    ToolRun run = tool({"pivots", scene, "--all-objects", "--yes", "--write", dir / "out.lws"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string written = readFile(dir / "out.lws");
    EXPECT_TRUE(has(written, "\nPivotRotation 0 28.64789")) << written;  // 0.5 radians of pitch
    EXPECT_TRUE(has(written, "Channel 4\n{ Envelope\n  1\n  Key 0 0 ")) << written;
    expectWellFormed(written, "scene one-bone.lws (LWSC 3), pivots --all-objects --yes --write");
}

}  // namespace
