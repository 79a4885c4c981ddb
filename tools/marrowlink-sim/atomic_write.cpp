// Atomic file writes: a temporary file beside the target, then a rename
// (POSIX) or ReplaceFileW / MoveFileExW (Windows).
//
// Index: paths and handles; the new text (gathered, compared with the target,
// and the temporary file's name); both systems (abandoning a write, writing a
// whole text); POSIX (following links, examining the target, prepareWrite and
// commitWrite); Windows (the same with the system's calls).
#include "atomic_write.h"

#include "signal_cleanup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <cstdio>

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#endif

// ---- paths and handles ----

void splitPath(const std::string &path, std::string &folder, std::string &name) {
#if defined(_WIN32)
    std::size_t slash = path.find_last_of("/\\");
#else
    std::size_t slash = path.rfind('/');
#endif
    folder = slash == std::string::npos ? "." : (slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

#if defined(_WIN32)
using FileHandle = HANDLE;
#else
using FileHandle = int;
#endif

// ---- the new text ----

namespace {

// Each system's reads and writes, below. writeAll writes every byte or gives
// the system's code of the failure; readSome gives the bytes read, 0 at the
// file's end, -1 on a failure.
bool writeAll(FileHandle file, const char *data, std::size_t size, unsigned long &code);
long long readSome(FileHandle file, char *buffer, std::size_t size);

// The new text as a producer hands it over: gathered into large blocks for
// the temporary file, so that small pieces do not cost a system call each,
// and compared as it comes with the target's bytes, read a block at a time,
// so that a target that already holds the text can be left alone.
struct NewText {
    static constexpr std::size_t blockSize = 1 << 16;
    FileHandle temporary{};        // borrowed; written while writing
    FileHandle target{};           // borrowed; read while same
    bool writing = false;          // the temporary file takes the text; false once a write failed
    bool same = false;             // every byte so far is the target's
    unsigned long failure = 0;     // the system's code of the write that failed
    std::uint64_t targetSize = 0;  // the target's size when the write began
    std::uint64_t size = 0;        // bytes taken so far
    std::vector<char> block;       // bytes taken and not yet written
    std::vector<char> held;        // the target's bytes read: those from heldAt to heldEnd not yet compared
    std::size_t heldAt = 0, heldEnd = 0;

    void start(FileHandle file, bool writable, FileHandle old, bool comparable, std::uint64_t oldSize) {
        temporary = file;
        writing = writable;
        if (writing)
            block.reserve(blockSize);
        target = old;
        same = comparable;
        targetSize = oldSize;
        if (same)
            held.resize(blockSize);
    }
    void compare(std::string_view piece) {
        if (size + piece.size() > targetSize)
            same = false;
        while (same && !piece.empty()) {
            if (heldAt == heldEnd) {
                long long got = readSome(target, held.data(), held.size());
                if (got <= 0) {
                    same = false;
                    break;
                }
                heldAt = 0;
                heldEnd = static_cast<std::size_t>(got);
            }
            std::size_t length = std::min(piece.size(), heldEnd - heldAt);
            same = std::memcmp(piece.data(), held.data() + heldAt, length) == 0;
            heldAt += length;
            piece.remove_prefix(length);
        }
    }
    bool flush() {
        if (writing && !block.empty())
            writing = writeAll(temporary, block.data(), block.size(), failure);
        block.clear();
        return writing;
    }
    void write(std::string_view piece) {
        if (!writing || (block.size() + piece.size() > blockSize && !flush()))
            return;
        if (piece.size() >= blockSize)
            writing = writeAll(temporary, piece.data(), piece.size(), failure);
        else
            block.insert(block.end(), piece.begin(), piece.end());
    }
    // False when the piece can go nowhere: the temporary file failed, and the
    // text is not the target's.
    bool take(std::string_view piece) {
        if (same)
            compare(piece);
        write(piece);
        size += piece.size();
        return writing || same;
    }
    // True when the target held the whole text and holds nothing more.
    bool targetHoldsAll() {
        return same && size == targetSize && heldAt == heldEnd && readSome(target, held.data(), held.size()) == 0;
    }
};

// A producer that stopped on its own, its sink still taking the text.
std::string textNotMade(const std::string &path) { return "the new text of '" + path + "' could not be made"; }

// "." + name + suffix, with name cut (at a UTF-8 character's start) so that
// the whole fits nameLimit bytes.
std::string temporaryName(const std::string &name, const std::string &suffix, std::size_t nameLimit) {
    std::size_t room = nameLimit > suffix.size() + 1 ? nameLimit - suffix.size() - 1 : 0;
    std::size_t cut = name.size();
    if (cut > room) {
        cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80)
            --cut;
    }
    return "." + name.substr(0, cut) + suffix;
}

// The temporary file took the target's name, or is gone: nothing of the write
// is left to remove, on a signal or later.
void forgetTemporary(PreparedWrite &write) {
    keepOnSignal(write.temporary);
    write.temporary.clear();
}

// Why a target with several names (hard links) is refused, on either system.
std::string severalNamesRefusal(const std::string &target, unsigned long long names) {
    return "'" + target + "' has " + std::to_string(names) +
           " names (hard links); a new file would leave the other names with the old text: nothing written";
}

}  // namespace

// ---- both systems ----

PreparedWrite::~PreparedWrite() { abandonWrite(*this); }

void abandonWrite(PreparedWrite &write) {
    if (write.temporary.empty())
        return;
    SignalsHeld held;
#if defined(_WIN32)
    DeleteFileW(widePath(write.temporary).c_str());
#else
    ::unlink(write.temporary.c_str());
#endif
    forgetTemporary(write);
}

bool writeFileAtomically(const std::string &path, const std::string &text, std::string &error, bool *unchanged) {
    PreparedWrite write;
    if (!prepareWrite(path, text, write, error) || !commitWrite(write, error))
        return false;
    if (unchanged != nullptr)
        *unchanged = write.unchanged;
    return true;
}

bool prepareWrite(const std::string &path, const std::string &text, PreparedWrite &write, std::string &error) {
    return prepareWrite(
        path, [&](const WriteSink &sink) { return sink(text); }, write, error);
}

// ---- POSIX ----

#if !defined(_WIN32)

namespace {

std::string failure(const std::string &what) { return what + ": " + std::strerror(errno); }

const char *kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The file path names once its symbolic links are followed; a link to a file
// that is not there yet names the file the write would make.
bool followLinks(const std::string &path, std::string &target, std::string &error) {
    target = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status;
        if (::lstat(target.c_str(), &status) != 0) {
            if (errno == ENOENT)
                return true;
            error = failure("cannot look at '" + target + "'");
            return false;
        }
        if (!S_ISLNK(status.st_mode))
            return true;
        std::vector<char> link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
        ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
            error = failure("cannot read the link '" + target + "'");
            return false;
        }
        std::string next(link.data(), static_cast<std::size_t>(length));
        if (next.empty() || next[0] != '/') {
            std::string folder, name;
            splitPath(target, folder, name);
            next = folder + "/" + next;
        }
        target = next;
    }
    errno = ELOOP;
    error = failure("cannot follow '" + path + "'");
    return false;
}

// The target's state, when it exists, for the checks and the new file's mode.
bool examineTarget(const std::string &target, bool &exists, struct stat &status, std::string &error) {
    exists = ::stat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) {
        error = failure("cannot look at '" + target + "'");
        return false;
    }
    if (!exists)
        return true;
    if (!S_ISREG(status.st_mode)) {
        error = "'" + target + "' is " + kindOf(status.st_mode) + ", not a regular file: nothing written";
        return false;
    }
    if (status.st_nlink > 1) {
        error = severalNamesRefusal(target, static_cast<unsigned long long>(status.st_nlink));
        return false;
    }
    return true;
}

bool writeAll(int fd, const char *data, std::size_t size, unsigned long &code) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            code = static_cast<unsigned long>(errno);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

long long readSome(int fd, char *buffer, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

}  // namespace

std::string hiddenNameBeside(const std::string &target, const std::string &suffix) {
    std::string folder, name;
    splitPath(target, folder, name);
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return folder + "/" + temporaryName(name, suffix, limit > 0 ? static_cast<std::size_t>(limit) : 255);
}

bool checkWriteTarget(const std::string &path, std::string &target, std::string &error) {
    bool exists;
    struct stat status;
    return followLinks(path, target, error) && examineTarget(target, exists, status, error);
}

bool prepareWrite(const std::string &path, const WriteProducer &produce, PreparedWrite &write, std::string &error) {
    abandonWrite(write);
    write.path = path;
    write.unchanged = false;
    bool exists;
    struct stat status;
    if (!followLinks(path, write.target, error) || !examineTarget(write.target, exists, status, error))
        return false;
    int target = exists ? ::open(write.target.c_str(), O_RDONLY | O_CLOEXEC) : -1;

    std::string folder, name;
    splitPath(write.target, folder, name);
    std::string pattern = hiddenNameBeside(write.target, ".XXXXXX");
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    int fd;
    std::string unmade;  // why there is no temporary file
    {
        SignalsHeld held;
        fd = ::mkostemp(made.data(), O_CLOEXEC);
        if (fd < 0) {
            unmade = failure("cannot create a temporary file in '" + folder + "'");
        } else {
            write.temporary = made.data();
            removeOnSignal(write.temporary);
        }
    }
    // The text goes to the temporary file and is compared with the target's
    // as it comes. A target that holds it all is left alone, whatever
    // became of the temporary file.
    NewText text;
    text.start(fd, fd >= 0, target, target >= 0, exists ? static_cast<std::uint64_t>(status.st_size) : 0);
    bool produced = (text.writing || text.same) && produce([&](std::string_view piece) { return text.take(piece); });
    text.flush();
    bool unchanged = produced && text.targetHoldsAll();
    if (target >= 0)
        ::close(target);
    if (unchanged) {
        if (fd >= 0)
            ::close(fd);
        abandonWrite(write);
        write.unchanged = true;
        return true;
    }
    if (fd < 0) {
        error = unmade;
        return false;
    }
    auto fail = [&](const std::string &what) {
        error = failure(what + " '" + write.temporary + "'");
        ::close(fd);
        abandonWrite(write);
        return false;
    };
    if (!text.writing) {
        errno = static_cast<int>(text.failure);
        return fail("cannot write");
    }
    if (!produced) {
        error = textNotMade(path);
        ::close(fd);
        abandonWrite(write);
        return false;
    }
    // The new file keeps the mode of the one it replaces, and its owner and
    // group where the process may give them (as root); a new one gets the
    // mode a plain create would give it.
    mode_t mode;
    if (exists) {
        if ((status.st_uid != ::geteuid() || status.st_gid != ::getegid()) &&
            ::fchown(fd, status.st_uid, status.st_gid) != 0 && ::geteuid() == 0)
            return fail("cannot give the owner and group of '" + write.target + "' to");
        mode = status.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        return fail("cannot set the mode of");
    if (::fsync(fd) != 0)
        return fail("cannot flush");
    struct stat written;
    if (::fstat(fd, &written) == 0) {
        write.device = static_cast<std::uint64_t>(written.st_dev);
        write.inode = static_cast<std::uint64_t>(written.st_ino);
    }
    if (::close(fd) != 0) {
        error = failure("cannot close '" + write.temporary + "'");
        abandonWrite(write);
        return false;
    }
    return true;
}

bool commitWrite(PreparedWrite &write, std::string &error, const RetiredCheck &retiredAsExpected) {
    if (write.temporary.empty())
        return true;  // unchanged: nothing to put in place
    SignalsHeld held;
#if defined(RENAME_EXCHANGE)
    if (retiredAsExpected != nullptr &&
        ::renameat2(AT_FDCWD, write.temporary.c_str(), AT_FDCWD, write.target.c_str(), RENAME_EXCHANGE) == 0) {
        // The new file has the name; the old one is under the temporary name.
        if (!retiredAsExpected(write.temporary, error)) {
            // Swapped back while the new file still has the name; when a
            // program has saved over it meanwhile, that save stays.
            struct stat now;
            if (::stat(write.target.c_str(), &now) == 0 && static_cast<std::uint64_t>(now.st_dev) == write.device &&
                static_cast<std::uint64_t>(now.st_ino) == write.inode)
                ::renameat2(AT_FDCWD, write.temporary.c_str(), AT_FDCWD, write.target.c_str(), RENAME_EXCHANGE);
            abandonWrite(write);
            return false;
        }
        ::unlink(write.temporary.c_str());  // the old file
        forgetTemporary(write);
        return true;
    }
    // Not swapped (a file system without the exchange): a plain rename.
#endif
    if (::rename(write.temporary.c_str(), write.target.c_str()) != 0) {
        error = failure("cannot rename '" + write.temporary + "' to '" + write.target + "'");
        abandonWrite(write);
        return false;
    }
    forgetTemporary(write);
    return true;
}

#else  // Windows

// ---- Windows ----

std::wstring widePath(const std::string &text) {
    // Paths come as UTF-8; text that is not UTF-8 is read in the ANSI code page.
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int length = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
        if (length <= 0 && !text.empty())
            continue;
        std::wstring out(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), length);
        return out;
    }
    return std::wstring();
}

std::string systemMessage(unsigned long code) {
    char *buffer = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char *>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : "error " + std::to_string(code);
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

namespace {

std::string failure(const std::string &what, DWORD code) { return what + ": " + systemMessage(code); }

// The target's state, when it exists, for the checks and the attributes.
bool examineTarget(const std::string &target, bool &exists, DWORD &attributes, std::string &error) {
    attributes = GetFileAttributesW(widePath(target).c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return true;
        error = failure("cannot look at '" + target + "'", code);
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = "'" + target + "' is a folder, not a regular file: nothing written";
        return false;
    }
    HANDLE file = CreateFileW(widePath(target).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information;
        bool known = GetFileInformationByHandle(file, &information) != 0;
        DWORD type = GetFileType(file);
        CloseHandle(file);
        if (type != FILE_TYPE_DISK) {
            error = "'" + target + "' is a device, not a regular file: nothing written";
            return false;
        }
        if (known && information.nNumberOfLinks > 1) {
            error = severalNamesRefusal(target, information.nNumberOfLinks);
            return false;
        }
    }
    return true;
}

bool writeAll(HANDLE file, const char *data, std::size_t size, unsigned long &code) {
    while (size > 0) {
        DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD done = 0;
        if (WriteFile(file, data, chunk, &done, nullptr) == 0) {
            code = GetLastError();
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

long long readSome(HANDLE file, char *buffer, std::size_t size) {
    DWORD got = 0;
    if (ReadFile(file, buffer, static_cast<DWORD>(size), &got, nullptr) == 0)
        return -1;
    return static_cast<long long>(got);
}

// Another program (a virus scanner, an indexer, an editor) may hold the file
// open for a moment; a replacement is tried again for about a second.
bool heldByAnother(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

// True when the file can be opened for deletion now; else the reason's code.
bool deletable(const std::wstring &path, DWORD &code) {
    HANDLE file = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        code = GetLastError();
        return false;
    }
    CloseHandle(file);
    return true;
}

}  // namespace

std::string hiddenNameBeside(const std::string &target, const std::string &suffix) {
    std::string folder, name;
    splitPath(target, folder, name);
    return folder + "\\" + temporaryName(name, suffix, 255);
}

bool checkWriteTarget(const std::string &path, std::string &target, std::string &error) {
    bool exists;
    DWORD attributes;
    target = path;
    return examineTarget(target, exists, attributes, error);
}

bool prepareWrite(const std::string &path, const WriteProducer &produce, PreparedWrite &write, std::string &error) {
    abandonWrite(write);
    write.path = path;
    write.target = path;
    write.unchanged = false;
    bool exists;
    DWORD attributes;
    if (!examineTarget(write.target, exists, attributes, error))
        return false;
    HANDLE target = exists
                        ? CreateFileW(widePath(write.target).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                        : INVALID_HANDLE_VALUE;
    LARGE_INTEGER targetSize;
    bool compare = target != INVALID_HANDLE_VALUE && GetFileSizeEx(target, &targetSize) != 0;

    std::string folder, name;
    splitPath(write.target, folder, name);
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD code = 0;
    unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".tmp%08x", seed + static_cast<unsigned>(attempt) * 2654435761u);
        std::string candidate = folder + "\\" + temporaryName(name, suffix, 255);
        SignalsHeld held;
        file = CreateFileW(widePath(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        code = GetLastError();
        if (file != INVALID_HANDLE_VALUE) {
            write.temporary = candidate;
            removeOnSignal(write.temporary);
        } else if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    std::string unmade;  // why there is no temporary file
    if (file == INVALID_HANDLE_VALUE)
        unmade = failure("cannot create a temporary file in '" + folder + "'", code);
    // The text goes to the temporary file and is compared with the target's
    // as it comes. A target that holds it all is left alone, whatever
    // became of the temporary file.
    NewText text;
    text.start(file, file != INVALID_HANDLE_VALUE, target, compare,
               compare ? static_cast<std::uint64_t>(targetSize.QuadPart) : 0);
    bool produced = (text.writing || text.same) && produce([&](std::string_view piece) { return text.take(piece); });
    text.flush();
    bool unchanged = produced && text.targetHoldsAll();
    if (target != INVALID_HANDLE_VALUE)
        CloseHandle(target);
    if (unchanged) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        abandonWrite(write);
        write.unchanged = true;
        return true;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = unmade;
        return false;
    }
    if (text.writing && !produced) {
        CloseHandle(file);
        error = textNotMade(path);
        abandonWrite(write);
        return false;
    }
    bool written = text.writing;
    code = text.failure;
    if (written && FlushFileBuffers(file) == 0) {
        written = false;
        code = GetLastError();
    }
    if (CloseHandle(file) == 0 && written) {
        written = false;
        code = GetLastError();
    }
    if (!written) {
        error = failure("cannot write '" + write.temporary + "'", code);
        abandonWrite(write);
        return false;
    }
    return true;
}

bool commitWrite(PreparedWrite &write, std::string &error, const RetiredCheck &) {
    if (write.temporary.empty())
        return true;
    std::wstring target = widePath(write.target), temporary = widePath(write.temporary);
    DWORD attributes = GetFileAttributesW(target.c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A read-only file cannot be replaced: its attribute is lifted for the
    // replacement and given to the new file, as a mode is kept elsewhere.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(target.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    DWORD code = 0;
    bool replaced = false;
    SignalsHeld held;
    for (int attempt = 0; attempt < 20 && !replaced; ++attempt) {
        if (attempt > 0)
            Sleep(50);
        // A file another program holds open without sharing its deletion
        // cannot be replaced: asked first, so that no replacement is tried
        // (some ReplaceFileW implementations leave files behind when it fails).
        if (exists && !deletable(target, code)) {
            if (heldByAnother(code))
                continue;
            break;
        }
        // ReplaceFileW keeps the old file's attributes, security and creation
        // time; MoveFileExW puts a file where there is none (or where
        // ReplaceFileW cannot, on file systems without its support).
        replaced = exists && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                          nullptr, nullptr) != 0;
        if (!replaced) {
            code = exists ? GetLastError() : 0;
            if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
                break;  // the old file was moved away and cannot come back: stop here
            replaced =
                MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            if (!replaced)
                code = GetLastError();
        }
        if (!replaced && !heldByAnother(code))
            break;
    }
    if (exists)
        SetFileAttributesW(target.c_str(), attributes);
    if (!replaced) {
        error = failure("cannot rename '" + write.temporary + "' to '" + write.target + "'", code);
        if (heldByAnother(code))
            error += " (another program may have it open)";
        abandonWrite(write);
        return false;
    }
    forgetTemporary(write);
    return true;
}

#endif
