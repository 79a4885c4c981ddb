// The module record the host loads: `_mod_descrip`, the five LayoutGeneric
// servers and their activation functions. An activation checks the interface
// version and runs one command; nothing else happens here.
#include "commands/bone_actions.h"
#include "commands/hierarchy.h"
#include "host/module_record.h"
#include "ui/weight_map_command.h"

#if defined(_WIN32)
#define MARROWLINK_EXPORT __declspec(dllexport)
#else
#define MARROWLINK_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// No exception may reach the host; the commands throw none, and should one
// appear the command ends quietly as if it had stopped without a change.
template <typename Command>
int guarded(int version, Command command) {
    if (version != layoutGenericVersion)
        return activationBadVersion;
    try {
        return command();
    } catch (...) {
        return activationDone;
    }
}

int activateWeightMap(int version, GlobalLookup globalLookup, void *local) {
    return guarded(version, [&] { return runWeightMapCommand(static_cast<LayoutGeneric *>(local), globalLookup); });
}
int activateActivateBones(int version, GlobalLookup globalLookup, void *local) {
    return guarded(version,
                   [&] { return runBoneCommand(static_cast<LayoutGeneric *>(local), globalLookup, commandActivate); });
}
int activateDeactivateBones(int version, GlobalLookup globalLookup, void *local) {
    return guarded(
        version, [&] { return runBoneCommand(static_cast<LayoutGeneric *>(local), globalLookup, commandDeactivate); });
}
int activateRecordBonePivots(int version, GlobalLookup globalLookup, void *local) {
    return guarded(version, [&] {
        return runHierarchyCommand(static_cast<LayoutGeneric *>(local), globalLookup, commandRecordPivots);
    });
}
int activateRestBones(int version, GlobalLookup globalLookup, void *local) {
    return guarded(version,
                   [&] { return runHierarchyCommand(static_cast<LayoutGeneric *>(local), globalLookup, commandRest); });
}

// What the host does with this value is its own affair; the module has always
// answered 4 and keeps doing so. It is a plain number, not an address.
void *startup() { return reinterpret_cast<void *>(static_cast<std::uintptr_t>(4)); }
void shutdown() {}

constexpr ServerTag weightMapTags[] = {
    {"Ozrin  Marrowlink", tagFullLabel}, {"Marrowlink", tagShortLabel}, {nullptr, 0}};
constexpr ServerTag activateTags[] = {
    {"Ozrin  Activate Bones", tagFullLabel}, {"Activate Bones", tagShortLabel}, {nullptr, 0}};
// The full label of the first releases read "Ozrin  Dectivate Bones", a slip
// of the keyboard: mended, since nobody knows the command by the misspelling.
constexpr ServerTag deactivateTags[] = {
    {"Ozrin  Deactivate Bones", tagFullLabel}, {"Deactivate Bones", tagShortLabel}, {nullptr, 0}};
constexpr ServerTag recordPivotsTags[] = {
    {"Ozrin  Record Bone Pivots", tagFullLabel}, {"Record Bone Pivots", tagShortLabel}, {nullptr, 0}};
// The full label has read "Rest Bones Pivots" since the module's first release
// and users know the command by it: kept as it is, not a slip for "Rest Bones".
constexpr ServerTag restTags[] = {
    {"Ozrin  Rest Bones Pivots", tagFullLabel}, {"Rest Bones", tagShortLabel}, {nullptr, 0}};

constexpr ServerRecord serverTable[] = {
    {"LayoutGeneric", "Ozrin_Marrowlink", activateWeightMap, weightMapTags},
    {"LayoutGeneric", "Ozrin_ActivateBones", activateActivateBones, activateTags},
    {"LayoutGeneric", "Ozrin_DeactivateBones", activateDeactivateBones, deactivateTags},
    {"LayoutGeneric", "Ozrin_RecordBonePivots", activateRecordBonePivots, recordPivotsTags},
    {"LayoutGeneric", "Ozrin_RestBones", activateRestBones, restTags},
    {nullptr, nullptr, nullptr, nullptr},
};

#if defined(__ELF__)
// The module's version as an ELF note in the loaded file, where a loader
// reads it without calling into the module (the Windows DLL carries it in its
// file properties instead).
struct VersionNote {
    std::uint32_t nameSize, descriptionSize, type;
    char name[12];         // "Marrowlink" and its zero, padded to 4 bytes
    char description[16];  // the version and its zero, padded to 4 bytes
};
static_assert(sizeof(MARROWLINK_VERSION) <= sizeof(VersionNote::description));
[[gnu::used, gnu::section(".note.marrowlink")]] const VersionNote versionNote = {
    sizeof "Marrowlink", sizeof MARROWLINK_VERSION, 1, "Marrowlink", MARROWLINK_VERSION};
#endif

}  // namespace

extern "C" MARROWLINK_EXPORT const ModuleDescriptor _mod_descrip = {
    moduleSyncWord, moduleFormatVersion, moduleMachineWord, startup, shutdown, serverTable,
};
