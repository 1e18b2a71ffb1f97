# What `cmake --install` puts where, in two components that the packages
# follow (packaging.cmake): `tools`, the programs and their manual pages, and
# `dev`, the codec library with its header, its CMake package (find_package
# (pcmz): pcmz::codec, and the programs as pcmz::pcmz and pcmz::riffpeel) and
# its pkg-config file (pcmz.pc).
include(CMakePackageConfigHelpers)

set(pcmz_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pcmz)
set(pcmz_tools_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pcmz-tools)
set(pcmz_dev_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/libpcmz-dev)

set(pcmz_programs pcmz)
if(TARGET riffpeel)
    list(APPEND pcmz_programs riffpeel)
endif()
install(TARGETS ${pcmz_programs} EXPORT pcmzTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# Manual pages carry the project's version in their footer, and are installed
# compressed where gzip is at hand, as distributions ship them.
find_program(PCMZ_GZIP gzip)
mark_as_advanced(PCMZ_GZIP)
set(pcmz_man_pages)
foreach(program IN LISTS pcmz_programs)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1 ${page} @ONLY)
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
# One major version keeps the code layout and the expansion rule: a consumer
# that asks for 1.0 accepts any 1.x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pcmzConfigVersion.cmake
    VERSION ${CMAKE_PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/pcmzConfig.cmake
    ${PROJECT_BINARY_DIR}/pcmzConfigVersion.cmake
    DESTINATION ${pcmz_package_dir}
    COMPONENT dev)

# pcmz.pc names the prefix the files are installed into, which is known only
# when they are (cmake --install --prefix, CPack's staging): it is written then.
if(BUILD_SHARED_LIBS)
    set(pcmz_pc_cflags " -DPCMZ_SHARED")
else()
    set(pcmz_pc_cflags "")
endif()
install(CODE "
    set(pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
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

# Installs this build into a scratch prefix and builds a C and a C++ program
# against the installed package, as users of the codec would; then does the
# same with a shared-library build of the same sources. The consumers are
# built with the same compilers and flags, so that they link under the
# sanitizers too.
if(BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING)
    if(TARGET riffpeel)
        set(pcmz_installs_riffpeel ON)
    else()
        set(pcmz_installs_riffpeel OFF)
    endif()
    find_program(PCMZ_PKG_CONFIG NAMES pkg-config pkgconf)
    mark_as_advanced(PCMZ_PKG_CONFIG)
    foreach(library_kind IN ITEMS static shared)
        add_test(NAME install_and_consume_${library_kind}
            COMMAND ${CMAKE_COMMAND}
                -DLIBRARY_KIND=${library_kind}
                -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -DBUILD_DIR=${PROJECT_BINARY_DIR}
                -DCONFIG=$<CONFIG>
                -DWORK_DIR=${PROJECT_BINARY_DIR}/install_test_${library_kind}
                -DCONSUMER_DIR=${PROJECT_SOURCE_DIR}/tests/consumer
                -DVERSION=${CMAKE_PROJECT_VERSION}
                -DGENERATOR=${CMAKE_GENERATOR}
                -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
                -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
                -DPKG_CONFIG=${PCMZ_PKG_CONFIG}
                -DNM=${CMAKE_NM}
                "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
                "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
                -DEXE_SUFFIX=${CMAKE_EXECUTABLE_SUFFIX}
                -DBINDIR=${CMAKE_INSTALL_BINDIR}
                -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
                -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
                -DMANDIR=${CMAKE_INSTALL_MANDIR}
                -DRIFFPEEL=${pcmz_installs_riffpeel}
                -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
    endforeach()
    # The shared one configures and builds the programs and the library anew.
    set_tests_properties(install_and_consume_shared PROPERTIES TIMEOUT 600)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
