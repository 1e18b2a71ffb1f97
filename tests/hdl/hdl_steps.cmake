# SPDX-License-Identifier: MIT
# The steps the hardware tests share; each stops the test on a failure.

# The 256 byte values as two upper-case hex digits, in order.
function(hex_bytes out)
    set(digits 0 1 2 3 4 5 6 7 8 9 A B C D E F)
    set(bytes "")
    foreach(high IN LISTS digits)
        foreach(low IN LISTS digits)
            list(APPEND bytes "${high}${low}")
        endforeach()
    endforeach()
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

# Text code lines as pcmz writes them, COUNT pairs: pair i holds the codes
# FIRST_STEP * i and SECOND_STEP * i + SECOND_OFFSET (modulo 256), the
# second one first.
function(code_pair_lines out count first_step second_step second_offset)
    hex_bytes(bytes)
    set(lines "")
    math(EXPR last "${count} - 1")
    foreach(pair RANGE 0 ${last})
        math(EXPR first "(${first_step} * ${pair}) % 256")
        math(EXPR second "(${second_step} * ${pair} + ${second_offset}) % 256")
        list(GET bytes ${first} first)
        list(GET bytes ${second} second)
        string(APPEND lines "${second}${first}\n")
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# A command in WORK_DIR that must succeed; its output is kept in step_output.
macro(run_step)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE step_status
        OUTPUT_VARIABLE step_output ERROR_VARIABLE step_output)
    if(NOT step_status EQUAL 0)
        message(FATAL_ERROR "${ARGN}: ${step_status}\n${step_output}")
    endif()
endmacro()

macro(run_pcmz)
    run_step("${PCMZ}" ${ARGN})
    if(NOT step_output STREQUAL "Conversion Succeed.\n\n")
        message(FATAL_ERROR "pcmz ${ARGN}:\n${step_output}")
    endif()
endmacro()

function(same_files first second)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}"
        WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
        message(FATAL_ERROR "${first} and ${second} differ")
    endif()
endfunction()
