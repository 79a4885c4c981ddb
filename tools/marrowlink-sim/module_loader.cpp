// LoadedModule: opening Marrowlink.p and walking its server table.
#include "module_loader.h"

#include <cstdio>
#include <cstring>

namespace {

// A table that never ends is a broken module, not a long one.
constexpr int rowLimit = 1000;

// False when text is null, and into keeps whatever it held.
bool readText(const char *text, std::string &into) {
    if (text == nullptr)
        return false;
    into = text;
    return true;
}

}  // namespace

// descriptor is set only once the record passed its checks, so shutdownFunction runs only for a
// module whose startup step was reached.
LoadedModule::~LoadedModule() {
    if (descriptor != nullptr && descriptor->shutdownFunction != nullptr)
        descriptor->shutdownFunction();
    closeModuleLibrary(library);
}

// The version is read before the record is checked, so it is set even for a module refused below;
// on any failure the library stays open until the destructor closes it.
bool LoadedModule::load(const std::string &modulePath, std::string &error) {
    path = modulePath;
    if (!openModuleLibrary(modulePath, library, error))
        return false;
    const ModuleDescriptor *record = library.descriptor;
    version = moduleVersion(library);
    if (record->syncWord != moduleSyncWord || record->formatVersion != moduleFormatVersion) {
        char text[160];
        std::snprintf(text, sizeof text, "sync word 0x%08lx, format version %lu; the host wants 0x%08lx and %lu",
                      static_cast<unsigned long>(record->syncWord), static_cast<unsigned long>(record->formatVersion),
                      static_cast<unsigned long>(moduleSyncWord), static_cast<unsigned long>(moduleFormatVersion));
        error = "'" + modulePath + "' has a module record the host would refuse: " + text;
        return false;
    }
    if (record->serverTable == nullptr) {
        error = "'" + modulePath + "' has no server table";
        return false;
    }
    // Set before startup so that the destructor pairs the startup call with shutdown, even when a
    // later row fails.
    descriptor = record;
    if (record->startupFunction != nullptr)
        startupResult = reinterpret_cast<std::uintptr_t>(record->startupFunction());
    // The table ends at a row whose four fields are all null; errors number rows from 1, so a bad
    // first row is reported as "row 1".
    for (int row = 0;; ++row) {
        if (row == rowLimit) {
            error =
                "the server table of '" + modulePath + "' has no end row within " + std::to_string(rowLimit) + " rows";
            return false;
        }
        const ServerRecord &entry = record->serverTable[row];
        if (entry.serverClass == nullptr && entry.serverName == nullptr && entry.activationFunction == nullptr &&
            entry.tags == nullptr)
            break;
        LoadedServer server;
        if (!readText(entry.serverClass, server.serverClass) || !readText(entry.serverName, server.name) ||
            entry.activationFunction == nullptr) {
            error = "row " + std::to_string(row + 1) + " of the server table of '" + modulePath +
                    "' lacks its class, name or activation function";
            return false;
        }
        server.activation = entry.activationFunction;
        // Tags end at a row with null text and code 0; codes other than the two labels are
        // skipped, a repeated label overrides the earlier one, and a null label text leaves the
        // label as it was.
        for (int tag = 0; entry.tags != nullptr; ++tag) {
            if (tag == rowLimit) {
                error = "the tags of server " + server.name + " have no end row";
                return false;
            }
            const ServerTag &label = entry.tags[tag];
            if (label.text == nullptr && label.code == 0)
                break;
            if (label.code == tagFullLabel)
                readText(label.text, server.fullLabel);
            else if (label.code == tagShortLabel)
                readText(label.text, server.shortLabel);
        }
        servers.push_back(std::move(server));
    }
    return true;
}

// A linear search by name: with duplicate names the first row wins, and the pointer stays valid
// only while servers is not changed.
const LoadedServer *LoadedModule::find(const std::string &serverName) const {
    for (const LoadedServer &server : servers)
        if (server.name == serverName)
            return &server;
    return nullptr;
}
