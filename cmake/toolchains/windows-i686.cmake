# 32-bit Windows with MinGW-w64 (posix threads, as for 64-bit). The programs
# run under 32-bit Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(RINGMATCH_CROSS_PREFIX i686-w64-mingw32)
set(RINGMATCH_CROSS_SUFFIX -posix)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
