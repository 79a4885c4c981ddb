# The cross build of the module alone with the win32 thread model of the
# MinGW-w64 compilers: the shipped Marrowlink.p starts no threads, so no thread
# library (winpthread) goes into it. The test programs keep the POSIX model,
# which GoogleTest needs for std::mutex (cmake/i686-w64-mingw32.cmake).
set(MARROWLINK_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake)
