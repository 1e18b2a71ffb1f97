# SPDX-License-Identifier: MIT
# Checks that EXE carries a version resource naming VERSION and PROGRAM.exe:
# its strings are UTF-16, each value right after its name. Run by the
# version_resource tests of a Windows build.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${EXE}" strings ENCODING UTF-16LE REGEX "^[A-Za-z0-9 .,()-]+$")
function(expect_value name value)
    list(FIND strings "${name}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "${EXE} has no ${name} in a version resource")
    endif()
    math(EXPR index "${index} + 1")
    list(GET strings ${index} found)
    if(NOT found STREQUAL value)
        message(FATAL_ERROR "${EXE}: ${name} is \"${found}\", not \"${value}\"")
    endif()
endfunction()
expect_value(FileVersion "${VERSION}")
expect_value(ProductVersion "${VERSION}")
expect_value(OriginalFilename "${PROGRAM}.exe")
message(STATUS "${PROGRAM}.exe: version ${VERSION}")
