// The files a run writes.
#include "outputs.h"

#include <sys/stat.h>

#include "atomic_write.h"
#include "sim/sim_panels.h"

namespace {

bool sameFile(const std::string &a, const std::string &b) {
    struct stat first, second;
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

bool checkOutputs(const Options &options, Failure &failure) {
    if (!options.writePath.empty() && sameFile(options.writePath, options.scenePath)) {
        failure = {exitUsage,
                   "--write " + options.writePath + " would overwrite the scene it reads; use --in-place for that"};
        return false;
    }
    return true;
}

bool saveOutputs(const World &world, const Options &options, Report &report, Failure &failure) {
    const std::string &target = options.target();
    std::string sceneText, error;
    if (!target.empty() && !patchLwsScene(world.scene, world.host, world.ids, sceneText, error, &report.changedLines,
                                          &report.addedLines)) {
        failure = {exitWrite, target + ": " + error};
        return false;
    }

    std::string pictureError;
    auto savePicture = [&](const SimCanvas *picture, const std::string &path, const char *what) {
        if (path.empty() || !pictureError.empty())
            return;
        std::string why;
        if (picture == nullptr)
            pictureError = path + ": the command showed no " + what;
        else if (!simSavePng(*picture, path, why))
            pictureError = path + ": " + why;
        else
            report.pictures.push_back(path);
    };
    const SimForm *lastForm = world.panels->lastForm();
    savePicture(lastForm != nullptr ? &lastForm->picture : nullptr, options.formPng, "options form");
    const SimPanel *about = world.panels->lastPanel();
    SimCanvas framed;
    if (about != nullptr)
        framed = world.panels->framedPanel(*about);
    savePicture(about != nullptr ? &framed : nullptr, options.aboutPng, "About panel");
    if (!pictureError.empty()) {
        failure = {exitWrite, pictureError};
        return false;
    }

    if (!target.empty()) {
        if (!writeFileAtomically(target, sceneText, error)) {
            failure = {exitWrite, target + ": " + error};
            return false;
        }
        report.written = target;
    }
    return true;
}
