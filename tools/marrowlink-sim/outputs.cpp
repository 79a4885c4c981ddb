// The files a run writes, all made before any replaces its target.
#include "outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "atomic_write.h"
#include "file_status.h"
#include "formats/lws_words.h"
#include "sim/sim_panels.h"
#include "test_hooks.h"

namespace {

// One file a run writes.
struct Output {
    const char *option;  // "--write", "--in-place", "--form-png", "--about-png"
    std::string path;    // "-": standard output
};

std::vector<Output> outputsOf(const Options &options) {
    std::vector<Output> outputs;
    if (options.inPlace)
        outputs.push_back({"--in-place", options.scenePath});
    if (!options.writePath.empty())
        outputs.push_back({"--write", options.writePath});
    if (!options.formPng.empty())
        outputs.push_back({"--form-png", options.formPng});
    if (!options.aboutPng.empty())
        outputs.push_back({"--about-png", options.aboutPng});
    return outputs;
}

// What a path stands for, whatever its spelling: the file (links followed),
// or for a file not there yet its folder and name; standard output for "-".
struct Identity {
    bool standardStream = false;
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;  // for a file not made yet

    bool operator==(const Identity &other) const {
        if (standardStream || other.standardStream)
            return standardStream == other.standardStream;
        return known && other.known && device == other.device && inode == other.inode && name == other.name;
    }
};

Identity identityOf(const std::string &path, bool input) {
    Identity identity;
    FileStatus status;
    if (path == "-") {
        // Standard input has a file's identity when it is redirected from one.
        if (!input)
            identity.standardStream = true;
        else if (statusOfDescriptor(0, status) && status.regular)
            identity = {false, true, status.volume, status.index, ""};
        return identity;
    }
    std::string target, ignored;
    if (!checkWriteTarget(path, target, ignored))
        target = path;
    if (statusOfPath(target, status))
        return {false, true, status.volume, status.index, ""};
    std::string folder, name;
    splitPath(target, folder, name);
    if (statusOfPath(folder, status))
        identity = {false, true, status.volume, status.index, name};
    return identity;
}

std::string shownName(const std::string &path) { return path == "-" ? "standard output" : path; }

// Writes the text produce hands over to standard output whole; false with
// the reason otherwise.
bool writeOut(std::FILE *out, const WriteProducer &produce, std::string &why) {
    auto put = [&](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size(); };
    if (!produce(put) || std::fflush(out) != 0) {
        why = "cannot write to standard output";
        return false;
    }
    return true;
}

}  // namespace

std::string unkeyedPoseHint(const World &world, const std::vector<std::string> &refused) {
    bool unkeyed = std::any_of(refused.begin(), refused.end(), [](const std::string &why) {
        return why.find("none at the current frame") != std::string::npos ||
               why.find("is missing") != std::string::npos || why.find("has no key") != std::string::npos;
    });
    if (!unkeyed)
        return "";
    return "; a key at the current frame " + lws::formatNumber(world.scene.currentFrame) +
           " on those channels lets the value be written (or set the scene's CurrentFrame to a frame they have "
           "keys at)";
}

bool writesToStandardOutput(const Options &options) {
    for (const Output &output : outputsOf(options))
        if (output.path == "-")
            return true;
    return false;
}

bool checkOutputs(const Options &options, Failure &failure) {
    // --write takes the file to write, not the folder to write it in.
    FileStatus status;
    const std::string &write = options.writePath;
#if defined(_WIN32)
    bool endsInSlash = !write.empty() && (write.back() == '/' || write.back() == '\\');
#else
    bool endsInSlash = !write.empty() && write.back() == '/';
#endif
    if (!write.empty() && write != "-" && (endsInSlash || (statusOfPath(write, status) && status.folder))) {
        std::string folder, name;
        splitPath(options.scenePath, folder, name);
        failure = {exitWrite, "'" + write + "' is a folder, not a regular file: nothing written; --write takes " +
                                  "the file to write, e.g. --write " + write + (endsInSlash ? "" : "/") +
                                  (name.empty() || name == "-" ? "NAME.lws" : name)};
        return false;
    }
    std::vector<Output> outputs = outputsOf(options);
    Identity input = options.scenePath.empty() ? Identity{} : identityOf(options.scenePath, true);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const Output &output = outputs[k];
        Identity identity = identityOf(output.path, false);
        if (output.option != std::string("--in-place") && input.known && identity == input) {
            std::string why = output.option == std::string("--write")
                                  ? " would overwrite the scene it reads; use --in-place for that"
                                  : " is the scene the command reads: a picture there would destroy it";
            failure = {exitUsage, std::string(output.option) + " " + output.path + why};
            return false;
        }
        for (std::size_t j = 0; j < k; ++j)
            if (identityOf(outputs[j].path, false) == identity) {
                failure = {exitUsage, std::string(outputs[j].option) + " " + outputs[j].path + " and " + output.option +
                                          " " + output.path + " are the same " +
                                          (identity.standardStream ? "output" : "file") +
                                          ": each output needs a file of its own"};
                return false;
            }
    }
    // Standard output redirected to the scene itself (`--write - >> scene.lws`)
    // would append the scene to the file it was read from.
    if (writesToStandardOutput(options) && input.known && input.name.empty() && statusOfDescriptor(1, status) &&
        status.regular && status.volume == input.device && status.index == input.inode) {
        failure = {exitUsage, "standard output is the scene the command reads (" +
                                  (options.scenePath == "-" ? "standard input" : options.scenePath) +
                                  "): writing the scene there would destroy it; use --in-place for that"};
        return false;
    }
    for (const Output &output : outputs) {
        std::string target, error;
        if (output.path == "-")
            continue;
        if (!checkWriteTarget(output.path, target, error)) {
            failure = {exitWrite, std::string(output.option) + " " + output.path + ": " + error};
            return false;
        }
        // A protected file stays as it is, unless asked.
        if (!options.force && statusOfPath(target, status) && status.readOnly) {
#if defined(_WIN32)
            std::string why = "the file is read-only (its read-only attribute is set)";
#else
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", status.mode);
            std::string why = std::string("the file is read-only (mode ") + mode + ")";
#endif
            failure = {exitWrite, std::string(output.option) + " " + output.path + ": " + why +
                                      ": nothing written; --force replaces it anyway"};
            return false;
        }
    }
    return true;
}

bool saveOutputs(const World &world, const Options &options, std::FILE *out, Report &report, Failure &failure) {
    auto fail = [&](const std::string &why) {
        failure = {exitWrite, why};
        return false;
    };

    // 1. What every output holds: the scene's edits, each picture's bytes.
    // The scene's text is made as it is written, from the scene read and the
    // edits, never held whole a second time.
    struct Made {
        Output output;
        std::string bytes;  // a picture's
        bool picture = false;
        std::unique_ptr<PreparedWrite> write;
        std::string shown, kept;  // its name in messages and in the report, made before anything is written
    };
    std::vector<Made> made;
    std::string error;
    LwsPatchResult patch;
    bool planned = false;
    for (const Output &output : outputsOf(options)) {
        Made entry{output, {}, false, nullptr, shownName(output.path), output.path};
        if (output.option == std::string("--write") || output.option == std::string("--in-place")) {
            // --in-place and --write share one plan.
            if (planned || planLwsPatch(world.scene, world.host, world.ids, patch, error)) {
                planned = true;
                report.changedLines = patch.changedLines;
                report.addedLines = patch.addedLines;
            } else {
                report.refusedValues = std::move(patch.refused);
                fail(shownName(output.path) + ": " + error +
                     (report.refusedValues.size() > refusalsNamed ? " (--json lists every one)" : ""));
                if (patch.versionLacks)
                    failure.status = exitRefused;  // the scene's version cannot hold the result
                // A pose no key gives is the scene's refusal, not a file that
                // cannot be written: say what lets it through.
                if (std::string hint = unkeyedPoseHint(world, report.refusedValues); !hint.empty()) {
                    failure.status = exitRefused;
                    failure.message += hint;
                }
                return false;
            }
        } else {
            bool form = output.option == std::string("--form-png");
            const SimCanvas *picture = nullptr;
            SimCanvas framed;
            if (form && world.panels->lastForm() != nullptr) {
                picture = &world.panels->lastForm()->picture;
            } else if (!form && world.panels->lastPanel() != nullptr) {
                framed = world.panels->framedPanel(*world.panels->lastPanel());
                picture = &framed;
            }
            if (picture == nullptr)
                return fail(shownName(output.path) + ": the command showed no " +
                            (form ? "options form" : "About panel") + "; nothing written");
            if (!simEncodePng(*picture, entry.bytes, error))
                return fail(shownName(output.path) + ": " + error + "; nothing written");
            entry.picture = true;
        }
        made.push_back(std::move(entry));
    }

    // Hands an output's bytes over: a picture's as they are, the scene's in
    // pieces as they are made.
    auto textOf = [&](const Made &entry) -> WriteProducer {
        if (entry.picture)
            return [&entry](const WriteSink &sink) { return sink(entry.bytes); };
        return [&](const WriteSink &sink) { return writePatchedScene(world.scene, patch.edits, sink); };
    };

    // 2. Every file written in full beside its target; nothing replaced yet.
    for (Made &entry : made) {
        if (entry.output.path == "-")
            continue;
        entry.write = std::make_unique<PreparedWrite>();
        if (!prepareWrite(entry.output.path, textOf(entry), *entry.write, error))
            return fail(entry.output.path + ": " + error +
                        (error.find("nothing written") == std::string::npos ? "; nothing written" : ""));
    }

    // 3. A scene rewritten in place must still be the one that was read.
    // (Another run of the tool cannot have changed it: it waits for the
    // scene's lock, which this run holds from the read to the replacement.)
    if (options.inPlace && !inputStillAsRead(world, options, error))
        return fail(error + ": nothing written, the file is left as it is now; run the command again");

    // 4. Standard output, then the files in their places. Nothing from the
    // first write on needs memory but the message of a failure: the names
    // the report keeps were made before, so a run that wrote says so even
    // when the memory runs out after.
    std::vector<std::string> written;
    written.reserve(made.size());
    report.pictures.reserve(report.pictures.size() + made.size());
    auto record = [&](Made &entry) {
        written.push_back(std::move(entry.shown));
        if (entry.picture) {
            report.pictures.push_back(std::move(entry.kept));
        } else {
            report.written = std::move(entry.kept);
            report.unchanged = entry.write != nullptr && entry.write->unchanged;
        }
    };
    auto stop = [&](const std::string &why) {
        if (written.empty())
            return fail(why + "; nothing written");
        std::string all = why + "; already written: ";
        for (std::size_t k = 0; k < written.size(); ++k)
            all += (k > 0 ? ", " : "") + written[k];
        return fail(all);
    };
    for (Made &entry : made)
        if (entry.output.path == "-") {
            if (!writeOut(out, textOf(entry), error))
                return stop(error);
            record(entry);
        }
    for (Made &entry : made) {
        if (entry.write == nullptr)
            continue;
        // The scene: a last look just before the replacement, and where the
        // file system swaps names in one step, one at the file swapped out,
        // put back when another program saved it in between (the README
        // measures what remains).
        bool scene = options.inPlace && entry.output.option == std::string("--in-place");
        RetiredCheck retired;
        if (scene && !entry.write->unchanged) {
            if (!inputStatusAsRead(world, options, error))
                return written.empty()
                           ? fail(error + ": nothing written, the file is left as it is now; run the command again")
                           : stop(error + ": the file is left as it is now");
            testStopBeforeReplace(options.scenePath);
            retired = [&](const std::string &name, std::string &why) {
                return retiredAsRead(world, options, name, why);
            };
        }
        if (!commitWrite(*entry.write, error, retired)) {
            if (scene && written.empty() && error.find("while the command ran") != std::string::npos)
                return fail(error + ": nothing written, the file is left as it is now; run the command again");
            return stop(entry.output.path + ": " + error);
        }
        record(entry);
    }
    return true;
}
