// marrowlink-sim, the run: read the options, build the scene in the
// simulator, load the module, select, play the user, run the command through
// its activation function, save what was asked for, and report.
#include "sim_tool.h"

#include "json_output.h"
#include "module_loader.h"
#include "options.h"
#include "outputs.h"
#include "report.h"
#include "rig_report.h"
#include "selection.h"
#include "servers.h"
#include "simulated_user.h"
#include "spelling.h"
#include "text_output.h"
#include "weight_map_guard.h"
#include "world.h"

namespace {

int refuse(std::FILE *out, std::FILE *err, const Options &options, const Failure &failure) {
    std::fprintf(err, "marrowlink-sim: %s\n", terminalText(failure.message).c_str());
    if (options.json)
        printJsonFailure(out, failure);
    return failure.status;
}

std::string modulePathOf(const Options &options) {
    return options.modulePath.empty() ? defaultModulePath() : options.modulePath;
}

int printVersions(std::FILE *out, std::FILE *err, const Options &options) {
    LoadedModule module;
    std::string error;
    bool loaded = module.load(modulePathOf(options), error);
    if (options.json) {
        printVersionJson(out, loaded ? &module : nullptr, error);
    } else {
        std::fprintf(out, "marrowlink-sim %s\n", MARROWLINK_VERSION);
        if (loaded)
            std::fprintf(out, "module %s %s (module record format %lu)\n", terminalText(module.path).c_str(),
                         module.version.empty() ? "(the file carries no version)"
                                                : terminalText(module.version).c_str(),
                         static_cast<unsigned long>(module.descriptor->formatVersion));
    }
    if (!loaded) {
        std::fprintf(err, "marrowlink-sim: %s\n", terminalText(error).c_str());
        return exitModule;
    }
    return exitDone;
}

void printReport(std::FILE *out, const Options &options, const Report &report) {
    if (options.json)
        printJson(out, report);
    else
        printText(out, report);
}

}  // namespace

int runSimTool(int argc, char **argv, std::FILE *standardOutput, std::FILE *err) {
    Options options;
    Failure failure;
    bool parsed = parseOptions(argc, argv, options, failure);
    if (parsed && options.help) {
        std::fputs(helpText, standardOutput);
        return exitDone;
    }
    // When the scene or a picture goes to standard output, the report and
    // everything else go to standard error.
    std::FILE *out = writesToStandardOutput(options) ? err : standardOutput;
    if (!parsed)
        return refuse(out, err, options, failure);
    if (options.version)
        return printVersions(out, err, options);
    if (options.command == "check")
        return runRigCheck(options.checkScenes, options.contentDir, options.json, out, err);
    // Everything that can be refused is refused before the command runs.
    if (!checkOutputs(options, failure))
        return refuse(out, err, options, failure);

    World world;
    if (!buildWorld(world, options, failure))
        return refuse(out, err, options, failure);
    if (options.listItems && !options.listServers) {
        if (options.json)
            printListJson(out, &world, nullptr);
        else
            listItems(out, world);
        return exitDone;
    }

    LoadedModule module;
    std::string error;
    if (!module.load(modulePathOf(options), error))
        return refuse(out, err, options, {exitModule, error});
    if (options.listServers) {
        if (options.json) {
            printListJson(out, options.listItems ? &world : nullptr, &module);
        } else {
            if (options.listItems)
                listItems(out, world);
            printServers(out, module);
        }
        return exitDone;
    }
    const LoadedServer *server = commandServer(module, options.command, failure);
    if (server == nullptr || !chooseSelection(world, options, failure))
        return refuse(out, err, options, failure);
    scriptUser(world, options);

    SimHost &host = world.host;
    Report report = startReport(world, module, *server);
    ReportBefore before = takeBefore(host);
    host.activate();
    host.clearRecords();
    int result = server->activation(layoutGenericVersion, host.lookup(), host.genericRecord());
    recordOutcome(report, world, options, before, result);

    if (!guardWeightMapRun(world, options, server->name, report, failure) ||
        !saveOutputs(world, options, standardOutput, report, failure)) {
        // The report of a run whose write was refused or could not be saved, then the reason.
        report.writeError = failure.message;
        printReport(out, options, report);
        std::fprintf(err, "marrowlink-sim: %s\n", terminalText(failure.message).c_str());
        return failure.status;
    }
    printReport(out, options, report);
    return exitDone;
}
