// What a file is, asked the same way on every system: whether it is there, a
// folder, a device or a pipe, the file's identity (two spellings of one file
// compare equal), its size, time and whether it may be written. Names are
// UTF-8; on Windows they go to the wide API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FileStatus {
    bool exists = false;
    bool folder = false, regular = false, device = false, pipe = false, socket = false;
    bool readOnly = false;                // POSIX: no write permission bit or access refused; Windows: the attribute
    unsigned mode = 0;                    // POSIX permission bits; 0 on Windows
    std::uint64_t volume = 0, index = 0;  // the file's identity: device and inode, or volume and file index
    std::uint64_t size = 0;
    std::uint64_t links = 1;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;  // since 1970-01-01 UTC
    // The status change time (POSIX ctime: a write, a rename, a new link);
    // Windows keeps none in the record read here, and it stays 0 there.
    std::int64_t changedSeconds = 0, changedNanoseconds = 0;
};

// The file path names, symbolic links followed; false (exists unset) when it
// is not there or cannot be looked at.
bool statusOfPath(const std::string &path, FileStatus &status);
// The file behind an open descriptor (0 and 1 for the standard streams).
bool statusOfDescriptor(int descriptor, FileStatus &status);

// Plain reading through descriptors: a UTF-8 name, bytes as they are.
int openForReading(const std::string &path);  // -1 with errno set
long readSome(int descriptor, char *buffer, std::size_t size);
void closeDescriptor(int descriptor);
