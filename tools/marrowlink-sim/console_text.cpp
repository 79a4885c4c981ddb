// ConsoleText: a buffer file of the system's temporary folder, converted from
// UTF-8 to UTF-16 once the run is done.
#include "console_text.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool isConsole(std::FILE *stream) {
    DWORD mode = 0;
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// A file that Windows deletes when it is closed, or when the process ends.
std::FILE *bufferFile() {
    wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"mls", 0, name) == 0)
        return nullptr;
    std::FILE *file = _wfopen(name, L"w+bD");
    if (file == nullptr)
        DeleteFileW(name);
    return file;
}

void show(HANDLE console, const std::string &text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    // A console takes a bounded piece a call.
    for (std::size_t at = 0; at < wide.size();) {
        DWORD piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192)), written = 0;
        if (WriteConsoleW(console, wide.data() + at, piece, &written, nullptr) == 0 || written == 0)
            return;
        at += written;
    }
}

}  // namespace

void beginConsoleText(ConsoleText &text) {
    text.out = stdout;
    text.err = stderr;
    text.outToConsole = isConsole(stdout);
    text.errToConsole = isConsole(stderr);
    if (!text.outToConsole && !text.errToConsole)
        return;
    text.buffer = bufferFile();
    if (text.buffer == nullptr)
        return;  // the bytes go to the console as they are
    if (text.outToConsole)
        text.out = text.buffer;
    if (text.errToConsole)
        text.err = text.buffer;
}

void endConsoleText(ConsoleText &text) {
    if (text.buffer == nullptr)
        return;
    std::fflush(text.buffer);
    std::rewind(text.buffer);
    std::string all;
    std::vector<char> chunk(65536);
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), text.buffer)) > 0;)
        all.append(chunk.data(), got);
    std::fclose(text.buffer);
    text.buffer = nullptr;
    show(GetStdHandle(text.outToConsole ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), all);
}

#else

void beginConsoleText(ConsoleText &text) {
    text.out = stdout;
    text.err = stderr;
}

void endConsoleText(ConsoleText &) {}

#endif
