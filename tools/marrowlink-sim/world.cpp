// World: the scene file or the sample rig, built into the simulator.
#include "world.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "file_status.h"
#include "formats/object_names.h"
#include "sim/sample_rig.h"
#include "sim/sim_text.h"

namespace {

std::string sizeText(std::uint64_t bytes) {
    if (bytes % (1u << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// False once the first bytes read show that the text is no scene: it starts
// with "LWSC", after a UTF-8 byte order mark if any.
bool startsAsScene(std::string_view content) {
    auto startsWith = [&](std::string_view start) {
        std::size_t n = std::min(start.size(), content.size());
        return content.substr(0, n) == start.substr(0, n);
    };
    return startsWith("LWSC") || startsWith("\xef\xbb\xbfLWSC");
}

InputStamp stampOf(const FileStatus &status) {
    InputStamp stamp;
    stamp.regular = status.regular;
    stamp.device = status.volume;
    stamp.inode = status.index;
    stamp.size = status.size;
    stamp.modifiedSeconds = status.modifiedSeconds;
    stamp.modifiedNanoseconds = status.modifiedNanoseconds;
    stamp.changedSeconds = status.changedSeconds;
    stamp.changedNanoseconds = status.changedNanoseconds;
    return stamp;
}

// Why now is not the file was (empty when it is): another file, or this one changed.
std::string differenceOf(const InputStamp &was, const InputStamp &now, const std::string &path) {
    if (now.device != was.device || now.inode != was.inode)
        return "'" + path + "' was replaced by another file while the command ran";
    if (now.size != was.size || now.modifiedSeconds != was.modifiedSeconds ||
        now.modifiedNanoseconds != was.modifiedNanoseconds || now.changedSeconds != was.changedSeconds ||
        now.changedNanoseconds != was.changedNanoseconds)
        return "'" + path + "' was changed while the command ran";
    return "";
}

// Reads the whole file (standard input for "-"), a piece at a time into take,
// and notes what it was; sizeHint is the file's size when it is a regular one.
// take returns false, with error set, to stop the read. A folder or a device
// is refused by what it is; a file or a pipe is read up to maxSceneBytes and
// refused beyond, so that an endless or huge input ends with a message, never
// with memory exhausted.
bool readInput(const std::string &path, InputStamp &stamp, std::string &error,
               const std::function<bool(std::size_t sizeHint, std::string_view piece)> &take) {
    bool standardInput = path == "-";
    std::string name = standardInput ? std::string("standard input") : "'" + path + "'";
    FileStatus status;
#if defined(_WIN32)
    // Windows opens no folder as a file: it is named by what it is, as elsewhere.
    if (!standardInput && statusOfPath(path, status) && status.folder) {
        error = name + " is a folder, not a scene file";
        return false;
    }
#endif
    int fd = standardInput ? 0 : openForReading(path);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    auto stop = [&](const std::string &why) {
        if (!why.empty())
            error = why;
        if (!standardInput)
            closeDescriptor(fd);
        return false;
    };
    if (!statusOfDescriptor(fd, status))
        return stop("cannot read " + name + ": " + std::strerror(errno));
    stamp = stampOf(status);
    const char *kind = status.folder ? "a folder" : status.device ? "a device" : status.socket ? "a socket" : nullptr;
    if (kind != nullptr)
        return stop(name + " is " + kind + ", not a scene file");
    const std::string tooLarge =
        name + " is larger than " + sizeText(maxSceneBytes) + ", the most this tool reads: not read";
    if (stamp.regular && stamp.size > maxSceneBytes)
        return stop(tooLarge);
    std::size_t sizeHint = stamp.regular ? static_cast<std::size_t>(stamp.size) : 0;
    std::uint64_t total = 0;
    char buffer[65536];
    for (;;) {
        long got = readSome(fd, buffer, sizeof buffer);
        if (got < 0)
            return stop("cannot read " + name + ": " + std::strerror(errno));
        if (got == 0)
            break;
        total += static_cast<std::uint64_t>(got);
        if (total > maxSceneBytes)
            return stop(tooLarge);
        if (!take(sizeHint, std::string_view(buffer, static_cast<std::size_t>(got))))
            return stop("");
    }
    if (!standardInput)
        closeDescriptor(fd);
    return true;
}

}  // namespace

bool readSceneInput(const std::string &path, std::string &content, InputStamp &stamp, std::string &error) {
    content.clear();
    return readInput(path, stamp, error, [&](std::size_t sizeHint, std::string_view piece) {
        // A large scene read by doubling would hold up to twice its size.
        if (content.empty() && sizeHint > 0)
            content.reserve(sizeHint);
        content.append(piece);
        if (startsAsScene(content))
            return true;
        error = (path == "-" ? std::string("standard input") : path) +
                ": not a LightWave scene: the first line is not \"LWSC\"";
        return false;
    });
}

namespace {

void fromSceneFile(World &world, bool lettingTextGo) {
    SimHost &host = world.host;
    world.fromFile = true;
    // Layers of one file told apart by name before the host takes the names.
    std::vector<std::string> plainNames = qualifyLayerNames(world.scene);
    if (lettingTextGo)
        world.scene.lines.release();
    fillHost(world.scene, host, world.ids);
    world.plainNames.assign(host.items.size(), std::string());
    world.numbers.assign(host.items.size(), 0);
    world.poseExact.assign(host.items.size(), true);
    world.rotationExact.assign(host.items.size(), true);
    world.bonesFrom.assign(host.items.size(), -1);
    for (std::size_t i = 0; i < world.ids.size(); ++i) {
        auto index = static_cast<std::size_t>(host.indexOf(world.ids[i]));
        world.numbers[index] = world.scene.items[i].number;
        int lender = world.scene.items[i].bonesFrom;
        if (lender >= 0)
            world.bonesFrom[index] = host.indexOf(world.ids[static_cast<std::size_t>(lender)]);
        if (!plainNames.empty())
            world.plainNames[index] = std::move(plainNames[i]);
        world.poseExact[index] = poseIsExact(world.scene, world.scene.items[i], true, true, nullptr);
        world.rotationExact[index] = poseIsExact(world.scene, world.scene.items[i], false, true, nullptr);
    }
}

// The rig with the numbers LightWave would give its items in a saved scene.
void fromSampleRig(World &world) {
    SimHost &host = world.host;
    buildSampleRig(host);
    world.numbers.assign(host.items.size(), 0);
    world.plainNames.assign(host.items.size(), std::string());
    world.poseExact.assign(host.items.size(), true);
    world.rotationExact.assign(host.items.size(), true);
    world.bonesFrom.assign(host.items.size(), -1);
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

// UTF-8 when every name (and weight-map name) of the scene is, else Windows-1252.
NameEncoding encodingOfNames(const SimHost &host) {
    for (const SimItem &item : host.items)
        if (!isUtf8(item.name) || !isUtf8(item.weightMapName))
            return NameEncoding::windows1252;
    return NameEncoding::utf8;
}

}  // namespace

bool buildWorld(World &world, const Options &options, Failure &failure) {
    if (options.scenePath.empty()) {
        fromSampleRig(world);
        world.encoding = encodingOfNames(world.host);
        return true;
    }
    world.sceneName = options.scenePath == "-" ? "standard input" : options.scenePath;
    std::string content, error;
    if (!readSceneInput(options.scenePath, content, world.input, error)) {
        failure = {exitScene, error};
        return false;
    }
    try {
        if (!readLwsScene(std::move(content), world.scene, error)) {
            failure = {exitScene, world.sceneName + ": " + error};
            return false;
        }
        content = std::string();
        // A listing writes nothing: the file's text and its lines are let go
        // before the host is filled, so that a large scene is held once.
        fromSceneFile(world, options.listItems);
        world.encoding = encodingOfNames(world.host);
    } catch (const std::bad_alloc &) {
        world.scene = LwsScene{};
        failure = {exitScene, world.sceneName + ": the scene is too large for the memory available: not read"};
        return false;
    }
    if (options.strict && world.scene.skippedLines > 0) {
        failure = {exitScene, world.sceneName + ": line " + std::to_string(world.scene.firstSkippedLine + 1) +
                                  " is not a statement (" + std::to_string(world.scene.skippedLines) +
                                  (world.scene.skippedLines == 1 ? " line" : " lines") +
                                  " skipped); --strict reads no scene with lines skipped"};
        return false;
    }
    return true;
}

// The file is compared piece by piece with the text the scene holds, which is
// the file as it was read: no second copy of a large scene.
bool inputStillAsRead(const World &world, const Options &options, std::string &why) {
    InputStamp now;
    std::string error;
    std::string_view held = world.scene.lines.text;
    std::size_t at = 0;
    bool same = true;
    if (!readInput(options.scenePath, now, error, [&](std::size_t, std::string_view piece) {
            same = same && held.substr(std::min(at, held.size()), piece.size()) == piece;
            at += piece.size();
            return true;
        })) {
        why = error;
        return false;
    }
    same = same && at == held.size();
    why = differenceOf(world.input, now, options.scenePath);
    if (why.empty() && !same)
        why = "'" + options.scenePath + "' was changed while the command ran";
    // A write while the content was compared moves the times; a rename puts
    // another file under the name.
    return why.empty() && inputStatusAsRead(world, options, why);
}

bool inputStatusAsRead(const World &world, const Options &options, std::string &why) {
    FileStatus status;
    if (!statusOfPath(options.scenePath, status)) {
        why = errno == ENOENT ? "'" + options.scenePath + "' was removed while the command ran"
                              : "cannot look at '" + options.scenePath + "': " + std::strerror(errno);
        return false;
    }
    why = differenceOf(world.input, stampOf(status), options.scenePath);
    return why.empty();
}

bool retiredAsRead(const World &world, const Options &options, const std::string &retired, std::string &why) {
    FileStatus status;
    if (!statusOfPath(retired, status)) {
        why = "cannot look at '" + retired + "': " + std::strerror(errno);
        return false;
    }
    InputStamp now = stampOf(status), was = world.input;
    now.changedSeconds = was.changedSeconds;
    now.changedNanoseconds = was.changedNanoseconds;
    why = differenceOf(was, now, options.scenePath);
    return why.empty();
}
