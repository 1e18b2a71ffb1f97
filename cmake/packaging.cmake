# SPDX-License-Identifier: MIT
# Binary packages of everything install.cmake installs: a .tar.gz of both
# components and, on Debian, one .deb per component, as Debian splits such a
# project: pcmz-tools (the programs and their manual pages) and libpcmz-dev
# (the static codec library, its header, CMake package and pkg-config file).
# A Windows build makes a .zip. `cmake --workflow --preset package` makes
# them in build/release. Every package carries the project's version.
set(CPACK_PACKAGE_NAME pcmz-tools)
set(CPACK_PACKAGE_VERSION ${CMAKE_PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "pcmz tools")
# Each .deb names its own synopsis, in the first line of its description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Values reach CPack's configuration exactly as written here, regular
# expressions with their backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)
# Strips the programs only: CMake leaves static libraries their symbols.
set(CPACK_STRIP_FILES ON)
set(PCMZ_PACKAGE_MAINTAINER "pcmz tools maintainers <maintainers@pcmz-tools.invalid>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${PCMZ_PACKAGE_MAINTAINER}")
# The day this version was released, for the Debian changelog.
set(PCMZ_RELEASE_DATE "Thu, 31 Dec 2026 00:00:00 +0000")

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(CPACK_GENERATOR ZIP)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR TGZ DEB)
else()
    set(CPACK_GENERATOR TGZ)
endif()
# The archives hold both components in one tree; the .deb files one each.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools dev)
# And python3-pcmz, when the Python module is built.
if(PCMZ_PYTHON)
    include(${PROJECT_SOURCE_DIR}/python/packaging.cmake)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PCMZ_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(PCMZ_DPKG dpkg)
mark_as_advanced(PCMZ_DPKG)
if(PCMZ_DPKG AND NOT CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${PCMZ_DPKG} --print-architecture
        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
        OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME pcmz-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION sound)
# The first line is the synopsis; CPack indents the rest as Debian wants.
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "companded-code converter and WAV data extractor
pcmz converts 16-bit linear PCM samples to 8-bit companded codes and back,
in binary or hexadecimal text form. The quantisation is G.711 mu-law's; the
code layout and the expansion are the tool's own.

riffpeel copies the data chunk of a WAV, RF64 or BW64 file to a raw file.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libpcmz-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "pcmz companding codec library (development files)
The codec of the pcmz tools as a static library for C and C++: 16-bit
linear PCM samples to 8-bit companded codes and back, one value at a time
or a whole buffer (vectorised). The header <pcmz/codec.h> compiles as C99
and as C++11 or later.

This package holds the header, the static library, the CMake package
(find_package(pcmz): the library pcmz::pcmz, and the programs
pcmz::pcmz_program and pcmz::riffpeel_program) and the pkg-config file
(pcmz).")
# The CMake package also names the programs, so it needs them installed.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "pcmz-tools (= ${CMAKE_PROJECT_VERSION})")
# The programs need only the C and C++ runtimes; dpkg-shlibdeps (dpkg-dev)
# names their exact versions where it is installed.
find_program(PCMZ_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(PCMZ_DPKG_SHLIBDEPS)
if(PCMZ_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# What Debian asks of every package's documentation directory: the licence
# as its copyright file and a changelog in Debian's format, compressed.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND PCMZ_GZIP)
    foreach(component IN LISTS CPACK_COMPONENTS_ALL)
        string(TOUPPER ${component} upper)
        set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
        set(doc_dir ${PROJECT_BINARY_DIR}/debian/${package})
        set(pcmz_deb_package ${package})
        configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-changelog.in ${doc_dir}/changelog @ONLY)
        configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-copyright.in ${doc_dir}/copyright @ONLY)
        add_custom_command(OUTPUT ${doc_dir}/changelog.gz
            COMMAND ${PCMZ_GZIP} -9 -n -k -f ${doc_dir}/changelog
            DEPENDS ${doc_dir}/changelog
            COMMENT "Compressing the Debian changelog of ${package}")
        add_custom_target(debian_changelog_${component} ALL DEPENDS ${doc_dir}/changelog.gz)
        # Only the .deb files take these, each installing its own component.
        install(FILES ${doc_dir}/changelog.gz ${doc_dir}/copyright
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
    endforeach()
endif()

# The source package, pcmz-tools-VERSION-Source.tar.gz: what git tracks
# (source_package.cmake.in picks the files when CPack runs).
set(CPACK_SOURCE_GENERATOR TGZ)
find_package(Git QUIET)
configure_file(${CMAKE_CURRENT_LIST_DIR}/source_package.cmake.in ${PROJECT_BINARY_DIR}/source_package.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/source_package.cmake)

include(CPack)
cpack_add_component(tools DISPLAY_NAME "Programs and manual pages")
cpack_add_component(dev DISPLAY_NAME "Codec library for C and C++" DEPENDS tools)
