# SPDX-License-Identifier: MIT
# Cross-compiles the programs and tests for 64-bit Windows with MinGW-w64 and
# runs them under Wine: cmake --preset windows (Debian packages
# g++-mingw-w64-x86-64 and wine64/wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
# The posix thread model: GoogleTest needs std::mutex, which the win32 model of
# Debian's MinGW lacks. -static links its winpthread into each executable.
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static executables: pcmz.exe and riffpeel.exe run on a bare Windows without
# the MinGW runtime DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine wrapper picks wine64 when the 32-bit loader is absent; the
# loader itself is the fallback.
find_program(PCMZ_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
# Wine runs quietly in a prefix of the build tree's own, created on first use;
# Mono and Gecko are declined, so that first start never waits on a dialog.
if(PCMZ_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env
        WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDLLOVERRIDES=mscoree,mshtml=
        ${PCMZ_WINE})
endif()
