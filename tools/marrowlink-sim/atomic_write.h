// Atomic file writes: how marrowlink-sim saves a file. A file is replaced
// whole or not at all: the new text goes to a temporary file beside the file
// it replaces, which then takes its place by a rename. Built on its own (in
// the Windows build too) so that its test runs wherever the tool may.
//
// What a write keeps and refuses:
// - a symbolic link is written through: the file it names is replaced and the
//   link stays a link;
// - an existing target that is not a regular file (a folder, a FIFO, a device)
//   is refused, and so is one with several names (hard links), which a new
//   file would separate silently;
// - the new file gets the old one's mode, and its owner and group when the
//   process may give them (as root); on Windows its attributes (read-only);
// - a target that already holds exactly the new text is left alone (the text
//   is compared with it as it comes, and the temporary file dropped);
// - the temporary name fits the folder's limit on name length;
// - a signal that ends the process (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ
//   and the others: signal_cleanup.h) while a temporary file exists removes it
//   before the process ends as the signal says; on Windows Ctrl-C, Ctrl-Break
//   and closing the console do the same.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The folder a file sits in ("." for a bare name, "/" at the top) and its own
// name; on Windows a backslash parts them too.
void splitPath(const std::string &path, std::string &folder, std::string &name);

// A write made in two steps, so that several files can be made in full before
// any of them replaces its target, and a check can come in between.
struct PreparedWrite {
    std::string path;                     // as asked
    std::string target;                   // the file replaced: path with its symbolic links followed
    std::string temporary;                // the complete new file beside target; empty when none
    bool unchanged = false;               // target already holds the text: nothing to replace
    std::uint64_t device = 0, inode = 0;  // the temporary file's identity (POSIX)

    PreparedWrite() = default;
    ~PreparedWrite();  // abandons a write that was not committed
    PreparedWrite(const PreparedWrite &) = delete;
    PreparedWrite &operator=(const PreparedWrite &) = delete;
};

// Follows path's symbolic links to the file a write would replace and checks
// it: absent, or a regular file with one name. False with the reason.
bool checkWriteTarget(const std::string &path, std::string &target, std::string &error);

// Takes the new file's bytes a piece at a time, in order; a piece is valid
// only during the call. False: stop, the bytes can go nowhere.
using WriteSink = std::function<bool(std::string_view piece)>;
// Hands the whole new text to the sink, in order; false when it stopped (the
// sink said so, or the text could not be made).
using WriteProducer = std::function<bool(const WriteSink &sink)>;

// Checks the target and writes the text produce hands over to a temporary
// file beside it as it comes, so that the whole text is never held at once;
// flushed to the disk, with the target's mode (and owner). Nothing is
// replaced yet. When the target already holds exactly that text, leaves no
// file and sets unchanged.
bool prepareWrite(const std::string &path, const WriteProducer &produce, PreparedWrite &write, std::string &error);
// The same for a text held whole.
bool prepareWrite(const std::string &path, const std::string &text, PreparedWrite &write, std::string &error);
// Tells whether the file a replacement retired (now named retired) is the one
// expected; false with the reason when not.
using RetiredCheck = std::function<bool(const std::string &retired, std::string &why)>;

// Puts the temporary file in the target's place. On failure the target is as
// it was and the temporary file is gone. With retiredAsExpected, where the
// file system can swap two names in one step (Linux's RENAME_EXCHANGE), the
// new file is swapped in and the old one checked under the temporary name it
// took: a target another program replaced or wrote to just before is then
// seen after the fact, put back, and the commit fails with the reason. Where
// it cannot, the rename is plain and the check is the caller's, before.
bool commitWrite(PreparedWrite &write, std::string &error, const RetiredCheck &retiredAsExpected = nullptr);
// Removes the temporary file of a write that will not be committed.
void abandonWrite(PreparedWrite &write);

// prepareWrite and commitWrite in one; unchanged, when given, tells whether
// the target was left alone because it already held text.
bool writeFileAtomically(const std::string &path, const std::string &text, std::string &error,
                         bool *unchanged = nullptr);

// A hidden name beside target: "." + its name + suffix, in its folder, the
// name cut to fit the folder's limit on name length.
std::string hiddenNameBeside(const std::string &target, const std::string &suffix);

#if defined(_WIN32)
// A path as the system takes it: UTF-8, or the ANSI code page's text where it
// is not UTF-8.
std::wstring widePath(const std::string &text);
// The system's text for an error code, without its closing period and line end.
std::string systemMessage(unsigned long code);
#endif
