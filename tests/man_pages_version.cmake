# SPDX-License-Identifier: MIT
# Checks that each manual page in PAGES (a list joined by "|") names VERSION,
# the project's, in its .Os line: the pages are installed as they stand in
# the source tree, so a version raised in project() must be raised there too.
# Run by the man_pages_version test (tests/CMakeLists.txt).
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" pages "${PAGES}")
set(stale)
foreach(page IN LISTS pages)
    file(STRINGS "${page}" os_lines REGEX "^\\.Os ")
    if(NOT os_lines STREQUAL ".Os pcmz-tools ${VERSION}")
        string(APPEND stale "\n  ${page}: \"${os_lines}\"")
    endif()
endforeach()
if(stale)
    message(FATAL_ERROR "the project is version ${VERSION}; write \".Os pcmz-tools ${VERSION}\" in these pages:${stale}")
endif()
message(STATUS "every manual page names version ${VERSION}")
