// Atomic file writes: a file replaced whole or not at all, links written
// through, what cannot be replaced safely refused, and no temporary file left
// behind, on POSIX systems and on Windows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include <cstdlib>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "atomic_write.h"
#include "scene_files.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

void writePlain(const std::string &path, const std::string &text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

fs::perms permissionsOf(const std::string &path) { return fs::status(path).permissions() & fs::perms::all; }

TEST(WriteFileAtomically, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    std::string target = folder / "scene.lws";
    std::string error;
    bool unchanged = true;
    ASSERT_TRUE(writeFileAtomically(target, "old", error, &unchanged)) << error;
    EXPECT_FALSE(unchanged);
    ASSERT_TRUE(writeFileAtomically(target, "new\r\n", error, &unchanged)) << error;
    EXPECT_FALSE(unchanged);
    EXPECT_EQ(readFile(target), "new\r\n");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"scene.lws"}));

    // A folder that is not there: said so, in the same words everywhere.
    std::string missing = folder / "no";
    EXPECT_FALSE(writeFileAtomically((fs::path(missing) / "such" / "x.lws").string(), "x", error));
    EXPECT_NE(error.find("cannot create a temporary file in '" + (fs::path(missing) / "such").string() + "': "),
              std::string::npos)
        << error;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"scene.lws"}));
}

// The new file keeps what the old one's permissions say: the mode on POSIX
// systems; on Windows, which keeps no group or other bits, the read-only
// attribute (seen as no write bit).
TEST(WriteFileAtomically, TheNewFileKeepsTheOldOnesPermissions) {
    using fs::perms;
    const perms cases[] = {
#if defined(_WIN32)
        perms::owner_read | perms::group_read | perms::others_read,
        perms::owner_read | perms::owner_write | perms::group_read | perms::group_write | perms::others_read |
            perms::others_write,
#else
        perms::owner_read | perms::owner_write | perms::group_read,
        perms::owner_read | perms::group_read | perms::others_read,
        perms::owner_all | perms::group_read | perms::group_exec,
#endif
    };
    for (perms mode : cases) {
        SCOPED_TRACE(static_cast<int>(mode));
        TempFolder folder;
        std::string target = folder / "scene.lws";
        writePlain(target, "old");
        fs::permissions(target, mode);
        ASSERT_EQ(permissionsOf(target), mode);
        std::string error;
        ASSERT_TRUE(writeFileAtomically(target, "new", error)) << error;
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(permissionsOf(target), mode);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"scene.lws"}));
        fs::permissions(target, perms::owner_read | perms::owner_write);
    }
}

TEST(WriteFileAtomically, AFileThatAlreadyHoldsTheTextIsLeftAlone) {
    TempFolder folder;
    std::string target = folder / "scene.lws";
    writePlain(target, "same\n");
    auto before = fs::last_write_time(target);
#if !defined(_WIN32)
    struct stat was;
    ASSERT_EQ(::stat(target.c_str(), &was), 0);
#endif
    std::string error;
    bool unchanged = false;
    ASSERT_TRUE(writeFileAtomically(target, "same\n", error, &unchanged)) << error;
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(fs::last_write_time(target), before);
#if !defined(_WIN32)
    struct stat now;
    ASSERT_EQ(::stat(target.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
#endif
    // A text of the same length that differs is written.
    ASSERT_TRUE(writeFileAtomically(target, "sane\n", error, &unchanged)) << error;
    EXPECT_FALSE(unchanged);
    EXPECT_EQ(readFile(target), "sane\n");
}

// The text handed over in pieces of any size (one byte, across the write's
// blocks, whole) lands whole; a target is left alone only when it holds every
// byte and nothing more, however close it comes. A producer that stops
// leaves the target and no temporary file.
TEST(WriteFileAtomically, ATextHandedOverInPiecesIsWrittenWholeOrFoundAlreadyThere) {
    std::string text(200000, ' ');
    for (std::size_t k = 0; k < text.size(); ++k)
        text[k] = static_cast<char>('a' + (k * 7 + k / 251) % 26);
    struct Target {
        const char *name;
        bool exists;
        std::string old;
        bool unchanged;
    };
    std::string lastByteOther = text;
    lastByteOther.back() = '!';
    const Target targets[] = {
        {"none", false, "", false},
        {"the text", true, text, true},
        {"the text but its last byte", true, text.substr(0, text.size() - 1), false},
        {"the text and one byte more", true, text + "x", false},
        {"another last byte", true, lastByteOther, false},
        {"empty", true, "", false},
    };
    const std::vector<std::size_t> splits[] = {{1}, {7, 65536, 3}, {65537}, {text.size()}};
    for (const Target &row : targets)
        for (const std::vector<std::size_t> &split : splits) {
            SCOPED_TRACE(std::string(row.name) + ", pieces from " + std::to_string(split[0]) + " bytes");
            TempFolder folder;
            std::string target = folder / "scene.lws";
            if (row.exists)
                writePlain(target, row.old);
#if !defined(_WIN32)
            struct stat was {};
            ::stat(target.c_str(), &was);
#endif
            PreparedWrite write;
            std::string error;
            ASSERT_TRUE(prepareWrite(
                target,
                [&](const WriteSink &sink) {
                    for (std::size_t at = 0, k = 0; at < text.size(); k = (k + 1) % split.size()) {
                        std::size_t length = std::min(split[k], text.size() - at);
                        if (!sink(std::string_view(text).substr(at, length)))
                            return false;
                        at += length;
                    }
                    return true;
                },
                write, error))
                << error;
            EXPECT_EQ(write.unchanged, row.unchanged);
            EXPECT_EQ(write.temporary.empty(), row.unchanged);
            ASSERT_TRUE(commitWrite(write, error)) << error;
            EXPECT_EQ(readFile(target), text);
            EXPECT_EQ(folder.entries(), (std::vector<std::string>{"scene.lws"}));
#if !defined(_WIN32)
            struct stat now {};
            ::stat(target.c_str(), &now);
            EXPECT_EQ(now.st_ino == was.st_ino, row.unchanged);
#endif
        }

    TempFolder folder;
    std::string target = folder / "scene.lws";
    writePlain(target, "old");
    PreparedWrite write;
    std::string error;
    EXPECT_FALSE(prepareWrite(
        target, [](const WriteSink &sink) { return sink("new, and then") && false; }, write, error));
    EXPECT_NE(error.find("the new text of '" + target + "' could not be made"), std::string::npos) << error;
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"scene.lws"}));
}

// A name at the folder's limit still gets a temporary name that fits.
TEST(WriteFileAtomically, ANameAsLongAsTheFolderAllowsCanBeWritten) {
    TempFolder folder;
    for (std::size_t length : {200u, 247u, 251u, 255u}) {
        SCOPED_TRACE(length);
        std::string name = std::string(length - 4, 'n') + ".lws";
        std::string error;
        ASSERT_TRUE(writeFileAtomically(folder / name, "first", error)) << error;
        ASSERT_TRUE(writeFileAtomically(folder / name, "second", error)) << error;
        EXPECT_EQ(readFile(folder / name), "second");
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{name}));
        fs::remove(folder / name);
    }
}

// A file with a second name would be split from it by a new file: refused,
// both names keep the old text.
TEST(WriteFileAtomically, AFileWithSeveralNamesIsRefusedAndKeepsItsText) {
    TempFolder folder;
    std::string target = folder / "scene.lws", other = folder / "also.lws";
    writePlain(target, "old");
    std::error_code code;
    fs::create_hard_link(target, other, code);
    if (code)
        GTEST_SKIP() << "this file system makes no hard links: " << code.message();
    std::string error;
    EXPECT_FALSE(writeFileAtomically(target, "new", error));
    EXPECT_NE(error.find("has 2 names (hard links)"), std::string::npos) << error;
    EXPECT_NE(error.find("nothing written"), std::string::npos) << error;
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(readFile(other), "old");
#if !defined(_WIN32)
    EXPECT_EQ(fs::hard_link_count(target), 2u);  // the C runtime of Windows counts one name whatever the file has
#endif
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"also.lws", "scene.lws"}));
}

TEST(WriteFileAtomically, ATargetThatIsNoRegularFileIsRefusedUntouched) {
    TempFolder folder;
    fs::create_directory(folder / "sub.lws");
    struct Case {
        std::string path, kind;
    };
    std::vector<Case> cases = {{folder / "sub.lws", "is a folder"}};
#if !defined(_WIN32)
    ASSERT_EQ(::mkfifo((folder / "pipe.lws").c_str(), 0600), 0);
    cases.push_back({folder / "pipe.lws", "is a FIFO (named pipe)"});
    cases.push_back({"/dev/null", "is a device"});
#endif
    for (const Case &row : cases) {
        SCOPED_TRACE(row.path);
        std::vector<std::string> before = folder.entries();
        std::string target, error;
        EXPECT_FALSE(checkWriteTarget(row.path, target, error));
        EXPECT_FALSE(writeFileAtomically(row.path, "new", error));
        EXPECT_NE(error.find("'" + row.path + "' " + row.kind + ", not a regular file: nothing written"),
                  std::string::npos)
            << error;
        EXPECT_EQ(folder.entries(), before);
    }
#if !defined(_WIN32)
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.lws"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
#endif
    EXPECT_TRUE(fs::is_directory(folder / "sub.lws"));
}

#if defined(_WIN32)
// Ctrl-C (or a closed console) between the temporary file and the
// replacement: the console's control handler removes the temporary file
// before the process ends, as a signal does elsewhere. The test program runs
// itself, in a console of its own, as the program interrupted.
TEST(WriteFileAtomically, ACtrlCDuringAWriteRemovesTheTemporaryFile) {
    const char *const marker = "ATOMIC_WRITE_INTERRUPTED_TARGET";
    if (const char *interrupted = std::getenv(marker)) {
        PreparedWrite write;
        std::string error;
        if (!prepareWrite(interrupted, std::string(1 << 20, 'x'), write, error) || write.temporary.empty())
            ExitProcess(3);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(INFINITE);  // not passed: Ctrl-C ends the process
    }
    TempFolder folder;
    std::string target = folder / "scene.lws";
    writePlain(target, "old");
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_filter=WriteFileAtomically.ACtrlCDuringAWriteRemovesTheTemporaryFile";
    SetEnvironmentVariableA(marker, target.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                                  nullptr, &startup, &child);
    SetEnvironmentVariableA(marker, nullptr);
    ASSERT_TRUE(started);
    bool ended = WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(child.hProcess, 9);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    ASSERT_TRUE(ended) << "the child did not end on Ctrl-C";
    // Windows ends the process with STATUS_CONTROL_C_EXIT, Wine with 0; 3 is a
    // write that was never prepared.
    EXPECT_NE(status, 3u) << "the child could not prepare the write";
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"scene.lws"}));
    EXPECT_EQ(readFile(target), "old");
}

// Windows will not replace a file another program holds open without
// sharing its deletion: the write says so after a moment, and leaves the
// file as it was and no temporary file.
TEST(WriteFileAtomically, AFileHeldOpenByAnotherProgramIsLeftWholeAndSaidSo) {
    TempFolder folder;
    std::string target = folder / "scene.lws";
    writePlain(target, "old");
    std::ifstream held(target, std::ios::binary);
    ASSERT_TRUE(held.is_open());
    std::string error;
    bool written = writeFileAtomically(target, "new", error);
    held.close();
    if (written) {
        EXPECT_EQ(readFile(target), "new");  // a system that shares deletion by default
    } else {
        EXPECT_NE(error.find("cannot rename '"), std::string::npos) << error;
        EXPECT_EQ(readFile(target), "old");
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"scene.lws"}));
}
#else
TEST(WriteFileAtomically, ASymbolicLinkIsWrittenThroughAndStaysALink) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    writePlain(folder / "real/scene.lws", "old");
    fs::create_symlink("real/scene.lws", folder / "link.lws");      // relative
    fs::create_symlink(folder / "link.lws", folder / "chain.lws");  // absolute, to a link
    fs::create_symlink("real/later.lws", folder / "dangling.lws");  // to a file not made yet
    struct Case {
        const char *link, *file;
    };
    for (const Case &row : {Case{"link.lws", "real/scene.lws"}, Case{"chain.lws", "real/scene.lws"},
                            Case{"dangling.lws", "real/later.lws"}}) {
        SCOPED_TRACE(row.link);
        std::string error;
        std::string text = std::string("through ") + row.link;
        ASSERT_TRUE(writeFileAtomically(folder / row.link, text, error)) << error;
        EXPECT_TRUE(fs::is_symlink(folder / row.link));
        EXPECT_EQ(readFile(folder / row.file), text);
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"chain.lws", "dangling.lws", "link.lws", "real"}));
    EXPECT_EQ(fs::read_symlink(folder / "link.lws"), "real/scene.lws");
    std::vector<std::string> real;
    for (const auto &entry : fs::directory_iterator(folder.path / "real"))
        real.push_back(entry.path().filename().string());
    std::sort(real.begin(), real.end());
    EXPECT_EQ(real, (std::vector<std::string>{"later.lws", "scene.lws"}));
}

// Run as root (as batch jobs often are), the new file keeps the old one's
// owner and group instead of becoming root's.
TEST(WriteFileAtomically, AsRootTheNewFileKeepsTheOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another owner";
    TempFolder folder;
    std::string target = folder / "scene.lws";
    writePlain(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    ::chmod(target.c_str(), 04750);  // a set-user-ID bit, which a change of owner clears, is kept too
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, "new", error)) << error;
    struct stat now;
    ASSERT_EQ(::stat(target.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, 1234u);
    EXPECT_EQ(now.st_gid, 5678u);
    EXPECT_EQ(now.st_mode & 07777, 04750u);
    EXPECT_EQ(readFile(target), "new");
}

// Interrupted between the temporary file and the rename: the process ends by
// the signal, the temporary file is gone and the target keeps its text.
TEST(WriteFileAtomically, ASignalDuringAWriteRemovesTheTemporaryFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempFolder folder;
        std::string target = folder / "scene.lws";
        writePlain(target, "old");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PreparedWrite write;
            std::string error;
            if (!prepareWrite(target, std::string(1 << 20, 'x'), write, error) || write.temporary.empty())
                ::_exit(3);
            ::raise(signal);
            ::_exit(4);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"scene.lws"}));
        EXPECT_EQ(readFile(target), "old");
    }
}

// A write that fails part-way (a full disk; here the file-size limit) says
// so, removes its temporary file and leaves the target; a target that
// already holds the text is still found so, as no byte of it needs writing.
TEST(WriteFileAtomically, AWriteThatFailsPartWayLeavesTheTargetAndNoTemporaryFile) {
    const std::string text(1 << 20, 'x');
    for (bool holds : {false, true}) {
        SCOPED_TRACE(holds ? "the target holds the text" : "the target holds another");
        TempFolder folder;
        std::string target = folder / "scene.lws";
        writePlain(target, holds ? text : "old");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            struct rlimit limit = {1 << 16, 1 << 16};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(3);
            PreparedWrite write;
            std::string error;
            bool prepared = prepareWrite(
                target,
                [&](const WriteSink &sink) {
                    for (std::size_t at = 0; at < text.size(); at += 4096)
                        if (!sink(std::string_view(text).substr(at, 4096)))
                            return false;
                    return true;
                },
                write, error);
            if (holds)
                ::_exit(prepared && write.unchanged ? 0 : 4);
            bool said = error.find("cannot write '" + folder / ".scene.lws.") != std::string::npos &&
                        error.find(std::strerror(EFBIG)) != std::string::npos;
            ::_exit(!prepared && said && write.temporary.empty() ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"scene.lws"}));
        EXPECT_EQ(readFile(target), holds ? text : "old");
    }
}
#endif

// Several files made in full before any is put in place; one abandoned
// leaves its target and no temporary file.
TEST(WriteFileAtomically, PreparedWritesReplaceNothingUntilCommitted) {
    TempFolder folder;
    writePlain(folder / "a.lws", "old a");
    PreparedWrite a, b;
    std::string error;
    ASSERT_TRUE(prepareWrite(folder / "a.lws", "new a", a, error)) << error;
    ASSERT_TRUE(prepareWrite(folder / "b.png", "new b", b, error)) << error;
    EXPECT_EQ(readFile(folder / "a.lws"), "old a");
    EXPECT_FALSE(fs::exists(folder / "b.png"));
    EXPECT_EQ(folder.entries().size(), 3u);  // a.lws and two temporary files
    abandonWrite(a);
    ASSERT_TRUE(commitWrite(b, error)) << error;
    EXPECT_EQ(readFile(folder / "a.lws"), "old a");
    EXPECT_EQ(readFile(folder / "b.png"), "new b");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.lws", "b.png"}));
}

}  // namespace
