// World: the scene file or the sample rig, built into the simulator.
#include "world.h"

#include "sim/sample_rig.h"
#include "sim/sim_text.h"

namespace {

void fromSceneFile(World &world) {
    SimHost &host = world.host;
    world.fromFile = true;
    fillHost(world.scene, host, world.ids);
    world.numbers.assign(host.items.size(), 0);
    world.poseExact.assign(host.items.size(), true);
    world.rotationExact.assign(host.items.size(), true);
    for (std::size_t i = 0; i < world.ids.size(); ++i) {
        auto index = static_cast<std::size_t>(host.indexOf(world.ids[i]));
        world.numbers[index] = world.scene.items[i].number;
        world.poseExact[index] = poseIsExact(world.scene, world.scene.items[i], true, true, nullptr);
        world.rotationExact[index] = poseIsExact(world.scene, world.scene.items[i], false, true, nullptr);
    }
}

// The rig with the numbers LightWave would give its items in a saved scene.
void fromSampleRig(World &world) {
    SimHost &host = world.host;
    buildSampleRig(host);
    world.numbers.assign(host.items.size(), 0);
    world.poseExact.assign(host.items.size(), true);
    world.rotationExact.assign(host.items.size(), true);
    for (std::size_t i = 0; i < host.items.size(); ++i) {
        const SimItem &item = host.items[i];
        auto order = static_cast<std::uint32_t>(item.orderIndex);
        if (item.type == itemBone)
            world.numbers[i] = boneItemNumber(
                order, static_cast<std::uint32_t>(host.items[static_cast<std::size_t>(item.object)].orderIndex));
        else
            world.numbers[i] = itemNumber(item.type, order);
    }
}

}  // namespace

bool buildWorld(World &world, const Options &options, Failure &failure) {
    if (options.scenePath.empty()) {
        fromSampleRig(world);
        return true;
    }
    std::string error;
    if (!loadLwsFile(options.scenePath, world.scene, error)) {
        failure = {exitScene, error};
        return false;
    }
    fromSceneFile(world);
    return true;
}
