# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit ARM Linux and runs the tests under qemu-user:
# cmake --preset linux-aarch64 (Debian packages g++-aarch64-linux-gnu and
# qemu-user). Built without x86 code paths, this is the build that tests the
# codec's portable block loops.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(pcmz_cross_triple aarch64-linux-gnu)
set(pcmz_cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
