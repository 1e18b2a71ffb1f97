# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.25)
# Runs a board's check under its simulator and compares its text with the
# desktop library's, line for line; the figure lines it prints after go to
# FIGURES. cmake -DRUN=<command;...> -DREFERENCE=<program> -DFIGURES=<file>
execute_process(COMMAND ${REFERENCE} OUTPUT_VARIABLE expected RESULT_VARIABLE reference_status)
if(NOT reference_status EQUAL 0)
    message(FATAL_ERROR "the check on the desktop library failed (${reference_status}):\n${expected}")
endif()
execute_process(COMMAND ${RUN} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 300)
# qemu's semihosting writes to standard error, its UART to standard output;
# simavr prints each line of the USART in colour, a full stop where the line
# feed was, among lines of its own.
string(ASCII 27 escape)
string(CONCAT text "${output}" "${errors}")
string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REPLACE ";" "," text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(checked "")
set(figures "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "\\.$" "" line "${line}")
    if(line MATCHES "^figure ")
        string(APPEND figures "${line}\n")
    elseif(line MATCHES "^(encode|decode|sample|code|FAILED)")
        string(APPEND checked "${line}\n")
    endif()
endforeach()
if(NOT checked STREQUAL expected)
    message(FATAL_ERROR "the board's check differs from the desktop library's.\n"
        "board:\n${checked}\ndesktop:\n${expected}\nsimulator's whole output:\n${output}${errors}")
endif()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the simulator ended with ${status}:\n${output}${errors}")
endif()
file(WRITE ${FIGURES} "${figures}")
message(STATUS "the board's check matches the desktop library's:\n${checked}${figures}")
