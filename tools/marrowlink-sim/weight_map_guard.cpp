// The weight-map guard of a weightmap run.
#include "weight_map_guard.h"

#include "rig_report.h"
#include "servers.h"

bool guardWeightMapRun(const World &world, const Options &options, const std::string &server, Report &report,
                       Failure &failure) {
    const ServerFacts *facts = factsOfServer(server);
    if (!world.fromFile || facts == nullptr || !facts->guarded)
        return true;
    report.guarded = true;
    report.check = checkRig(world.scene, options.scenePath, options.contentDir);
    std::vector<std::string> after(world.scene.items.size());
    std::vector<bool> afterOnly(world.scene.items.size(), false);
    for (std::size_t i = 0; i < world.ids.size() && i < after.size(); ++i) {
        const SimItem &item = world.host.item(world.ids[i]);
        after[i] = item.weightMapName;
        afterOnly[i] = (item.flags & boneFlagWeightMapOnly) != 0;
    }
    report.guard = guardWeightMaps(report.check, world.scene, after, afterOnly);
    // The run's report names the objects, their files and maps, never the
    // check's list of every bone: a large rig's is let go before the scene
    // is written.
    for (RigObject &object : report.check.objects)
        std::vector<RigBone>().swap(object.bones);
    // --diff shows a write, so it is refused where the write would be.
    bool writes = !options.target().empty() || options.diff;
    if (writes && report.guard.breaks() && !options.allowMissingMaps) {
        report.refused = true;
        failure = {exitRefused, mapGuardRefusal(report.guard, options.diff)};
        return false;
    }
    report.allowed = writes && report.guard.breaks();
    return true;
}
