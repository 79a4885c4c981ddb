// LoadedModule: a built Marrowlink.p opened the way the host opens a plug-in
// module: the library is loaded, `_mod_descrip` looked up by name, its words
// checked, the startup function called and the server table walked row by row.
// Nothing of the module's code is linked in; every call into it goes through
// the pointers of that record. marrowlink-sim and the loader test share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/module_record.h"
#include "module_library.h"

struct LoadedServer {
    std::string serverClass;
    std::string name;
    std::string fullLabel;                    // tag 0x00000409
    std::string shortLabel;                   // tag 0x00010409
    ActivationFunction activation = nullptr;  // borrowed from the module
};

struct LoadedModule {
    std::string path;
    ModuleLibrary library;
    const ModuleDescriptor *descriptor = nullptr;  // set once its words are checked and startup ran
    std::uintptr_t startupResult = 0;
    std::string version;                // the version the file carries; "" when none
    std::vector<LoadedServer> servers;  // in table order

    LoadedModule() = default;
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    // False, with a message, when the file is no module the host would load.
    bool load(const std::string &modulePath, std::string &error);
    const LoadedServer *find(const std::string &serverName) const;
};
