# SPDX-License-Identifier: MIT
# Cross-compiles for 32-bit x86 Linux: cmake --preset linux-i686 (Debian
# package g++-i686-linux-gnu; not g++-multilib, which conflicts with the cross
# compilers). The executables are static, so they run natively on an x86-64
# host that has no 32-bit libraries installed.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(pcmz_cross_triple i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
