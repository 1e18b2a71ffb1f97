# SPDX-License-Identifier: MIT
# pcmz_add_version_resource(PROGRAM DESCRIPTION): on Windows, compiles a
# VERSIONINFO resource with the project's version into PROGRAM.exe.
function(pcmz_add_version_resource program description)
    if(NOT WIN32)
        return()
    endif()
    set(pcmz_rc_program ${program})
    set(pcmz_rc_description "${description}")
    set(rc_file ${PROJECT_BINARY_DIR}/${program}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/platform/version.rc.in ${rc_file} @ONLY)
    target_sources(${program} PRIVATE ${rc_file})
endfunction()

# One test per program of a Windows build: the built .exe carries the version.
function(pcmz_add_version_resource_tests)
    if(NOT WIN32)
        return()
    endif()
    foreach(program IN LISTS ARGN)
        add_test(NAME version_resource_${program}
            COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${program}> -DVERSION=${PROJECT_VERSION}
                -DPROGRAM=${program} -P ${PROJECT_SOURCE_DIR}/cmake/check_version_resource.cmake)
    endforeach()
endfunction()
