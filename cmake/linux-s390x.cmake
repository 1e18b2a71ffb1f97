# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit IBM Z Linux, a big-endian machine, and runs the
# tests under qemu-user: cmake --preset linux-s390x (Debian packages
# g++-s390x-linux-gnu and qemu-user). This is the build that runs the
# programs' big-endian byte order code.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(pcmz_cross_triple s390x-linux-gnu)
set(pcmz_cross_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
