// The report on a Windows console: the tool writes UTF-8, which a console
// shows as Unicode only when given UTF-16 (WriteConsoleW). A standard stream
// that is a console is written to a buffer file during the run and shown in
// full at its end; a pipe or a file gets the UTF-8 bytes as they are. When
// both streams are the one console, they share the buffer, so the messages
// keep their order. Elsewhere nothing changes.
#pragma once

#include <cstdio>

struct ConsoleText {
    std::FILE *out = nullptr;  // what the run writes its standard output to
    std::FILE *err = nullptr;  // ... and its standard error
    std::FILE *buffer = nullptr;
    bool outToConsole = false, errToConsole = false;
};

// Sets out and err: stdout and stderr, or the buffer in place of a console.
void beginConsoleText(ConsoleText &text);
// Shows the buffer on the console and closes it.
void endConsoleText(ConsoleText &text);
