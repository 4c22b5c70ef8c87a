# 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu), which,
# unlike g++-multilib, installs beside the other cross compilers. The programs
# run natively on an x86-64 kernel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RINGMATCH_CROSS_PREFIX i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
