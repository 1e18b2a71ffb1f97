# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.25)
# Compiles codec.c alone with each compiler, as a firmware project would,
# with both decoders, and requires that the object needs nothing from
# outside: nm -u lists no symbol (no float helper, no C library call).
# cmake -DBUILDS=<name|compiler command;...> -DSOURCE=<codec.c> -DOUT=<dir>
file(MAKE_DIRECTORY ${OUT})
set(failures "")
foreach(build IN LISTS BUILDS)
    string(REPLACE "|" ";" fields "${build}")
    list(GET fields 0 name)
    list(GET fields 1 command)
    separate_arguments(command UNIX_COMMAND "${command}")
    list(GET command 0 compiler)
    get_filename_component(directory ${compiler} DIRECTORY)
    get_filename_component(compiler_name ${compiler} NAME)
    # The nm of the compiler's binutils: arm-none-eabi-gcc's arm-none-eabi-nm.
    string(REGEX REPLACE "(gcc|clang|cc)$" "nm" nm_name "${compiler_name}")
    if(nm_name STREQUAL "nm" OR nm_name STREQUAL compiler_name)
        set(nm_name nm)
    endif()
    find_program(nm_tool NAMES ${nm_name} nm HINTS ${directory} NO_CACHE REQUIRED)
    foreach(decoder IN ITEMS table rule)
        set(define "")
        if(decoder STREQUAL "rule")
            set(define -DPCMZ_DECODE_BY_RULE)
        endif()
        foreach(optimisation IN ITEMS -O0 -Os -O2)
            set(object ${OUT}/${name}-${decoder}${optimisation}.o)
            execute_process(
                COMMAND ${command} -std=c99 -pedantic -Wall -Wextra -Werror -ffreestanding ${optimisation} ${define}
                    -c ${SOURCE} -o ${object}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
            if(NOT status EQUAL 0)
                string(APPEND failures "${name} ${decoder} ${optimisation}: does not compile:\n${output}\n")
                continue()
            endif()
            execute_process(COMMAND ${nm_tool} -u ${object} RESULT_VARIABLE status OUTPUT_VARIABLE undefined
                ERROR_VARIABLE undefined)
            if(NOT status EQUAL 0 OR NOT undefined STREQUAL "")
                string(APPEND failures "${name} ${decoder} ${optimisation}: needs symbols from outside:\n${undefined}\n")
            endif()
        endforeach()
    endforeach()
    message(STATUS "${name}: compiles freestanding and needs no outside symbol")
endforeach()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()
