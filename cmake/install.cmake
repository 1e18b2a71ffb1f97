# What `cmake --install` puts where: the programs, their manual pages, and the
# codec as a static library with a CMake package, so that other projects can
# write find_package(pcmz) and link pcmz::codec. The packages CPack makes from
# the same rules are set up in packaging.cmake.
include(CMakePackageConfigHelpers)

set(pcmz_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pcmz)

install(TARGETS pcmz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/pcmz.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET riffpeel)
    install(TARGETS riffpeel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/man/riffpeel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(TARGETS pcmz_codec EXPORT pcmzTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT pcmzTargets
    NAMESPACE pcmz::
    DESTINATION ${pcmz_package_dir})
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
    DESTINATION ${pcmz_package_dir})

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pcmz-tools)

# Installs this build into a scratch prefix and builds a small program against
# the installed package, as a user of the codec would. The consumer is built
# with the same compiler and flags, so that it links under the sanitizers too,
# and with the same toolchain file; in a cross build the installed program and
# the consumer run through the emulator, whose words travel joined by "|".
if(BUILD_TESTING)
    if(TARGET riffpeel)
        set(pcmz_installs_riffpeel ON)
    else()
        set(pcmz_installs_riffpeel OFF)
    endif()
    set(pcmz_install_emulator)
    if(CMAKE_CROSSCOMPILING)
        list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" pcmz_install_emulator)
    endif()
    add_test(NAME install_and_consume
        COMMAND ${CMAKE_COMMAND}
            -DBUILD_DIR=${PROJECT_BINARY_DIR}
            -DCONFIG=$<CONFIG>
            -DWORK_DIR=${PROJECT_BINARY_DIR}/install_test
            -DCONSUMER_DIR=${PROJECT_SOURCE_DIR}/tests/consumer
            -DVERSION=${CMAKE_PROJECT_VERSION}
            -DGENERATOR=${CMAKE_GENERATOR}
            -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
            -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
            "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
            "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
            -DEXE_SUFFIX=${CMAKE_EXECUTABLE_SUFFIX}
            -DBINDIR=${CMAKE_INSTALL_BINDIR}
            -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
            -DMANDIR=${CMAKE_INSTALL_MANDIR}
            -DRIFFPEEL=${pcmz_installs_riffpeel}
            -DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
            "-DEMULATOR=${pcmz_install_emulator}"
            -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
