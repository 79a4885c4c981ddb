// World: the scene file or the sample rig, built into the simulator.
#include "world.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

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
bool startsAsScene(const std::string &content) {
    auto startsWith = [&](const std::string &start) {
        std::size_t n = std::min(start.size(), content.size());
        return content.compare(0, n, start, 0, n) == 0;
    };
    return startsWith("LWSC") || startsWith("\xef\xbb\xbfLWSC");
}

// Reads the whole file (standard input for "-") and notes what it was. A
// folder or a device is refused by what it is; a file or a pipe is read up to
// maxSceneBytes and refused beyond, and a stream that does not start as a
// scene is not read to its end, so that an endless or huge input ends with a
// message, never with memory exhausted.
bool readInput(const std::string &path, std::string &content, InputStamp &stamp, std::string &error) {
    bool standardInput = path == "-";
    int fd = standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat status;
    auto stop = [&](const std::string &why) {
        error = why;
        if (!standardInput)
            ::close(fd);
        return false;
    };
    std::string name = standardInput ? std::string("standard input") : "'" + path + "'";
    if (::fstat(fd, &status) != 0)
        return stop("cannot read " + name + ": " + std::strerror(errno));
    stamp.regular = S_ISREG(status.st_mode);
    stamp.device = static_cast<std::uint64_t>(status.st_dev);
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    const char *kind = S_ISDIR(status.st_mode)                                ? "a folder"
                       : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                       : S_ISSOCK(status.st_mode)                             ? "a socket"
                                                                              : nullptr;
    if (kind != nullptr)
        return stop(name + " is " + kind + ", not a scene file");
    const std::string tooLarge = name + " is larger than " + sizeText(maxSceneBytes) +
                                 ", the most this tool reads: not read";
    if (stamp.regular && stamp.size > maxSceneBytes)
        return stop(tooLarge);
    content.clear();
    if (stamp.regular)
        content.reserve(static_cast<std::size_t>(stamp.size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return stop("cannot read " + name + ": " + std::strerror(errno));
        if (got == 0)
            break;
        if (content.size() + static_cast<std::size_t>(got) > maxSceneBytes)
            return stop(tooLarge);
        content.append(buffer, static_cast<std::size_t>(got));
        if (!startsAsScene(content))
            return stop((standardInput ? std::string("standard input") : path) +
                        ": not a LightWave scene: the first line is not \"LWSC\"");
    }
    if (!standardInput)
        ::close(fd);
    stamp.contentHash = std::hash<std::string_view>{}(content);
    return true;
}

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
    world.sceneName = options.scenePath == "-" ? "standard input" : options.scenePath;
    std::string content, error;
    if (!readInput(options.scenePath, content, world.input, error)) {
        failure = {exitScene, error};
        return false;
    }
    try {
        if (!readLwsScene(std::move(content), world.scene, error)) {
            failure = {exitScene, world.sceneName + ": " + error};
            return false;
        }
        content = std::string();
        fromSceneFile(world);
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

bool inputStillAsRead(const World &world, const Options &options, std::string &why) {
    InputStamp now;
    std::string content, error;
    if (!readInput(options.scenePath, content, now, error)) {
        why = error;
        return false;
    }
    const InputStamp &was = world.input;
    if (now.device != was.device || now.inode != was.inode)
        why = "'" + options.scenePath + "' was replaced by another file while the command ran";
    else if (now.size != was.size || now.contentHash != was.contentHash ||
             now.modifiedSeconds != was.modifiedSeconds || now.modifiedNanoseconds != was.modifiedNanoseconds)
        why = "'" + options.scenePath + "' was changed while the command ran";
    else
        return true;
    return false;
}
