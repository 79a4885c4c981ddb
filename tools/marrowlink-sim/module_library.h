// ModuleLibrary: a plug-in module file opened the way the host opens one (dlopen,
// or LoadLibrary on Windows) and its `_mod_descrip` found by name. The loader
// of marrowlink-sim and the loader test both open the module through it.
#pragma once

#include <string>

#include "host/module_record.h"

// The library and its `_mod_descrip`, found by name (dlopen or LoadLibrary).
struct ModuleLibrary {
    void *handle = nullptr;                        // owned: closed by closeModuleLibrary
    const ModuleDescriptor *descriptor = nullptr;  // borrowed from the library
};

// False, with a message, when the file cannot be loaded or exports no
// `_mod_descrip`; nothing stays open then.
bool openModuleLibrary(const std::string &path, ModuleLibrary &library, std::string &error);
void closeModuleLibrary(ModuleLibrary &library);

// The version the module file carries (an ELF note "Marrowlink" of type 1 in
// the loaded file), or "" when it carries none.
std::string moduleVersion(const ModuleLibrary &library);
