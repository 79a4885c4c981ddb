// A large rig as LightWave writes it, for the benchmarks and make-rig-scene.
#include "rig_scene.h"

#include <cstdint>

#include "host/host.h"
#include "sim/sim_text.h"

namespace {

// Writes nine channels, each an envelope with a single key. Channels 6 to 8 key the value 1 and
// the first six key 0.25.
void appendChannels(std::string &text, const char *keyword) {
    text += keyword;
    text += "\nNumChannels 9\n";
    for (int c = 0; c < 9; ++c)
        text += "Channel " + std::to_string(c) + "\n{ Envelope\n  1\n  Key " + (c >= 6 ? "1" : "0.25") +
                " 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
}

}  // namespace

void appendRigHeader(std::string &text) { text += "LWSC\n5\n\nFirstFrame 0\nCurrentFrame 0\nFramesPerSecond 30\n\n"; }

void appendRigObject(std::string &text, int o, int bonesPerObject) {
    // The object's item number is written as eight lowercase hex digits by itemNumberText, and its
    // bones' numbers are derived from it.
    std::uint32_t object = itemNumber(itemObject, static_cast<std::uint32_t>(o));
    text +=
        "LoadObjectLayer 1 " + itemNumberText(object) + " Objects/Part" + std::to_string(o) + ".lwo\nShowObject 6 7\n";
    appendChannels(text, "ObjectMotion");
    for (int b = 0; b < bonesPerObject; ++b) {
        // Each bone's number carries its object's low 16 bits, so bones of different objects never
        // share a number.
        std::uint32_t bone = boneItemNumber(static_cast<std::uint32_t>(b), object);
        text += "AddBone " + itemNumberText(bone) + "\nBoneName Bone" + std::to_string(b) +
                "\nShowBone 1 3\nBoneActive 1\nBoneRestPosition 0 0 0.5\nBoneRestDirection 0 0 0\n"
                "BoneRestLength 0.5\nBoneStrength 1\nScaleBoneStrength 1\n";
        appendChannels(text, "BoneMotion");
        // Builds a chain: the first bone is parented to the object and every later bone to the
        // bone before it, so the hierarchy is bonesPerObject deep.
        std::uint32_t parent = b == 0 ? object : boneItemNumber(static_cast<std::uint32_t>(b - 1), object);
        text += "PivotPosition 0 0 0\nPivotRotation 0 0 0\nParentItem " + itemNumberText(parent) + "\n";
    }
    // A blank line separates one object from the next.
    text += "\n";
}

void appendRigTrailer(std::string &text) {
    text += "AddLight 20000000\nLightName Light\n\nAddCamera 30000000\nCameraName Camera\n\nCurrentObject 0\n";
}

// The whole scene is built as one string in memory. make-rig-scene calls the same three parts but
// writes each object out as it goes.
std::string generatedRig(int objects, int bonesPerObject) {
    std::string text;
    appendRigHeader(text);
    for (int o = 0; o < objects; ++o)
        appendRigObject(text, o, bonesPerObject);
    appendRigTrailer(text);
    return text;
}
