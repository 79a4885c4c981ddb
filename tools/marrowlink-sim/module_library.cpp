// ModuleLibrary: opening a module file and finding its `_mod_descrip`.
#include "module_library.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

bool openModuleLibrary(const std::string &path, ModuleLibrary &library, std::string &error) {
    library = {};
#if defined(_WIN32)
    HMODULE handle = LoadLibraryA(path.c_str());
    if (handle == nullptr) {
        error = "cannot load the module '" + path + "': LoadLibrary failed with error " +
                std::to_string(GetLastError());
        return false;
    }
    FARPROC symbol = GetProcAddress(handle, "_mod_descrip");
    const ModuleDescriptor *record = nullptr;
    std::memcpy(&record, &symbol, sizeof record);  // a data export comes back as a function pointer
    library.handle = handle;
#else
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *why = dlerror();
        error = "cannot load the module '" + path + "': " + (why != nullptr ? why : "unknown reason");
        return false;
    }
    const auto *record = static_cast<const ModuleDescriptor *>(dlsym(handle, "_mod_descrip"));
    library.handle = handle;
#endif
    if (record == nullptr) {
        error = "'" + path + "' exports no _mod_descrip: not a plug-in module";
        closeModuleLibrary(library);
        return false;
    }
    library.descriptor = record;
    return true;
}

void closeModuleLibrary(ModuleLibrary &library) {
    if (library.handle != nullptr) {
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(library.handle));
#else
        dlclose(library.handle);
#endif
    }
    library = {};
}
