// marrowlink-sim: the command-line entry point. On Windows the arguments come
// as UTF-16 (wmain) and are handed on as UTF-8, and the standard streams
// carry bytes untranslated, so "-" keeps a scene's CRLF line ends.
#include "console_text.h"
#include "sim_tool.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string utf8Of(const wchar_t *text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return std::string();
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.pop_back();  // the terminating NUL
    return out;
}

}  // namespace

int wmain(int argc, wchar_t **wideArguments) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> arguments;
    for (int k = 0; k < argc; ++k)
        arguments.push_back(utf8Of(wideArguments[k]));
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ConsoleText text;
    beginConsoleText(text);
    int status = runSimTool(argc, argv.data(), text.out, text.err);
    endConsoleText(text);
    return status;
}

#else

int main(int argc, char **argv) {
    ConsoleText text;
    beginConsoleText(text);
    return runSimTool(argc, argv, text.out, text.err);
}

#endif
