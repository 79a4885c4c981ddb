// Memory kept aside for the moment the memory runs out: address space mapped
// and never touched, so that it costs no memory but counts against a limit on
// address space (ulimit -v), which is what makes allocations fail here.
//
// Two blocks. The first failed allocation gives back the first block and is
// tried again: it may come from a destructor, which must not throw (the JSON
// library's destructors allocate), so it must succeed. The next failure
// throws std::bad_alloc, and an allocation that fails while that exception
// unwinds the stack (destructors again) gives back the second block and is
// tried again. On Windows the blocks are reserved address space
// (VirtualAlloc), which a 32-bit process runs out of first.
#include "memory_reserve.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Each enough for the JSON library's destructors to take apart arrays of half
// a million entries (16 bytes an entry), and for the report of a failure.
constexpr std::size_t reserveBytes = std::size_t{8} << 20;
void *reserves[2] = {nullptr, nullptr};

bool giveBack(int which) {
    if (reserves[which] == nullptr)
        return false;
#if defined(_WIN32)
    VirtualFree(reserves[which], 0, MEM_RELEASE);
#else
    ::munmap(reserves[which], reserveBytes);
#endif
    reserves[which] = nullptr;
    return true;
}

void onFailedAllocation() {
    if (std::uncaught_exceptions() > 0 ? giveBack(1) || giveBack(0) : giveBack(0))
        return;  // tried again in the room given back
    if (std::uncaught_exceptions() == 0)
        throw std::bad_alloc();
    std::set_new_handler(nullptr);  // nothing left: the allocation fails as it would without us
}

// The last words, made before the work that may need them.
std::FILE *lastOut = nullptr;
std::string lastOutput, lastError;
int lastStatus = 0;
std::terminate_handler previousHandler = nullptr;

void writeAll(int descriptor, const std::string &text) {
    std::size_t at = 0;
    while (at < text.size()) {
#if defined(_WIN32)
        int written = ::_write(descriptor, text.data() + at, static_cast<unsigned>(text.size() - at));
#else
        ssize_t written = ::write(descriptor, text.data() + at, text.size() - at);
#endif
        if (written <= 0)
            return;
        at += static_cast<std::size_t>(written);
    }
}

[[noreturn]] void endForLackOfMemory() {
    bool outOfMemory = false;
    if (std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        } catch (...) {
        }
    }
    if (outOfMemory && lastStatus != 0 && lastOut != nullptr) {
        std::fflush(lastOut);
        writeAll(fileno(lastOut), lastOutput);
        writeAll(2, lastError);
        ::_exit(lastStatus);
    }
    if (previousHandler != nullptr)
        previousHandler();
    std::abort();
}

}  // namespace

void setLastWords(std::FILE *out, const std::string &standardOutput, const std::string &standardError, int status) {
    if (previousHandler == nullptr)
        previousHandler = std::set_terminate(endForLackOfMemory);
    lastStatus = 0;
    lastOut = out;
    lastOutput = standardOutput;
    lastError = standardError;
    lastStatus = status;
}

void armMemoryReserve() {
    for (void *&reserve : reserves) {
        if (reserve != nullptr)
            continue;
#if defined(_WIN32)
        void *block = VirtualAlloc(nullptr, reserveBytes, MEM_RESERVE, PAGE_NOACCESS);
        if (block == nullptr)
            return;
#else
        void *block = ::mmap(nullptr, reserveBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (block == MAP_FAILED)
            return;
#endif
        reserve = block;
    }
    std::set_new_handler(onFailedAllocation);
}
