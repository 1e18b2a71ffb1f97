# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, in two components that the packages
# follow (packaging.cmake): `tools`, the programs and their manual pages, and
# `dev`, the codec library with its header, its CMake package (find_package
# (pcmz): the library as pcmz::pcmz, also pcmz::codec, and the programs as
# pcmz::pcmz_program and pcmz::riffpeel_program) and its pkg-config file
# (pcmz.pc).
include(CMakePackageConfigHelpers)

set(pcmz_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pcmz)
set(pcmz_tools_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pcmz-tools)
set(pcmz_dev_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/libpcmz-dev)

set(pcmz_programs pcmz riffpeel)
# pcmz::pcmz is the library, the name a CMake user links first; the programs
# take names nobody would link.
foreach(program IN LISTS pcmz_programs)
    set_target_properties(${program} PROPERTIES EXPORT_NAME ${program}_program)
endforeach()
install(TARGETS ${pcmz_programs} EXPORT pcmzTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# Manual pages carry the project's version in their footer, written in the
# page as it stands in the source tree (so `man -l man/pcmz.1` shows it; the
# man_pages_version test holds it equal to the project's), and are installed
# compressed where gzip is at hand, as distributions ship them.
find_program(PCMZ_GZIP gzip)
mark_as_advanced(PCMZ_GZIP)
set(pcmz_man_pages)
foreach(program IN LISTS pcmz_programs)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1 ${page} COPYONLY)
    if(PCMZ_GZIP AND NOT WIN32)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${PCMZ_GZIP} -9 -n -k -f ${page}
            DEPENDS ${page}
            COMMENT "Compressing ${program}.1")
        list(APPEND pcmz_man_pages ${page}.gz)
    else()
        list(APPEND pcmz_man_pages ${page})
    endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${pcmz_man_pages})
install(FILES ${pcmz_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)

install(TARGETS pcmz_codec EXPORT pcmzTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev NAMELINK_COMPONENT dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT pcmzTargets
    NAMESPACE pcmz::
    DESTINATION ${pcmz_package_dir}
    COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pcmzConfig.cmake.in
    ${PROJECT_BINARY_DIR}/pcmzConfig.cmake
    INSTALL_DESTINATION ${pcmz_package_dir})
# A major version keeps the code layout, the expansion rule and the package's
# target names: a consumer that asks for 2.0 takes any 2.x, and one written
# for 1.x, whose pcmz::pcmz was the program, is refused when it configures
# instead of failing when it builds.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pcmzConfigVersion.cmake
    VERSION ${CMAKE_PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/pcmzConfig.cmake
    ${PROJECT_BINARY_DIR}/pcmzConfigVersion.cmake
    DESTINATION ${pcmz_package_dir}
    COMPONENT dev)

# pcmz.pc finds the prefix from its own place (${pcfiledir}), so that an
# archive or an installed tree works wherever it is unpacked or moved to. A
# staged install (DESTDIR, as the .deb files are made) is for the one prefix
# it names, which pcmz.pc then names as it stands: /usr in the .deb files.
if(BUILD_SHARED_LIBS)
    set(pcmz_pc_cflags " -DPCMZ_SHARED")
else()
    set(pcmz_pc_cflags "")
endif()
# The way up from the folder of pcmz.pc to the prefix, as pcmz.pc writes it.
cmake_path(IS_ABSOLUTE CMAKE_INSTALL_LIBDIR pcmz_libdir_is_absolute)
if(pcmz_libdir_is_absolute)
    set(pcmz_pc_prefix "\\\${CMAKE_INSTALL_PREFIX}")
else()
    set(pcmz_pc_prefix "\\\${pcfiledir}")
    cmake_path(SET pcmz_pc_dir NORMALIZE "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
    string(REGEX MATCHALL "[^/]+" pcmz_pc_dir_parts "${pcmz_pc_dir}")
    foreach(part IN LISTS pcmz_pc_dir_parts)
        string(APPEND pcmz_pc_prefix "/..")
    endforeach()
endif()
install(CODE "
    set(pc_prefix \"${pcmz_pc_prefix}\")
    if(NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
        set(pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    endif()
    set(pc_libdir \"${CMAKE_INSTALL_LIBDIR}\")
    set(pc_includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(pc_version \"${PROJECT_VERSION}\")
    set(pc_cflags \"${pcmz_pc_cflags}\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/pcmz.pc.in\" \"${PROJECT_BINARY_DIR}/pcmz.pc\" @ONLY)"
    COMPONENT dev)
install(FILES ${PROJECT_BINARY_DIR}/pcmz.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT dev)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${pcmz_tools_doc_dir}
    COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${pcmz_dev_doc_dir}
    COMPONENT dev EXCLUDE_FROM_ALL)

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
