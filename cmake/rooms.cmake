# SPDX-License-Identifier: MIT
# Every include of the project's own headers names the header's room:
# #include "platform/messages.h", "pcmz/engine/conversion.h". The source
# tree is on no include path, so that a room reaches only the headers of the
# rooms it links: each library is given an include root of its own in the
# build tree, holding its headers under their room's name, each a one-line
# header that includes the file in the source tree (where diagnostics then
# point). An engine that included the platform layer would not compile.
#
# pcmz_room_headers(<target> <PUBLIC|INTERFACE> <room> <folder> [<header>...])
# gives <target> the headers of <folder> (all its .h files, or those named)
# as "<room>/<header>".
function(pcmz_room_headers target scope room folder)
    set(root ${PROJECT_BINARY_DIR}/rooms/${target})
    if(ARGN)
        list(TRANSFORM ARGN PREPEND ${folder}/ OUTPUT_VARIABLE headers)
    else()
        file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
    endif()
    foreach(header IN LISTS headers)
        cmake_path(GET header FILENAME name)
        file(CONFIGURE OUTPUT ${root}/${room}/${name} CONTENT "#include \"${header}\"\n")
    endforeach()
    target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()
