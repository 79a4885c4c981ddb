// The lock a run holds on a scene from reading it to replacing it, so that two
// runs that rewrite one scene take turns and the second reads what the first
// wrote. The lock is the system's (flock on POSIX, LockFileEx on Windows) on a
// hidden file beside the scene, ".NAME.marrowlink-lock": not on the scene
// itself, which the replacement retires, so that a run that waited would hold
// a lock on a file no longer there. The system lets the lock go when the
// process ends however it ends, so a crash leaves no lock held; at most an
// empty lock file, which the next run takes and removes.
#pragma once

#include <string>

struct SceneLock {
    std::string path;  // the lock file; empty when none is held
#if defined(_WIN32)
    void *handle = nullptr;  // owned
#else
    int descriptor = -1;  // owned
#endif

    SceneLock() = default;
    ~SceneLock();  // lets the lock go
    SceneLock(const SceneLock &) = delete;
    SceneLock &operator=(const SceneLock &) = delete;
};

// Waits until no other run holds the lock of the scene (the file scene names,
// its symbolic links followed), then takes it. False with the reason when the
// lock file cannot be made or locked. In a folder this process cannot write
// in, where it could replace nothing, no lock is taken and none is needed.
bool lockScene(const std::string &scene, SceneLock &lock, std::string &error);
// Removes the lock file and lets the lock go.
void unlockScene(SceneLock &lock);
