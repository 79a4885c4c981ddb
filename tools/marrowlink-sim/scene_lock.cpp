// The lock on a scene: the system's lock on a hidden file beside it.
//
// The lock file is removed when the lock is let go, so that a folder of
// scenes keeps no trace of the runs on it. Removing it safely takes care: a
// run waiting for the lock holds the file open, and gets the lock once the
// file is gone from the folder, while a run that comes later makes a new file
// and locks that one. So the file is removed only while its lock is held, and
// a run that gets a lock checks that the file it locked is still the one the
// name gives; if not, it locks the one there now. A process that dies holding
// the lock (SIGKILL, a crash) leaves the file behind but not the lock; the
// next run locks the file left and removes it as usual.
#include "scene_lock.h"

#include "atomic_write.h"
#include "signal_cleanup.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

const char *const lockSuffix = ".marrowlink-lock";

// Each new try means that another run took the lock and let it go meanwhile;
// a bound keeps a folder that defeats the scheme from holding a run forever.
constexpr int attempts = 1000;

std::string inTheWay(const std::string &path) {
    return "'" + path + "' is in the way of the scene's lock: it is not an empty file (remove it when no run is " +
           "working on the scene)";
}

// Waits for the system's lock on the lock file at path, making the file when
// there is none, and takes it; each system's below.
bool lockFile(const std::string &path, SceneLock &lock, std::string &error);

}  // namespace

SceneLock::~SceneLock() { unlockScene(*this); }

bool lockScene(const std::string &scene, SceneLock &lock, std::string &error) {
    unlockScene(lock);
    std::string target;
    if (!checkWriteTarget(scene, target, error))
        return false;
    return lockFile(hiddenNameBeside(target, lockSuffix), lock, error);
}

#if !defined(_WIN32)

namespace {

std::string failure(const std::string &what) { return what + ": " + std::strerror(errno); }

// A run can make no file in a folder it cannot write, so it can replace no
// scene there either; the folder of path, errno kept.
bool folderWritable(const std::string &path) {
    int kept = errno;
    std::string folder, name;
    splitPath(path, folder, name);
    bool writable = ::access(folder.c_str(), W_OK) == 0;
    errno = kept;
    return writable;
}

bool lockFile(const std::string &path, SceneLock &lock, std::string &error) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Read-only is enough for flock; O_NONBLOCK keeps a FIFO put there
        // from holding the open.
        int descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (descriptor < 0 && errno == EINTR)
            continue;
        if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && !folderWritable(path))
            return true;  // no lock needed: this run can replace nothing in that folder
        if (descriptor < 0) {
            error = failure("cannot make the lock file '" + path + "'");
            return false;
        }
        int locked;
        while ((locked = ::flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat held, named;
        if (locked != 0 || ::fstat(descriptor, &held) != 0) {
            error = failure("cannot lock '" + path + "'");
            ::close(descriptor);
            return false;
        }
        if (::lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
            ::close(descriptor);  // removed by the run before as it let go: lock the file there now
            continue;
        }
        if (!S_ISREG(held.st_mode) || held.st_size != 0) {
            ::close(descriptor);
            error = inTheWay(path);
            return false;
        }
        // A signal in the instant before this leaves the (empty) file, not
        // the lock: the next run removes it.
        SignalsHeld signalsHeld;
        removeOnSignal(path);
        lock.path = path;
        lock.descriptor = descriptor;
        return true;
    }
    error = "cannot lock '" + path + "': other runs kept removing it";
    return false;
}

}  // namespace

void unlockScene(SceneLock &lock) {
    if (lock.descriptor < 0)
        return;
    {
        SignalsHeld held;
        ::unlink(lock.path.c_str());  // still locked: see the top of the file
        keepOnSignal(lock.path);
    }
    ::close(lock.descriptor);
    lock.descriptor = -1;
    lock.path.clear();
}

#else  // Windows

namespace {

// True when name gives the file handle holds, and that file is empty; a
// name that cannot be opened (gone, or its deletion pending) gives none.
bool namesThisFile(const std::wstring &name, HANDLE handle, bool &empty) {
    BY_HANDLE_FILE_INFORMATION held, named;
    if (GetFileInformationByHandle(handle, &held) == 0)
        return false;
    HANDLE other =
        CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    bool same = GetFileInformationByHandle(other, &named) != 0 &&
                named.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
                named.nFileIndexHigh == held.nFileIndexHigh && named.nFileIndexLow == held.nFileIndexLow;
    CloseHandle(other);
    empty = held.nFileSizeHigh == 0 && held.nFileSizeLow == 0;
    return same;
}

bool lockFile(const std::string &path, SceneLock &lock, std::string &error) {
    std::wstring name = widePath(path);
    DWORD code = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Shared every way, so that waiting runs can open it and the run that
        // holds it can remove it under them.
        HANDLE file =
            CreateFileW(name.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            code = GetLastError();
            // The lock file of the run before is going away (its deletion is
            // pending until every run waiting on it has closed it).
            if (code == ERROR_ACCESS_DENIED || code == ERROR_DELETE_PENDING || code == ERROR_SHARING_VIOLATION) {
                Sleep(10);
                continue;
            }
            error = "cannot make the lock file '" + path + "': " + systemMessage(code);
            return false;
        }
        OVERLAPPED range{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range) == 0) {
            code = GetLastError();
            CloseHandle(file);
            error = "cannot lock '" + path + "': " + systemMessage(code);
            return false;
        }
        bool empty = false;
        if (!namesThisFile(name, file, empty)) {
            UnlockFileEx(file, 0, 1, 0, &range);
            CloseHandle(file);  // removed by the run before as it let go: lock the file there now
            continue;
        }
        if (!empty) {
            UnlockFileEx(file, 0, 1, 0, &range);
            CloseHandle(file);
            error = inTheWay(path);
            return false;
        }
        SignalsHeld signalsHeld;
        removeOnSignal(path);
        lock.path = path;
        lock.handle = file;
        return true;
    }
    error = "cannot lock '" + path + "'" + (code != 0 ? ": " + systemMessage(code) : ": other runs kept removing it");
    return false;
}

}  // namespace

void unlockScene(SceneLock &lock) {
    if (lock.handle == nullptr)
        return;
    HANDLE file = static_cast<HANDLE>(lock.handle);
    {
        // Deleted when the last run waiting on it closes it; still locked
        // meanwhile: see the top of the file.
        SignalsHeld held;
        FILE_DISPOSITION_INFO remove = {TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
        keepOnSignal(lock.path);
    }
    OVERLAPPED range{};
    UnlockFileEx(file, 0, 1, 0, &range);
    CloseHandle(file);
    lock.handle = nullptr;
    lock.path.clear();
}

#endif
