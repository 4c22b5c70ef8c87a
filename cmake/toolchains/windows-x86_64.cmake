# 64-bit Windows with MinGW-w64. The posix thread variant: the win32 one
# has no std::mutex, which GoogleTest needs. The programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(RINGMATCH_CROSS_PREFIX x86_64-w64-mingw32)
set(RINGMATCH_CROSS_SUFFIX -posix)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
