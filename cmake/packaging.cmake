# Binary packages of everything install.cmake installs: a .tar.gz and a .deb
# on Linux, a .zip from a Windows build. `cmake --workflow --preset package`
# makes them in build/release. Every package carries the project's version.
set(CPACK_PACKAGE_NAME pcmz-tools)
set(CPACK_PACKAGE_VERSION ${CMAKE_PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "pcmz tools")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "pcmz converts 16-bit linear PCM samples to 8-bit companded codes and back, \
in binary or hexadecimal text form. The quantisation is G.711 mu-law's; the \
code layout and the expansion are the tool's own. riffpeel copies the data \
chunk of a WAV, RF64 or BW64 file to a raw file. The package also holds the \
codec as a static C++ library with a CMake package (find_package(pcmz), \
target pcmz::codec).")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# Strips the programs only: CMake leaves static libraries their symbols.
set(CPACK_STRIP_FILES ON)
set(PCMZ_PACKAGE_MAINTAINER "pcmz tools maintainers <maintainers@pcmz-tools.invalid>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${PCMZ_PACKAGE_MAINTAINER}")

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(CPACK_GENERATOR ZIP)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR TGZ DEB)
else()
    set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PCMZ_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(PCMZ_DPKG dpkg)
mark_as_advanced(PCMZ_DPKG)
if(PCMZ_DPKG AND NOT CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${PCMZ_DPKG} --print-architecture
        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
        OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
# The programs need only the C and C++ runtimes; dpkg-shlibdeps (dpkg-dev)
# names their exact versions where it is installed.
find_program(PCMZ_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(PCMZ_DPKG_SHLIBDEPS)
if(PCMZ_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# `cpack --config CPackSourceConfig.cmake`: the sources without the build
# trees and the repository.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build/" "\\.swp$")

include(CPack)
