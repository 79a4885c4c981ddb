// ModuleLibrary: opening a module file and finding its `_mod_descrip`.
#include "module_library.h"

#include <cstdint>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#endif

// Resets library first, so that on every failure path its handle and descriptor are null, and on
// success both are set; error is written only on failure.
bool openModuleLibrary(const std::string &path, ModuleLibrary &library, std::string &error) {
    library = {};
#if defined(_WIN32)
    // The name is UTF-8: the wide API opens it whatever its language.
    int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    // When the conversion fails (length 0), wide holds a single NUL, so LoadLibraryW is asked for
    // an empty name and fails into the error below rather than reading an unset buffer.
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    HMODULE handle = LoadLibraryW(wide.c_str());
    if (handle == nullptr) {
        error =
            "cannot load the module '" + path + "': LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    FARPROC symbol = GetProcAddress(handle, "_mod_descrip");
    const ModuleDescriptor *record = nullptr;
    // GetProcAddress returns a function pointer; copying its bytes gives the descriptor's address
    // without a cast between function and object pointers.
    std::memcpy(&record, &symbol, sizeof record);  // a data export comes back as a function pointer
    library.handle = handle;
#else
    // dlopen searches the library folders for a name without a slash; a
    // person who types Marrowlink.p means the file in this folder.
    bool bare = path.find('/') == std::string::npos;
    // Checked with access so that only a bare name that exists here gets "./" prepended; otherwise
    // dlopen keeps its own library-folder search and the message below can point at the missing
    // file.
    bool here = bare && access(path.c_str(), F_OK) == 0;
    std::string opened = here ? "./" + path : path;
    void *handle = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *why = dlerror();
        error = "cannot load the module '" + path + "': " + (why != nullptr ? why : "unknown reason");
        if (bare && !here)
            error += "; there is no file '" + path +
                     "' in this folder: give the module's path, e.g. "
                     "build/native/Marrowlink.p";
        return false;
    }
    const auto *record = static_cast<const ModuleDescriptor *>(dlsym(handle, "_mod_descrip"));
    library.handle = handle;
#endif
    if (record == nullptr) {
        error = "'" + path + "' exports no _mod_descrip: not a plug-in module";
        // Closes the handle and resets library, so a file without the descriptor leaves nothing
        // open.
        closeModuleLibrary(library);
        return false;
    }
    library.descriptor = record;
    return true;
}

// Resets library after closing, so a second call finds a null handle and does nothing.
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

#if defined(__ELF__)
namespace {

// The load base of the object wanted, and the version text once its note is found.
struct NoteSearch {
    ElfW(Addr) base = 0;
    std::string found;
};

// Reads the notes of the loaded object at search.base; "Marrowlink" type 1 holds the version.
int readVersionNote(dl_phdr_info *info, std::size_t, void *data) {
    // Called by dl_iterate_phdr for each loaded object: it returns 0 to go on to the next object
    // and 1 to stop, so it stops at the object whose base matches, whether or not that object
    // holds the note.
    auto &search = *static_cast<NoteSearch *>(data);
    if (info->dlpi_addr != search.base)
        return 0;
    for (int k = 0; k < info->dlpi_phnum; ++k) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[k];
        if (segment.p_type != PT_NOTE)
            continue;
        const auto *at = reinterpret_cast<const unsigned char *>(info->dlpi_addr + segment.p_vaddr);
        std::size_t size = segment.p_memsz, offset = 0;
        auto padded = [](std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); };
        // Each note is a 12-byte header (name size, description size, type), the name, then the
        // description, each padded to 4 bytes: "Marrowlink" with its NUL is 11 bytes, padded to
        // 12, so its description starts 24 bytes after the header's start.
        while (offset + 12 <= size) {
            std::uint32_t header[3];
            std::memcpy(header, at + offset, sizeof header);
            std::size_t name = offset + 12, description = name + padded(header[0]);
            // A note whose padded name and description run past the segment ends the walk of this
            // segment.
            if (description + padded(header[1]) > size)
                break;
            const char *noteName = reinterpret_cast<const char *>(at + name);
            if (header[0] == sizeof "Marrowlink" && std::memcmp(noteName, "Marrowlink", sizeof "Marrowlink") == 0 &&
                header[2] == 1 && header[1] > 0) {
                const char *text = reinterpret_cast<const char *>(at + description);
                // strnlen keeps the text within the description even when it carries no
                // terminating NUL.
                search.found.assign(text, strnlen(text, header[1]));
                return 1;
            }
            offset = description + padded(header[1]);
        }
    }
    return 1;
}

}  // namespace
#endif

std::string moduleVersion(const ModuleLibrary &library) {
#if defined(__ELF__)
    // dlinfo gives the link map, whose l_addr is the base that dl_iterate_phdr reports for the
    // same object.
    link_map *map = nullptr;
    if (library.handle == nullptr || dlinfo(library.handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return "";
    NoteSearch search;
    search.base = map->l_addr;
    dl_iterate_phdr(readVersionNote, &search);
    return search.found;
#elif defined(_WIN32)
    // The version resource's fixed part: major.minor.patch of FILEVERSION.
    auto module = static_cast<HMODULE>(library.handle);
    HRSRC found = module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16)) : nullptr;
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto *bytes = loaded != nullptr ? static_cast<const unsigned char *>(LockResource(loaded)) : nullptr;
    std::size_t size = bytes != nullptr ? SizeofResource(module, found) : 0;
    // Scans every 4-byte offset for the fixed part's signature; with words[2] = 0x00020003 and
    // words[3] = 0x00040000 the result is "2.3.4", and the fourth part of the file version is left
    // out.
    for (std::size_t at = 0; at + 16 <= size; at += 4) {
        std::uint32_t words[4];  // signature, structure version, file version (high, low)
        std::memcpy(words, bytes + at, sizeof words);
        if (words[0] != 0xfeef04bdu)
            continue;
        return std::to_string(words[2] >> 16) + "." + std::to_string(words[2] & 0xffffu) + "." +
               std::to_string(words[3] >> 16);
    }
    return "";
#else
    (void)library;
    return "";
#endif
}
