// The object files the tests' scenes load, written with formats/lwo_chunks.h.
#pragma once

#include <string>
#include <vector>

#include "formats/lwo_chunks.h"

namespace lwo {

// The object files of the borrowed-rig fixtures (tests/fixtures/borrowed_rig*.lws),
// as paths below a content folder and their bytes: the meshes hold the weight
// maps, the skeleton's layer (version 5) none. Without Hips, the body lacks
// the map the Hips bone names; without the head, its file is not there.
struct ObjectFile {
    std::string path, bytes;
};
inline std::vector<ObjectFile> borrowedRigObjects(bool hips = true, bool head = true) {
    std::vector<ObjectFile> files = {
        {"Objects/Rig/Body.lwo", form("LWO2", layr(0, "Body") + pnts(4) + (hips ? weights("Hips", {{0}, {1}}) : "") +
                                                  weights("Spine", {{1}, {2}}))},
        {"Objects/Rig/Arms.lwo",
         form("LWO2", layr(0, "Arms") + pnts(3) + weights("Arm_L", {{0}, {1}}) + weights("Spine", {{2}}))},
        {"Objects/Rig/Skeleton.lwo", form("LWO2", layr(0, "Cage") + pnts(8) + layr(1, "Bones") + pnts(2))},
        {"Objects/Props/Lantern.lwo", form("LWO2", layr(0, "Lantern") + pnts(2) + weights("Handle", {{0}, {1}}))},
    };
    if (head)
        files.push_back(
            {"Objects/Rig/Head.lwo",
             form("LWO2", layr(0, "Head") + pnts(3) + weights("Head", {{0}, {1}, {2}}) + weights("Jaw", {{2}}))});
    return files;
}

}  // namespace lwo
