// marrowlink-sim, the run: read the options; for each scene build it in the
// simulator, load the module afresh, select, play the user, run the command
// through its activation function, save what was asked for; and report.
#include "sim_tool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "check_summary.h"
#include "command_help.h"
#include "json_output.h"
#include "memory_reserve.h"
#include "module_loader.h"
#include "options.h"
#include "outputs.h"
#include "report.h"
#include "rig_report.h"
#include "scene_diff.h"
#include "scene_lock.h"
#include "selection.h"
#include "servers.h"
#include "simulated_user.h"
#include "spelling.h"
#include "test_hooks.h"
#include "text_output.h"
#include "weight_map_guard.h"
#include "world.h"

namespace {

const char *const outOfMemory = "the scene is too large for the memory available";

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
            std::fprintf(
                out, "module %s %s (module record format %lu)\n", terminalText(module.path).c_str(),
                module.version.empty() ? "(the file carries no version)" : terminalText(module.version).c_str(),
                static_cast<unsigned long>(module.descriptor->formatVersion));
    }
    if (!loaded) {
        std::fprintf(err, "marrowlink-sim: %s\n", terminalText(error).c_str());
        return exitModule;
    }
    return exitDone;
}

// What the command's run on one scene came to. The world stays until the
// scene's report is printed: the report reads its lines and bones from it.
struct SceneRun {
    Failure failure;   // status 0 when all went well
    bool ran = false;  // the command ran: the report holds what it did
    std::unique_ptr<World> world;
    Report report;
};

// A run the memory ran out in: it has no report to show but the short one of
// its failure, which gets the world's room; the report reads nothing of it.
void giveUpWorld(SceneRun &run) {
    run.ran = false;
    run.report.world = nullptr;
    run.world.reset();
}

// The module said no: it showed an error (the selection message) or returned
// a result other than 0. A question the user answered no, or a form the user
// dismissed, is no refusal.
std::string refusalOf(const Report &report) {
    for (const SimMessage &message : report.messages)
        if (message.kind == "error")
            return "the module refused the command: " + message.text +
                   (message.text2 != "(null)" && !message.text2.empty() ? " / " + message.text2 : "");
    if (report.result != 0)
        return "the command returned result " + std::to_string(report.result);
    return "";
}

// One scene, from nothing: its own simulator, and the module loaded for it
// alone, so that what the module keeps between commands (the options form's
// answers) starts as Layout starts it. Nothing carries over from a scene run
// before it.
void runScene(const Options &options, std::FILE *standardOutput, SceneRun &run) {
    Failure &failure = run.failure;
    if (!checkOutputs(options, failure))
        return;
    // A scene rewritten in place is locked from its read to its replacement,
    // so that two runs on it take turns. A scene that cannot be read says so
    // before a lock that cannot be made (in a folder that is not there).
    SceneLock lock;
    std::string lockError;
    bool locked = !options.inPlace || lockScene(options.scenePath, lock, lockError);
    run.world = std::make_unique<World>();
    World &world = *run.world;
    if (!buildWorld(world, options, failure))
        return;
    if (!locked) {
        failure = {exitWrite, options.scenePath + ": " + lockError + "; nothing written"};
        return;
    }
    LoadedModule module;
    std::string error;
    if (!module.load(modulePathOf(options), error)) {
        failure = {exitModule, error};
        return;
    }
    const LoadedServer *server = commandServer(module, options.command, failure);
    if (server == nullptr || !chooseSelection(world, options, failure))
        return;
    scriptUser(world, options);

    SimHost &host = world.host;
    Report &report = run.report;
    report = startReport(world, module, *server);
    if (std::string gated = ungatedFormOptions(options); !gated.empty())
        report.notes.push_back(gated);
    ReportBefore before = takeBefore(host);
    host.activate();
    host.clearRecords();
    int result = server->activation(layoutGenericVersion, host.lookup(), host.genericRecord());
    recordOutcome(report, world, options, std::move(before), result);
    run.ran = true;

    // A refused command changed nothing, and nothing is written for it.
    bool writes = !options.target().empty() || !options.formPng.empty() || !options.aboutPng.empty();
    if (std::string refusal = refusalOf(report); !refusal.empty())
        failure = {exitRefused, refusal + (writes ? "; nothing written" : "")};
    else if (!guardWeightMapRun(world, options, server->name, report, failure))
        report.writeError = failure.message;
    else if (options.diff) {
        report.diffAsked = true;
        // A statement the scene's version lacks is a refusal, as the write's is.
        bool versionLacks = false;
        std::vector<std::string> refused;
        if (!sceneDiff(world, options.scenePath, report.diff, error, versionLacks, refused)) {
            std::string hint = unkeyedPoseHint(world, refused);
            failure = {versionLacks || !hint.empty() ? exitRefused : exitWrite, world.sceneName + ": " + error + hint};
        }
    } else if (!saveOutputs(world, options, standardOutput, report, failure)) {
        report.writeError = failure.message;
    }
    report.exitStatus = failure.status;
    report.error = failure.message;
}

// The memory ran out in a scene's run (reporting false) or in making its
// report. What the run wrote stands, and the report is what is lost; a run
// that wrote nothing ran out reading or running the scene, too large for the
// memory available.
Failure outOfMemoryIn(const Report &report, const std::string &scene, bool reporting) {
    std::string names;
    if (!report.written.empty())
        names = report.written == "-" ? std::string("standard output") : report.written;
    for (const std::string &picture : report.pictures)
        names += (names.empty() ? "" : ", ") + picture;
    if (names.empty() && !reporting)
        return {exitScene, (scene.empty() ? std::string() : scene + ": ") + outOfMemory};
    if (names.empty())
        return {exitOutput, "the memory ran out making the report: the report is lost (nothing written)"};
    return {exitOutput, names + (report.unchanged ? " left as it was (it already held the result)" : " written") +
                            "; then the memory ran out and the report is lost"};
}

// What a scene's run that wrote says if the memory runs out while its report
// is made and the process must end (memory_reserve.h): the short report of
// that failure, as print gives it, made now, while there is memory.
template <typename Print>
void prepareLastWords(std::FILE *out, const SceneRun &run, const std::string &scene, bool severalJson, int worst,
                      const Print &print) {
    SceneRun lost;
    lost.failure = outOfMemoryIn(run.report, scene, true);
    if (lost.failure.status != exitOutput)
        return;
#if defined(_WIN32)
    // No memory stream there: a temporary file holds the text while it is made.
    std::FILE *memory = std::tmpfile();
    if (memory == nullptr)
        return;  // no last words made; an abort stays possible
    std::string text;
    try {
        print(memory, lost);
        if (severalJson)
            endJsonScenes(memory, std::max(worst, static_cast<int>(exitOutput)));
        if (std::fflush(memory) == 0 && std::ferror(memory) == 0) {
            std::rewind(memory);
            char piece[4096];
            for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, memory)) > 0;)
                text.append(piece, got);
        }
    } catch (...) {
        std::fclose(memory);
        throw;
    }
    std::fclose(memory);
#else
    char *buffer = nullptr;
    std::size_t size = 0;
    std::FILE *memory = ::open_memstream(&buffer, &size);
    if (memory == nullptr)
        throw std::bad_alloc();
    try {
        print(memory, lost);
        if (severalJson)
            endJsonScenes(memory, std::max(worst, static_cast<int>(exitOutput)));
    } catch (...) {
        std::fclose(memory);
        std::free(buffer);
        throw;
    }
    bool made = std::fflush(memory) == 0 && std::ferror(memory) == 0;
    std::fclose(memory);
    std::string text = made ? std::string(buffer, size) : std::string();
    std::free(buffer);
#endif
    setLastWords(out, text, "marrowlink-sim: " + terminalText(lost.failure.message) + "\n", exitOutput);
}

// --list and --servers: the scene's items (a table or a tree) and the module's
// server table; no command runs. With --json, one document of both (its items
// name their parents, so --tree draws nothing more there).
// --list on several scenes: each scene's list in turn, under its name (JSON:
// an array of the documents); the run exits with the worst status.
int listScenes(std::FILE *out, std::FILE *err, const Options &options) {
    int worst = exitDone;
    if (options.json)
        std::fputs("[\n", out);
    for (std::size_t k = 0; k < options.scenePaths.size(); ++k) {
        Options one = options;
        one.scenePath = options.scenePaths[k];
        if (options.json && k > 0)
            std::fputs(",\n", out);
        else if (!options.json)
            std::fprintf(out, "%sScene       %s\n", k > 0 ? "\n" : "", terminalText(one.scenePath).c_str());
        Failure failure;
        World world;
        if (!buildWorld(world, one, failure))
            worst = std::max(worst, refuse(out, err, one, failure));
        else if (options.json)
            printListJson(out, &world, nullptr);
        else if (options.tree)
            listTree(out, world);
        else
            listItems(out, world);
    }
    if (options.json)
        std::fputs("]\n", out);
    return worst;
}

int listing(std::FILE *out, std::FILE *err, const Options &options) {
    if (options.listItems && options.scenePaths.size() > 1)
        return listScenes(out, err, options);
    Failure failure;
    World world;
    if (options.listItems) {
        if (!buildWorld(world, options, failure))
            return refuse(out, err, options, failure);
        if (options.json && !options.listServers)
            printListJson(out, &world, nullptr);
        else if (options.tree && !options.json)
            listTree(out, world);
        else if (!options.json)
            listItems(out, world);
        if (!options.listServers)
            return exitDone;
    }
    LoadedModule module;
    std::string error;
    if (!module.load(modulePathOf(options), error))
        return refuse(out, err, options, {exitModule, error});
    if (options.json)
        printListJson(out, options.listItems ? &world : nullptr, &module);
    else
        printServers(out, module);
    return exitDone;
}

int runTool(int argc, char **argv, std::FILE *standardOutput, std::FILE *err) {
    Options options;
    Failure mistake;
    bool parsed = parseOptions(argc, argv, options, mistake);
    if (parsed && options.help) {
        std::fputs(options.helpCommand.empty() ? helpText : commandHelp(options.helpCommand).c_str(), standardOutput);
        return exitDone;
    }
    // When the scene or a picture goes to standard output, the report and
    // everything else go to standard error.
    std::FILE *out = writesToStandardOutput(options) ? err : standardOutput;
    if (!parsed)
        return refuse(out, err, options, mistake);
    if (options.version)
        return printVersions(out, err, options);
    if (options.command == "check")
        return runRigCheck(options.checkScenes, options.contentDir, options.json, options.quiet, out, err);
    if (options.listItems || options.listServers)
        return listing(out, err, options);

    if (std::string gated = ungatedFormOptions(options); !gated.empty())
        std::fprintf(err, "marrowlink-sim: %s\n", gated.c_str());

    // One run a scene; none given is the bundled sample rig.
    std::vector<std::string> scenes = options.scenePaths;
    if (scenes.empty())
        scenes.emplace_back();
    bool several = scenes.size() > 1;
    bool summaries = options.quiet || (several && !options.json && !options.diff);
    if (options.json && several)
        beginJsonScenes(out);
    int worst = exitDone, done = 0, unchecked = 0, uncheckedScenes = 0;
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        Options one = options;
        one.scenePath = scenes[k];
        SceneRun run;
        try {
            runScene(one, standardOutput, run);
        } catch (const std::bad_alloc &) {
            giveUpWorld(run);
            run.failure = outOfMemoryIn(run.report, scenes[k], false);
            armMemoryReserve();
        }
        // The report; when it cannot be made for lack of memory, the short
        // report of a failure instead.
        auto print = [&](std::FILE *to, const SceneRun &shown) {
            if (options.json && several)
                printJsonScene(to, k == 0, scenes[k], shown.ran ? &shown.report : nullptr, shown.failure);
            else if (options.json && shown.ran)
                printJson(to, shown.report);
            else if (options.json)
                printJsonFailure(to, shown.failure);
            else if (summaries)
                printSummary(to, scenes[k], shown.failure.status, shown.ran ? &shown.report : nullptr);
            else if (options.diff)  // as bytes: a scene line may hold a NUL
                std::fwrite(shown.report.diff.data(), 1, shown.report.diff.size(), to);
            else if (shown.ran)
                printText(to, shown.report);
        };
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (run.ran && run.failure.status == exitDone)
                    prepareLastWords(out, run, scenes[k], options.json && several, worst, print);
                if (run.ran)
                    testReportOutOfMemory();
                print(out, run);
                setLastWords(out, "", "", 0);
                break;
            } catch (const std::bad_alloc &) {
                // A run that failed keeps its reason; one that went well
                // says what it wrote and that its report is lost.
                setLastWords(out, "", "", 0);
                if (run.failure.status == exitDone)
                    run.failure = outOfMemoryIn(run.report, scenes[k], true);
                giveUpWorld(run);
                armMemoryReserve();
            }
        }
        const Failure &failure = run.failure;
        worst = std::max(worst, failure.status);
        done += failure.status == exitDone ? 1 : 0;
        if (run.ran && run.report.guarded && !run.report.guard.unchecked.empty()) {
            unchecked += static_cast<int>(run.report.guard.unchecked.size());
            ++uncheckedScenes;
        }
        // Each scene's report is out before the next scene starts, so that a
        // run stopped by a signal keeps the lines of the scenes done.
        std::fflush(out);
        // The reason after the report, on standard error, naming the scene
        // when there are several.
        if (failure.status != exitDone) {
            bool named = !several || failure.message.find(scenes[k]) != std::string::npos;
            std::fprintf(err, "marrowlink-sim: %s\n",
                         terminalText((named ? std::string() : scenes[k] + ": ") + failure.message).c_str());
        }
    }
    if (options.json && several)
        endJsonScenes(out, worst);
    else if (summaries && several)
        std::fprintf(out, "%zu scenes: %d done, %zu failed%s; exit status %d\n", scenes.size(), done,
                     scenes.size() - static_cast<std::size_t>(done),
                     uncheckedRunText(unchecked, uncheckedScenes).c_str(), worst);
    return worst;
}

// Standard output that cannot be written (a full disk, a closed descriptor)
// loses the report: that is a failure a script must see.
int checkedOutput(std::FILE *out, std::FILE *err, int status) {
    errno = 0;
    bool flushed = std::fflush(out) == 0;
    if (flushed && !std::ferror(out))
        return status;
    std::fprintf(err, "marrowlink-sim: standard output cannot be written%s%s: the report is lost\n",
                 errno != 0 ? ": " : "", errno != 0 ? std::strerror(errno) : "");
    return std::max(status, static_cast<int>(exitOutput));
}

}  // namespace

int runSimTool(int argc, char **argv, std::FILE *out, std::FILE *err) {
    int status;
    // The last resort: nothing thrown ends the tool without a message and a status.
    armMemoryReserve();
    try {
        status = runTool(argc, argv, out, err);
    } catch (const std::bad_alloc &) {
        std::fprintf(err, "marrowlink-sim: %s\n", outOfMemory);
        status = exitScene;
    } catch (const std::exception &error) {
        std::fprintf(err, "marrowlink-sim: unexpected error: %s\n", error.what());
        status = exitInternal;
    } catch (...) {
        std::fprintf(err, "marrowlink-sim: unexpected error\n");
        status = exitInternal;
    }
    return checkedOutput(out, err, status);
}
