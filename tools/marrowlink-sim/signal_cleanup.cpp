// Files a signal must not leave behind: a list the signal handler (POSIX) or
// the console handler (Windows) removes before the process ends.
#include "signal_cleanup.h"

#include <cstring>
#include <string>

#if defined(_WIN32)
#include <vector>

#include <windows.h>

#include "atomic_write.h"
#else
#include <unistd.h>
#include <climits>
#include <csignal>
#endif

#if !defined(_WIN32)

namespace {

// The handler may only call what is safe in a signal handler, so the paths
// wait in fixed buffers.
constexpr int pendingSlots = 8;
char pendingPaths[pendingSlots][PATH_MAX];
volatile std::sig_atomic_t pendingUsed[pendingSlots];
int pendingCount = 0;
struct sigaction previousActions[NSIG];
bool handled[NSIG];

// Every signal whose default action ends the process, but SIGKILL, which
// cannot be caught, and those of a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, SIGSYS) and of abort(): after those the process's memory, the
// list of names included, cannot be trusted, and the hidden name of a file
// left behind says what it is.
template <typename Visit>
void forEachEndingSignal(Visit visit) {
    static const int named[] = {
        SIGHUP,
        SIGINT,
        SIGQUIT,
        SIGTERM,
        SIGPIPE,
        SIGALRM,
        SIGUSR1,
        SIGUSR2,
        SIGXFSZ,
        SIGXCPU,
        SIGVTALRM,
        SIGPROF,
#if defined(SIGPOLL)
        SIGPOLL,
#endif
#if defined(SIGPWR)
        SIGPWR,
#endif
#if defined(SIGSTKFLT)
        SIGSTKFLT,
#endif
    };
    for (int signal : named)
        visit(signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        visit(signal);
#endif
}

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    forEachEndingSignal([&](int signal) { sigaddset(&set, signal); });
    return set;
}

extern "C" void removePendingAndEnd(int signal) {
    for (int slot = 0; slot < pendingSlots; ++slot)
        if (pendingUsed[slot] != 0)
            ::unlink(pendingPaths[slot]);
    // End the way the signal would have ended the process without us: the
    // signal is held back until the handler returns, then acts by default.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

}  // namespace

SignalsHeld::SignalsHeld() {
    sigset_t held = endingSignals();
    ::sigprocmask(SIG_BLOCK, &held, &previous);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }

void removeOnSignal(const std::string &path) {
    if (path.size() >= PATH_MAX)
        return;
    for (int slot = 0; slot < pendingSlots; ++slot) {
        if (pendingUsed[slot] != 0)
            continue;
        std::memcpy(pendingPaths[slot], path.c_str(), path.size() + 1);
        pendingUsed[slot] = 1;
        if (pendingCount++ == 0)
            forEachEndingSignal([](int signal) {
                // A signal the user ignores (nohup) stays ignored, and one
                // another part of the process handles keeps its handler.
                ::sigaction(signal, nullptr, &previousActions[signal]);
                handled[signal] = previousActions[signal].sa_handler == SIG_DFL &&
                                  (previousActions[signal].sa_flags & SA_SIGINFO) == 0;
                if (!handled[signal])
                    return;
                struct sigaction action {};
                action.sa_handler = removePendingAndEnd;
                action.sa_mask = endingSignals();  // one handler at a time
                ::sigaction(signal, &action, nullptr);
            });
        return;
    }
}

void keepOnSignal(const std::string &path) {
    for (int slot = 0; slot < pendingSlots; ++slot) {
        if (pendingUsed[slot] == 0 || path != pendingPaths[slot])
            continue;
        pendingUsed[slot] = 0;
        if (--pendingCount == 0)
            forEachEndingSignal([](int signal) {
                if (handled[signal])
                    ::sigaction(signal, &previousActions[signal], nullptr);
            });
        return;
    }
}

#else  // Windows

namespace {

// The console handler runs on a thread of its own, so the list is guarded
// by a critical section, which SignalsHeld holds too.
struct Pending {
    CRITICAL_SECTION guard;
    std::vector<std::wstring> paths;
    bool handlerSet = false;
    Pending() { InitializeCriticalSection(&guard); }
};

Pending &pending() {
    static Pending list;
    return list;
}

// Ctrl-C, Ctrl-Break and the console's close end the process by default
// (the system's handler, called when this one returns FALSE). The guard is
// kept to the end, so that the main thread makes no new file meanwhile.
BOOL WINAPI removePendingAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    Pending &list = pending();
    EnterCriticalSection(&list.guard);
    for (const std::wstring &path : list.paths)
        DeleteFileW(path.c_str());
    list.paths.clear();
    return FALSE;
}

}  // namespace

SignalsHeld::SignalsHeld() { EnterCriticalSection(&pending().guard); }

SignalsHeld::~SignalsHeld() { LeaveCriticalSection(&pending().guard); }

void removeOnSignal(const std::string &path) {
    Pending &list = pending();
    std::wstring wide = widePath(path);
    EnterCriticalSection(&list.guard);
    if (!list.handlerSet)
        list.handlerSet = SetConsoleCtrlHandler(removePendingAndEnd, TRUE) != 0;
    try {
        list.paths.push_back(wide);
    } catch (...) {
        // not listed, as a path past the list's places on POSIX
    }
    LeaveCriticalSection(&list.guard);
}

void keepOnSignal(const std::string &path) {
    Pending &list = pending();
    std::wstring wide = widePath(path);
    EnterCriticalSection(&list.guard);
    for (std::size_t k = 0; k < list.paths.size(); ++k)
        if (list.paths[k] == wide) {
            list.paths.erase(list.paths.begin() + static_cast<std::ptrdiff_t>(k));
            break;
        }
    LeaveCriticalSection(&list.guard);
}

#endif
