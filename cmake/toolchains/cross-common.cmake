# What every cross toolchain here shares. The including file sets
# CMAKE_SYSTEM_NAME, CMAKE_SYSTEM_PROCESSOR, RINGMATCH_CROSS_PREFIX (the
# compilers' prefix and the target's root under /usr), optionally
# RINGMATCH_CROSS_SUFFIX (MinGW-w64's "-posix") and the emulator.
set(CMAKE_CXX_COMPILER ${RINGMATCH_CROSS_PREFIX}-g++${RINGMATCH_CROSS_SUFFIX})
# GoogleTest also enables C.
set(CMAKE_C_COMPILER ${RINGMATCH_CROSS_PREFIX}-gcc${RINGMATCH_CROSS_SUFFIX})
set(CMAKE_FIND_ROOT_PATH /usr/${RINGMATCH_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static programs run without the target's loader and shared libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
