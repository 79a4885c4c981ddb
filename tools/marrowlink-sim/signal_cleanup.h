// Files a signal must not leave behind: the temporary files of writes not yet
// put in place and the lock file beside a scene. While one is listed, every
// signal that ends the process by default (but those of a fault) removes the
// listed files first, then ends the process as the signal says. On Windows a
// console's Ctrl-C, Ctrl-Break and close do the same.
#pragma once

#include <string>

#if !defined(_WIN32)
#include <signal.h>
#endif

// Lists path for removal, or takes it off the list. A path too long for the
// handler's fixed buffers, or one past the list's few places, is not listed.
void removeOnSignal(const std::string &path);
void keepOnSignal(const std::string &path);

// Holds those signals (console events) back while alive, so that a file is
// never made, renamed or removed while unlisted.
struct SignalsHeld {
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;
#if !defined(_WIN32)
    sigset_t previous;
#endif
};
