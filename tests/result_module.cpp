// A stand-in module for marrowlink-sim's tests: a module record the host
// accepts, with an Ozrin_ActivateBones whose activation shows nothing, sends
// one line the host rejects and returns 3, what the real module never does.
#include <cstdint>

#include "host/host.h"
#include "host/module_record.h"

namespace {

void *startup() { return reinterpret_cast<void *>(static_cast<std::uintptr_t>(4)); }
void shutdown() {}
int activate(int, GlobalLookup, void *local) {
    auto *generic = static_cast<LayoutGeneric *>(local);
    generic->evaluator(generic->evaluatorData, "NoSuchCommand");
    return 3;
}

constexpr ServerTag tags[] = {{"Result Three", tagFullLabel}, {"Result Three", tagShortLabel}, {nullptr, 0}};
constexpr ServerRecord serverTable[] = {
    {"LayoutGeneric", "Ozrin_ActivateBones", activate, tags},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ModuleDescriptor _mod_descrip = {
    0x04121994u, 3u, 0x00000300u, startup, shutdown, serverTable,
};
