// The module's servers: the module file to load, and the server a command
// name stands for.
#include "servers.h"

#include <algorithm>
#include <climits>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#else
#include <unistd.h>
#endif

namespace {

// The servers, by the short names a person types.
// clang-format off
constexpr ServerFacts servers[] = {
//   short name    server                    report columns                                     asks   form   guarded
    {"weightmap",  "Ozrin_Marrowlink",       columnWeightMap | columnMapOnly | columnNormalize, false, true,  true},
    {"activate",   "Ozrin_ActivateBones",    columnActive,                                      false, false, false},
    {"deactivate", "Ozrin_DeactivateBones",  columnActive,                                      false, false, false},
    {"pivots",     "Ozrin_RecordBonePivots", columnPivot,                                       true,  false, false},
    {"rest",       "Ozrin_RestBones",        columnRest,                                        true,  false, false},
};
// clang-format on

const LoadedServer *findServer(const LoadedModule &module, const std::string &command, Failure &failure) {
    // The command stands for itself unless it matches a short name in lower case; for example
    // "WeightMap" lowers to "weightmap" and becomes "Ozrin_Marrowlink".
    std::string server = command;
    for (const ServerFacts &entry : servers)
        if (lower(command) == entry.shortName)
            server = entry.server;
    // The module's own lookup runs first; only when it finds nothing is each server compared in
    // lower case, so a server name typed in another case still matches.
    if (const LoadedServer *found = module.find(server))
        return found;
    for (const LoadedServer &candidate : module.servers)
        if (lower(candidate.name) == lower(command))
            return &candidate;
    // A server the table knows but this module lacks is a module problem (exitModule), not a
    // typing mistake, so the message names the module file instead of listing commands.
    if (factsOfServer(server) != nullptr) {
        failure = {exitModule, "the module '" + module.path + "' has no server " + server};
        return nullptr;
    }
    // The separator goes only between names, so servers A and B give "A, B".
    std::string names;
    for (const LoadedServer &candidate : module.servers)
        names += (names.empty() ? "" : ", ") + candidate.name;
    failure = {exitUsage, "unknown command '" + command +
                              "': use weightmap, activate, deactivate, pivots or rest, or a server name (" + names +
                              ")"};
    return nullptr;
}

}  // namespace

// Compares exactly, case included, unlike factsOfCommand.
const ServerFacts *factsOfServer(const std::string &server) {
    for (const ServerFacts &entry : servers)
        if (server == entry.server)
            return &entry;
    return nullptr;
}

const ServerFacts *factsOfCommand(const std::string &command) {
    // Short names in the table are already lower case, so only the command and each server name
    // need lowering.
    std::string wanted = lower(command);
    for (const ServerFacts &entry : servers)
        if (wanted == entry.shortName || wanted == lower(entry.server))
            return &entry;
    return nullptr;
}

const LoadedServer *commandServer(const LoadedModule &module, const std::string &command, Failure &failure) {
    const LoadedServer *server = findServer(module, command, failure);
    // When findServer returns null, the failure it set is kept; a server that is found but has
    // another class is refused here.
    if (server != nullptr && server->serverClass != "LayoutGeneric") {
        failure = {exitModule,
                   server->name + " is a " + server->serverClass + " server; this tool runs LayoutGeneric servers"};
        return nullptr;
    }
    return server;
}

std::string defaultModulePath() {
#if defined(_WIN32)
    // The Marrowlink.p beside marrowlink-sim.exe, as the archive unpacks them.
    std::vector<wchar_t> self(32768);
    // On a truncated path GetModuleFileNameW returns the buffer size, so the check length < size
    // accepts only a complete path.
    DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length > 0 && length < self.size()) {
        std::wstring exe(self.data(), length);
        // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so only the bare
        // file name remains.
        std::wstring beside = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"Marrowlink.p";
        // The call without a buffer returns the size including the terminating NUL, so a size
        // above 1 means a nonempty path.
        int size = WideCharToMultiByte(CP_UTF8, 0, beside.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            std::string path(static_cast<std::size_t>(size), '\0');
            WideCharToMultiByte(CP_UTF8, 0, beside.c_str(), -1, path.data(), size, nullptr, nullptr);
            // Drops the NUL that the second call wrote into the last counted byte.
            path.pop_back();
            return path;
        }
    }
    return "Marrowlink.p";
#else
    char self[PATH_MAX];
    // readlink writes no terminating NUL, so one byte is held back and the string is built from
    // length.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string exe(self, static_cast<std::size_t>(length));
        std::size_t slash = exe.rfind('/');
        // In the build tree the module is one folder up; installed, it is in
        // the lib folder beside bin.
        for (const char *relative : {"/../Marrowlink.p", "/" MARROWLINK_INSTALLED_MODULE}) {
            std::string candidate = exe.substr(0, slash) + relative;
            char resolved[PATH_MAX];
            // realpath resolves the "..", so the returned path is absolute; a candidate that
            // cannot be read is skipped.
            if (access(candidate.c_str(), R_OK) == 0 && realpath(candidate.c_str(), resolved) != nullptr)
                return resolved;
        }
    }
    // The path fixed at build time, used when neither candidate can be read.
    return MARROWLINK_MODULE_PATH;
#endif
}
