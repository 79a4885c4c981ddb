// The scene-file writer: a command's changes written into the scene touch
// only their values and add missing lines where LightWave writes them; the
// new file is handed over in pieces; what a scene cannot take (a pose
// between keys, a statement its version lacks) is refused and writes nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/lws_scene.h"
#include "lws_scene_support.h"
#include "scene_files.h"
#include "sim/lws_host.h"
#include "test_support.h"

namespace {

LwsScene read(const std::string &text) {
    LwsScene scene;
    std::string error;
    EXPECT_TRUE(readLwsScene(text, scene, error)) << error;
    return scene;
}

void run(SimHost &host, ItemId bone, const Lines &lines) {
    host.evaluate(("SelectItem " + simHex(bone)).c_str());
    for (const std::string &line : lines)
        host.evaluate(line.c_str());
    ASSERT_EQ(host.rejectedLines(), Lines{});
}

Lines splitLines(const std::string &text) {
    Lines lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The line index of text within the lines from the one holding after.
std::size_t lineOf(const Lines &lines, const std::string &text, const std::string &after = "") {
    std::size_t start = 0;
    if (!after.empty())
        while (start < lines.size() && lines[start] != after)
            ++start;
    for (std::size_t i = start; i < lines.size(); ++i)
        if (lines[i] == text)
            return i;
    ADD_FAILURE() << "no line '" << text << "' after '" << after << "'";
    return 0;
}

TEST(LwsScene, WrittenChangesTouchOnlyTheirValuesAndAddMissingLinesWhereLightWaveWritesThem) {
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        std::string text = handWrittenRig();
        RigScene rig;
        loadRig(rig, crlf ? withCrlf(text) : text);
        run(rig.host, rig.root, {"BoneActive", "BoneWeightMapName Root", "RecordPivotRotation"});
        run(rig.host, rig.arm,
            {"BoneActive", "BoneWeightMapName Arm", "BoneWeightMapOnly", "BoneNormalization", "RecordRestPosition"});
        std::string out, error;
        LwsPatchResult result;
        ASSERT_TRUE(patchLwsScene(rig.scene, rig.host, rig.ids, out, error, &result)) << error;
        const int changed = result.changedLines, added = result.addedLines;

        Lines expected = splitLines(text);
        // Root: BoneActive after ShowBone, the map lines after BoneRestLength,
        // the pivot takes the heading and the heading key goes to 0.
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(lineOf(expected, "ShowBone 1 1")) + 1,
                        "BoneActive 0");
        std::size_t length = lineOf(expected, "BoneRestLength 0.5");
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(length) + 1,
                        {"BoneWeightMapName Root", "BoneWeightMapOnly 0", "BoneNormalization 0"});
        expected[lineOf(expected, "  Key 0.5 0 0 0 0 0 0 0 0", "BoneName Root")] = "  Key 0 0 0 0 0 0 0 0 0";
        expected[lineOf(expected, "PivotRotation 0 0 0", "BoneName Root")] = "PivotRotation 28.64789 0 0";
        // Arm: values in place; rest direction from the key at frame 10.
        expected[lineOf(expected, "BoneActive 0", "BoneName Arm")] = "BoneActive 1";
        expected[lineOf(expected, "BoneWeightMapName arm_old")] = "BoneWeightMapName Arm";
        expected[lineOf(expected, "BoneWeightMapOnly 1", "BoneName Arm")] = "BoneWeightMapOnly 0";
        expected[lineOf(expected, "BoneNormalization 0", "BoneName Arm")] = "BoneNormalization 1";
        expected[lineOf(expected, "BoneRestDirection 0 0 0", "BoneName Arm")] = "BoneRestDirection 0 11.459156 0";
        std::string joined;
        for (const std::string &line : expected)
            joined += line + (crlf ? "\r\n" : "\n");
        EXPECT_EQ(out, joined);
        EXPECT_EQ(changed, 7);
        EXPECT_EQ(added, 4);

        // What was written reads back as the host's state.
        RigScene again;
        loadRig(again, out);
        EXPECT_EQ(again.host.item(again.root).flags, 0u);
        EXPECT_EQ(again.host.item(again.root).weightMapName, "Root");
        EXPECT_EQ(again.host.item(again.arm).flags, boneFlagActive | boneFlagNormalization);
        EXPECT_EQ(again.host.item(again.root).rotation, (SimVector{0, 0, 0}));
        EXPECT_NEAR(again.host.item(again.arm).restRotation.y, rig.host.item(rig.arm).restRotation.y, 1e-5);
    }
}

TEST(LwsScene, ALastLineWithoutItsLineEndStillTakesAnAddedLine) {
    std::string text = "LWSC\n3\n\nLoadObjectLayer 1 A.lwo\nAddBone\nBoneName B\nShowBone 1 1";
    RigScene rig;
    std::string error;
    ASSERT_TRUE(readLwsScene(text, rig.scene, error)) << error;
    fillHost(rig.scene, rig.host, rig.ids);
    run(rig.host, rig.ids[1], {"BoneActive"});
    std::string out;
    ASSERT_TRUE(patchLwsScene(rig.scene, rig.host, rig.ids, out, error)) << error;
    EXPECT_EQ(out, text + "\nBoneActive 0");
}

// The writer hands the new file over in pieces. Joined, they are the file
// with the edits wherever those fall: at the first or the last line, on a
// last line without its line end, a line both changed and followed by added
// lines, lines whose ends differ from the file's usual one. A sink that stops
// stops the writing at once.
TEST(LwsScene, TheNewFileHandedOverInPiecesIsTheFileWithItsEdits) {
    struct Case {
        const char *name;
        std::string text;
        LwsEdits edits;
        std::string expected;
    };
    const Case cases[] = {
        {"no edits", "LWSC\n3\n\nFirstFrame 0\n", {}, "LWSC\n3\n\nFirstFrame 0\n"},
        {"the first line changed, lines added after the second, CRLF",
         "LWSC\r\n3\r\n\r\nFirstFrame 0\r\n",
         {{{0, "LWSC "}}, {{1, "A 1\nB 2\n"}}},
         "LWSC \r\n3\r\nA 1\r\nB 2\r\n\r\nFirstFrame 0\r\n"},
        {"lines added after a last line without its end",
         "LWSC\n3\n\nFirstFrame 0",
         {{}, {{3, "A 1\nB 2\n"}}},
         "LWSC\n3\n\nFirstFrame 0\nA 1\nB 2"},
        {"a last line without its end changed and followed by added lines, CRLF",
         "LWSC\r\n3\r\n\r\nFirstFrame 0",
         {{{3, "FirstFrame 5"}}, {{3, "A 1\nB 2\n"}}},
         "LWSC\r\n3\r\n\r\nFirstFrame 5\r\nA 1\r\nB 2"},
        {"a line changed and followed by an added line, the next line changed",
         "LWSC\n3\n\nFirstFrame 0\nLastFrame 60\n",
         {{{3, "FirstFrame 5"}, {4, "LastFrame 90"}}, {{3, "A 1\n"}}},
         "LWSC\n3\n\nFirstFrame 5\nA 1\nLastFrame 90\n"},
        {"added lines take the end of the line before them, a changed line keeps its own",
         "LWSC\n3\n\nFirstFrame 0\r\nLastFrame 60\r\n\n",
         {{{4, "LastFrame 90"}}, {{3, "A 1\n"}, {5, "B 2\n"}}},
         "LWSC\n3\n\nFirstFrame 0\r\nA 1\r\nLastFrame 90\r\n\nB 2\n"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        LwsScene scene = read(row.text);
        std::vector<std::string> pieces;
        const char *firstPiece = nullptr;
        ASSERT_TRUE(writePatchedScene(scene, row.edits, [&](std::string_view piece) {
            if (pieces.empty())
                firstPiece = piece.data();
            pieces.emplace_back(piece);
            return true;
        }));
        std::string joined;
        for (const std::string &piece : pieces)
            joined += piece;
        EXPECT_EQ(joined, row.expected);
        if (row.edits.replaced.empty() && row.edits.inserted.empty()) {
            EXPECT_EQ(pieces.size(), 1u);
            EXPECT_EQ(firstPiece, scene.lines.text.data());  // the file's own text, not a copy
        }
        for (std::size_t stop = 0; stop < pieces.size(); ++stop) {
            std::size_t taken = 0;
            EXPECT_FALSE(writePatchedScene(scene, row.edits, [&](std::string_view piece) {
                EXPECT_EQ(piece, pieces[taken]);
                return taken++ < stop;
            }));
            EXPECT_EQ(taken, stop + 1);
        }
    }
}

// The writer takes one item's values per item of the scene: a list of
// another length writes nothing rather than read past its end.
TEST(LwsScene, ValuesForAnotherNumberOfItemsWriteNothing) {
    RigScene rig;
    loadRig(rig, handWrittenRig());
    std::vector<LwsItemValues> values = itemValuesOf(rig.host, rig.ids);
    values.pop_back();
    std::string out = "untouched", error;
    EXPECT_FALSE(patchLwsScene(rig.scene, values, out, error));
    EXPECT_EQ(out, "untouched");
    EXPECT_NE(error.find("nothing written"), std::string::npos) << error;
}

// A rest or pivot record needs the pose at the current frame; between keys
// the file does not give it, and a guess written into the scene would be a
// silent corruption.
TEST(LwsScene, ARecordOnABoneWhosePoseIsBetweenKeysIsRefusedWithItsName) {
    for (const char *command : {"RecordRestPosition", "RecordPivotRotation"}) {
        SCOPED_TRACE(command);
        RigScene rig;
        loadRig(rig, handWrittenRig());
        run(rig.host, rig.arm, {"BoneActive"});
        run(rig.host, rig.hand, {command});
        std::string out = "untouched", error;
        EXPECT_FALSE(patchLwsScene(rig.scene, rig.host, rig.ids, out, error));
        EXPECT_EQ(out, "untouched");
        EXPECT_NE(error.find("bone 'Rig/Hand' cannot be written: its bank channel has 2 keys"), std::string::npos)
            << error;
        EXPECT_EQ(error.find("Arm"), std::string::npos) << error;
    }
}

// A pivot record on a bone without a PivotRotation line (LWSC 3 writes none
// for a zero pivot) adds one where LightWave writes it: after the whole
// motion, all nine channel blocks, and after the statements it writes before
// the pivot, before those it writes after. "@" marks the place in each case.
TEST(LwsScene, AnAddedPivotRotationGoesAfterTheWholeMotionInLightWavesOrder) {
    struct Case {
        const char *name;
        std::string afterMotion;  // the bone's statements after its channels, "@" where the pivot goes
    };
    const Case cases[] = {
        {"nothing but the parent", "@\nParentItem 10000000\n"},
        {"no statement after the motion", "@\n"},
        {"locks, controllers and limits",
         "LockedChannels 4079\nHController 3\nHLimits -60 60\nBLimits 0 0\n@\n"
         "ParentItem 10000000\nIKAnchor 1\n"},
        {"a pivot position", "HLimits 0 0\nPivotPosition 0 1 2\n@\nParentItem 10000000\n"},
        {"version 8's blend and path settings",
         "IKInitCustomFrame 0\nGoalStrength 1\nCtrlScaleItemBlend 1\n\nPathAlignReliableDist 0.001\n"
         "PivotPosition 0 0 0\n@\nParentItem 10000000\nSplineFlags 0\n"},
        {"a plug-in after the motion", "@\nPlugin ItemMotionHandler 1 Fake\nHLimits 0 0\nEndPlugin\n"},
        {"a statement written after the pivot, then one written before it", "@\nParentItem 10000000\nHLimits 0 0\n"},
    };
    for (bool crlf : {false, true})
        for (const Case &row : cases) {
            SCOPED_TRACE(std::string(row.name) + (crlf ? ", CRLF" : ""));
            std::string marked = "LWSC\n3\n\nLoadObjectLayer 1 Objects/Rig.lwo\n" + motion("ObjectMotion", {}) +
                                 "AddBone\nBoneName Arm\nBoneActive 1\nBoneRestPosition 0 0 0\n"
                                 "BoneRestDirection 0 0 0\nBoneRestLength 1\n" +
                                 motion("BoneMotion", {{{0, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}}, {{0.5, 0}}}) +
                                 row.afterMotion;
            std::string text = marked, expected = marked;
            text.erase(text.find("@\n"), 2);
            expected.replace(expected.find("@"), 1, "PivotRotation 0 28.64789 0");
            if (crlf)
                text = withCrlf(text), expected = withCrlf(expected);
            RigScene rig;
            loadRig(rig, text);
            run(rig.host, rig.ids[1], {"RecordPivotRotation"});
            std::string out, error;
            ASSERT_TRUE(patchLwsScene(rig.scene, rig.host, rig.ids, out, error)) << error;
            const std::string keyed = "  Key 0.5 0 ";
            expected.replace(expected.find(keyed), keyed.size(), "  Key 0 0 ");
            EXPECT_EQ(out, expected);
        }
}

// LightWave 5's scenes have no weight-map settings and no pivot rotation: a
// change that needs one is refused as a whole, and says what to do; the
// statements version 1 has are written as in any version.
TEST(LwsScene, AnOldSceneRefusesAStatementItsVersionLacksAndTakesTheOthers) {
    const std::string text =
        "LWSC\n1\n\nFirstFrame 1\nLoadObject a.lwo\nObjectMotion (unnamed)\n  9\n  1\n"
        "  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\nEndBehavior 1\nAddBone\nBoneName B\nBoneActive 1\n"
        "BoneRestPosition 0 0 0\nBoneRestDirection 0 0 0\nBoneRestLength 1\nBoneMotion (unnamed)\n"
        "  9\n  1\n  0 0 1 10 20 0 1 1 1\n  0 0 0 0 0\nEndBehavior 1\nShadowOptions 7\n";
    struct Case {
        Lines lines;
        const char *refusal;  // empty: written
    };
    const Case cases[] = {
        {{"BoneWeightMapName B"}, "no BoneWeightMapName, BoneWeightMapOnly or BoneNormalization statement"},
        {{"BoneWeightMapOnly"}, "no BoneWeightMapOnly statement"},
        {{"RecordPivotRotation"}, "no PivotRotation statement"},
        {{"BoneActive", "RecordRestPosition"}, ""},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.lines[0]);
        RigScene rig;
        loadRig(rig, text);
        run(rig.host, rig.ids[1], row.lines);
        std::string out = "untouched", error;
        LwsPatchResult result;
        bool written = patchLwsScene(rig.scene, rig.host, rig.ids, out, error, &result);
        const bool versionLacks = result.versionLacks;
        EXPECT_EQ(written, *row.refusal == 0) << error;
        EXPECT_EQ(versionLacks, !written);
        if (written) {
            EXPECT_NE(out.find("BoneActive 0\nBoneRestPosition 0 0 1\nBoneRestDirection 10 20 0\n"), std::string::npos)
                << out;
        } else {
            EXPECT_EQ(out, "untouched");
            EXPECT_NE(error.find(std::string("LWSC 1 scenes (LightWave 5) have ") + row.refusal), std::string::npos)
                << error;
            EXPECT_NE(error.find("resave the scene from LightWave 6 or later"), std::string::npos) << error;
        }
    }
}

// A rest record on a bone already at rest gives the values the file holds,
// worked out again from the channels: LightWave's seven digits stay as they
// are, and a value that really changed is written.
TEST(LwsScene, ARestValueTheRecordDidNotChangeKeepsItsBytes) {
    struct Case {
        const char *direction;  // the file's BoneRestDirection
        double pitchRadians;    // the pitch channel's key
        const char *written;    // the line after the record
    };
    const Case cases[] = {
        {"0 -6.119598e-010 0", -1.068071e-11, "BoneRestDirection 0 -6.119598e-010 0"},
        {"-270 0.0002 111.22", 0.0002 * 3.14159265358979323846 / 180, "BoneRestDirection 0 0.0002 0"},
        {"0 28.64789 0", 0.5, "BoneRestDirection 0 28.64789 0"},
        {"0 28.6479 0", 0.5, "BoneRestDirection 0 28.6479 0"},
        {"0 28.6 0", 0.5, "BoneRestDirection 0 28.64789 0"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.direction);
        std::string text =
            "LWSC\n3\n\nLoadObjectLayer 1 Objects/Rig.lwo\nAddBone\nBoneName Arm\nBoneActive 1\n"
            "BoneRestPosition 0 0 0\nBoneRestDirection " +
            std::string(row.direction) + "\nBoneRestLength 1\n" +
            motion("BoneMotion", {{{0, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}}, {{row.pitchRadians, 0}}});
        RigScene rig;
        loadRig(rig, text);
        run(rig.host, rig.ids[1], {"RecordRestPosition"});
        std::string out, error;
        ASSERT_TRUE(patchLwsScene(rig.scene, rig.host, rig.ids, out, error)) << error;
        EXPECT_NE(out.find("\n" + std::string(row.written) + "\n"), std::string::npos) << out;
    }
}

}  // namespace
