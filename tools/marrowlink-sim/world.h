// World: the scene in front of the module, as the simulator holds it: the
// host with the items of the scene file (or the bundled sample rig), the read
// file it came from, each item's scene item number, and the form and panel
// services the simulated user answers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/lws_scene.h"
#include "options.h"
#include "sim/lws_host.h"
#include "sim/sim_host.h"
#include "sim/sim_panels.h"
#include "spelling.h"

// The scene file as it was read, to tell later whether it has changed since.
struct InputStamp {
    bool regular = false;  // a regular file (standard input may be a pipe)
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    // The status change time, which moves with any write and with a change of
    // mode or owner (the new file takes the mode and owner read before).
    std::int64_t changedSeconds = 0, changedNanoseconds = 0;
};

struct World {
    SimHost host;
    bool fromFile = false;
    std::string sceneName;  // the file's path, or "standard input" for "-"
    InputStamp input;
    LwsScene scene;
    std::vector<ItemId> ids;              // scene.items[i] -> host ID
    std::vector<std::uint32_t> numbers;   // host item index -> the scene's item number
    std::vector<bool> poseExact;          // host item index -> position and rotation read exactly
    std::vector<bool> rotationExact;      // host item index -> rotation read exactly
    std::vector<int> bonesFrom;           // host item index -> the object whose bones deform it (UseBonesFrom); -1
    std::vector<std::string> plainNames;  // host item index -> an object's name before its layer was
                                          // added to it ("rig_mesh" for rig_mesh:2); "" for the others
    std::unique_ptr<SimPanels> panels;    // the form and panel services, registered in host.services
    NameEncoding encoding = NameEncoding::utf8;  // how the names' bytes are read (spelling.h)
};

// The largest scene file read: a larger file, or an endless stream, is refused.
constexpr std::uint64_t maxSceneBytes = std::uint64_t{1} << 30;

// Reads a scene file ("-": standard input) whole into content, within the
// bounds: a folder, a device or a socket is refused by what it is and a file
// larger than maxSceneBytes by its size, before a byte is read; a pipe is read
// up to the bound. A text that does not start as a scene is not read to its
// end. False with the reason, which names the file.
bool readSceneInput(const std::string &path, std::string &content, InputStamp &stamp, std::string &error);

// Reads the scene file of the options ("-": standard input), or builds the
// sample rig, into the world.
bool buildWorld(World &world, const Options &options, Failure &failure);

// True when the scene file still holds what was read from it: the same file,
// size, modification and status change times and content, its name looked up
// once more after the content is compared. False with the reason otherwise.
bool inputStillAsRead(const World &world, const Options &options, std::string &why);
// The last look before the replacement, by the file's status alone (the
// content was compared just before): its name still gives the file read, of
// the same size and times. False with the reason otherwise.
bool inputStatusAsRead(const World &world, const Options &options, std::string &why);
// The look after the replacement, where the old file was swapped out to the
// name retired: it is the file read, of the same size and modification time
// (the swap itself moves its status change time).
bool retiredAsRead(const World &world, const Options &options, const std::string &retired, std::string &why);
