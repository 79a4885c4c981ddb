// FileStatus from stat (POSIX) or from the file's handle (Windows).
#include "file_status.h"

#include <cerrno>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "formats/file_names.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

namespace {

// Fills status from an open handle, which stays the caller's to close. A character device such as
// a console, or a pipe, returns at once with only exists and its kind set, since it has no file
// record with identity or size.
bool statusOfHandle(HANDLE handle, FileStatus &status) {
    status = FileStatus{};
    DWORD type = GetFileType(handle);
    // FILE_TYPE_UNKNOWN is also a valid answer; only a set last error makes it a failure.
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return false;
    status.exists = true;
    if (type == FILE_TYPE_CHAR) {
        status.device = true;
        return true;
    }
    if (type == FILE_TYPE_PIPE) {
        status.pipe = true;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION information;
    // Without the record the call still succeeds: the thing exists but is neither regular nor a
    // folder and has no identity.
    if (GetFileInformationByHandle(handle, &information) == 0)
        return true;
    status.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.regular = !status.folder;
    // A folder is never reported read-only, whatever its attribute says.
    status.readOnly = !status.folder && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    status.volume = information.dwVolumeSerialNumber;
    status.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    status.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    status.links = information.nNumberOfLinks;
    // FILETIME counts 100 ns steps since 1601-01-01.
    std::uint64_t ticks = (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                          information.ftLastWriteTime.dwLowDateTime;
    constexpr std::uint64_t ticksTo1970 = 116444736000000000ull;
    // Example: ticks equal to ticksTo1970 + 15000000 give since1970 15000000, so 1 second and
    // 5000000 × 100 = 500000000 nanoseconds.
    std::int64_t since1970 = static_cast<std::int64_t>(ticks - ticksTo1970);
    status.modifiedSeconds = since1970 / 10000000;
    status.modifiedNanoseconds = (since1970 % 10000000) * 100;
    return true;
}

}  // namespace

bool statusOfPath(const std::string &path, FileStatus &status) {
    status = FileStatus{};
    // Asks only for attribute access and shares every mode, so a file another program holds open
    // can still be looked at; OPEN_EXISTING creates nothing, and FILE_FLAG_BACKUP_SEMANTICS lets a
    // folder be opened too.
    HANDLE handle = CreateFileW(pathOfUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool known = statusOfHandle(handle, status);
    CloseHandle(handle);
    return known;
}

bool statusOfDescriptor(int descriptor, FileStatus &status) {
    status = FileStatus{};
    // The handle belongs to the descriptor and is not closed here; a descriptor that is not open
    // gives INVALID_HANDLE_VALUE.
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && statusOfHandle(handle, status);
}

int openForReading(const std::string &path) { return _wopen(pathOfUtf8(path).c_str(), _O_RDONLY | _O_BINARY); }

long readSome(int descriptor, char *buffer, std::size_t size) {
    // _read takes an unsigned count and returns an int, so one call asks for at most 0x40000000
    // bytes; the caller reads again for the rest.
    return _read(descriptor, buffer, static_cast<unsigned>(size > 0x40000000u ? 0x40000000u : size));
}

void closeDescriptor(int descriptor) { _close(descriptor); }

#else

namespace {

void fill(const struct stat &from, FileStatus &status) {
    status.exists = true;
    status.folder = S_ISDIR(from.st_mode);
    status.regular = S_ISREG(from.st_mode);
    status.device = S_ISCHR(from.st_mode) || S_ISBLK(from.st_mode);
    status.pipe = S_ISFIFO(from.st_mode);
    status.socket = S_ISSOCK(from.st_mode);
    // 07777 keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
    // file type.
    status.mode = static_cast<unsigned>(from.st_mode & 07777);
    status.readOnly = (from.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    status.volume = static_cast<std::uint64_t>(from.st_dev);
    status.index = static_cast<std::uint64_t>(from.st_ino);
    status.size = static_cast<std::uint64_t>(from.st_size);
    status.links = static_cast<std::uint64_t>(from.st_nlink);
    status.modifiedSeconds = static_cast<std::int64_t>(from.st_mtim.tv_sec);
    status.modifiedNanoseconds = static_cast<std::int64_t>(from.st_mtim.tv_nsec);
    status.changedSeconds = static_cast<std::int64_t>(from.st_ctim.tv_sec);
    status.changedNanoseconds = static_cast<std::int64_t>(from.st_ctim.tv_nsec);
}

}  // namespace

bool statusOfPath(const std::string &path, FileStatus &status) {
    status = FileStatus{};
    struct stat from;
    if (::stat(path.c_str(), &from) != 0)
        return false;
    fill(from, status);
    // access asks with the real user's rights; only EACCES marks the file read-only, and any other
    // failure leaves the answer the bits gave.
    if (!status.readOnly && ::access(path.c_str(), W_OK) != 0 && errno == EACCES)
        status.readOnly = true;
    return true;
}

bool statusOfDescriptor(int descriptor, FileStatus &status) {
    status = FileStatus{};
    struct stat from;
    // Unlike statusOfPath, no access check follows, so readOnly rests on the bits alone.
    if (::fstat(descriptor, &from) != 0)
        return false;
    fill(from, status);
    return true;
}

// O_CLOEXEC keeps the descriptor from passing into a program this process starts by exec.
int openForReading(const std::string &path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

long readSome(int descriptor, char *buffer, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(descriptor, buffer, size);
        // A read cut short by a signal is retried; 0 at the end of the file, or -1 with errno set,
        // goes back to the caller.
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<long>(got);
    }
}

void closeDescriptor(int descriptor) { ::close(descriptor); }

#endif
