// A stand-in module for the Windows checks of marrowlink-sim.exe: one
// LayoutGeneric server, Ozrin_ActivateBones, whose activation opens the file
// named by MARROWLINK_TEST_HOLD_FILE without sharing its writing or deletion
// and keeps it open until the process ends, as an editor or a virus scanner
// holding the file would. Loaded with --module like any build of the module.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/module_record.h"

namespace {

int holdTheFile(int, GlobalLookup, void *) {
    if (const char *path = std::getenv("MARROWLINK_TEST_HOLD_FILE")) {
        int length = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), length);
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                    nullptr);  // never closed: held until the process ends
    }
    return 0;
}

void *startup() { return reinterpret_cast<void *>(std::uintptr_t{4}); }
void shutdown() {}

const ServerTag labels[] = {{"Hold a file open", tagFullLabel}, {nullptr, 0}};
const ServerRecord servers[] = {{"LayoutGeneric", "Ozrin_ActivateBones", holdTheFile, labels},
                                {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

extern "C" __declspec(dllexport) const ModuleDescriptor _mod_descrip = {0x04121994u, 3u,       0x00000300u,
                                                                        startup,     shutdown, servers};
