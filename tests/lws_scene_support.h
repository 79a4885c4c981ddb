// The hand-written rig of the scene reader's and writer's tests, and the
// motion blocks they build scenes from.
//
// Hand-written (no real file has these): object Rig with three bones, Root
// (no BoneActive and no weight-map lines), Arm (inactive, with a map, its
// parent Hand declared after it) and Hand (rotation keyed at frames 0 and 30,
// so its pose at the current frame 10 is between keys); a null below Hand; a
// lantern below the light; plug-in data and a block holding declaration
// lines that must create nothing.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/lws_scene.h"
#include "sim/lws_host.h"
#include "test_support.h"

struct Key {
    double value, time;
};
using Channels = std::vector<std::vector<Key>>;

inline std::string motion(const char *keyword, const Channels &channels) {
    std::string text = std::string(keyword) + "\nNumChannels 9\n";
    for (std::size_t c = 0; c < 9; ++c) {
        std::vector<Key> keys = c < channels.size() ? channels[c] : std::vector<Key>{{c >= 6 ? 1.0 : 0.0, 0}};
        text += "Channel " + std::to_string(c) + "\n{ Envelope\n  " + std::to_string(keys.size()) + "\n";
        for (const Key &key : keys) {
            std::ostringstream line;
            line.precision(17);
            line << "  Key " << key.value << " " << key.time << " 0 0 0 0 0 0 0\n";
            text += line.str();
        }
        text += "  Behaviors 1 1\n}\n";
    }
    return text;
}

inline std::string handWrittenRig() {
    return "LWSC\n3\n\nFirstFrame 0\nLastFrame 60\nCurrentFrame 10\nFramesPerSecond 30\n"
           "Plugin MasterHandler 1 Fake\nAddBone\nLoadObjectLayer 1 Fake.lwo\nEndPlugin\n\n"
           "LoadObjectLayer 1 Objects/Rig.lwo\nShowObject 6 7\n" +
           motion("ObjectMotion", {}) +
           "BoneFalloffType 5\n"
           "AddBone\nBoneName Root\nShowBone 1 1\nBoneRestPosition 0 0 0\nBoneRestDirection 0 0 0\n"
           "BoneRestLength 0.5\nBoneStrength 1\n" +
           motion("BoneMotion", {{{0.25, 0}}, {{0, 0}}, {{0, 0}}, {{0.5, 0}}}) +
           "PivotPosition 0 0 0\nPivotRotation 0 0 0\nParentItem 10000000\n"
           "AddBone\nBoneName Arm\nShowBone 1 2\nBoneActive 0\nBoneRestPosition 0 0 0.5\nBoneRestDirection 0 0 0\n"
           "BoneRestLength 0.25\nBoneWeightMapName arm_old\nBoneWeightMapOnly 1\nBoneNormalization 0\n"
           "BoneStrength 1\n" +
           motion("BoneMotion", {{{0, 0}}, {{0, 0}}, {{0.5, 0}}, {{0, 0}}, {{0.1, 0}, {0.2, 10.0 / 30}}}) +
           "PivotRotation 0 0 0\nParentItem 40020000\n"
           "AddBone\nBoneName Hand\nShowBone 1 3\nBoneActive 1\nBoneRestPosition 0 0 0.25\n"
           "BoneRestDirection 0 0 0\nBoneRestLength 0.1\nBoneStrength 1\n" +
           motion("BoneMotion", {{{0, 0}}, {{0, 0}}, {{0.25, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}, {1, 1}}}) +
           "PivotRotation 0 0 0\nParentItem 40000000\n"
           "Plugin MeshDeformerHandler 1 _Morphing\n{ Morphing\n  MorphTarget 0\n  AddBone\n}\nEndPlugin\n\n"
           "AddNullObject Prop\nParentItem 40020000\n\n"
           "LoadObjectLayer 2 Objects/Lantern.lwo\nParentItem 20000000\n"
           "BufferList\n{ BufferList\n  AddNullObject Fake\n  { Inner\n    LoadObject x.lwo\n  }\n}\nEndAttribute\n\n"
           "AddLight\nLightName Key\nShowLight 1 6\n\n"
           "AddCamera\nCameraName Cam\n// a comment line\n\nCurrentObject 0\n";
}

struct RigScene {
    LwsScene scene;
    SimHost host;
    std::vector<ItemId> ids;
    ItemId root, arm, hand;
};

inline void loadRig(RigScene &rig, const std::string &text) {
    std::string error;
    ASSERT_TRUE(readLwsScene(text, rig.scene, error)) << error;
    fillHost(rig.scene, rig.host, rig.ids);
    if (rig.ids.size() < 4)
        return;  // a scene of one object and a bone, not the rig
    rig.root = rig.ids[1];
    rig.arm = rig.ids[2];
    rig.hand = rig.ids[3];
}
