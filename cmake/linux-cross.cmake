# SPDX-License-Identifier: MIT
# What the three Linux cross toolchains share: Debian's cross compiler for
# pcmz_cross_triple, its sysroot, and, where pcmz_cross_qemu is set, qemu-user
# to run the programs and tests on this machine. No binfmt registration is
# needed: every test starts its program through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${pcmz_cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${pcmz_cross_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${pcmz_cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(pcmz_cross_qemu)
    find_program(PCMZ_QEMU ${pcmz_cross_qemu} NO_CMAKE_FIND_ROOT_PATH)
    if(PCMZ_QEMU)
        # -L: the target's dynamic loader and shared libraries come from the
        # cross compiler's sysroot.
        set(CMAKE_CROSSCOMPILING_EMULATOR ${PCMZ_QEMU} -L /usr/${pcmz_cross_triple})
    else()
        message(WARNING "${pcmz_cross_qemu} not found (Debian package qemu-user): the tests cannot run")
    endif()
endif()
