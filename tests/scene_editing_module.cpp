// A stand-in module for marrowlink-sim's tests: one LayoutGeneric server,
// Ozrin_ActivateBones, whose activation appends a line to the file named by
// MARROWLINK_TEST_EDIT_FILE, as another program editing the scene while the
// command runs would. Loaded with --module like any build of the module.
#include <cstdio>
#include <cstdlib>

#include "host/module_record.h"

namespace {

int editTheScene(int, GlobalLookup, void *) {
    if (const char *path = std::getenv("MARROWLINK_TEST_EDIT_FILE"))
        if (std::FILE *file = std::fopen(path, "ab")) {
            std::fputs("; a line added while the command ran\n", file);
            std::fclose(file);
        }
    return 0;
}

void *startup() { return reinterpret_cast<void *>(std::uintptr_t{4}); }
void shutdown() {}

const ServerTag labels[] = {{"Edit the scene file", tagFullLabel}, {nullptr, 0}};
const ServerRecord servers[] = {{"LayoutGeneric", "Ozrin_ActivateBones", editTheScene, labels},
                                {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

extern "C" __attribute__((visibility("default")))
const ModuleDescriptor _mod_descrip = {0x04121994u, 3u, 0x00000300u, startup, shutdown, servers};
