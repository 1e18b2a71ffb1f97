# SPDX-License-Identifier: MIT
# One simulator's run of the codec's testbench, and the way back:
#   cmake -DSIMULATOR=iverilog|verilator|ghdl -DTOOL=<its program> -DPCMZ=<pcmz>
#         -DSOURCE_DIR=<the project> -DWORK_DIR=<scratch> -P run_testbench.cmake
# pcmz writes the expected vectors in its text forms from every sample and
# every code; the testbench compares the modules with them, and writes what
# the modules gave with the simulator's own writer; pcmz reads that back, and
# what it reads must be what the library gives.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/hdl_steps.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Every sample, one line each, and every code in order, a pair a line with
# the second code first.
hex_bytes(bytes)
set(all_samples "")
foreach(high IN LISTS bytes)
    foreach(low IN LISTS bytes)
        string(APPEND all_samples "${high}${low}\n")
    endforeach()
endforeach()
file(WRITE "${WORK_DIR}/all_samples.txt" "${all_samples}")
code_pair_lines(all_codes 128 2 2 1)
file(WRITE "${WORK_DIR}/all_codes.txt" "${all_codes}")
run_pcmz(e t all_samples.txt t expected_codes.txt)
run_pcmz(d t all_codes.txt t expected_samples.txt)

set(verilog "${SOURCE_DIR}/hdl/pcmz_codec.v" "${SOURCE_DIR}/tests/hdl/pcmz_codec_tb.v")
if(SIMULATOR STREQUAL "iverilog")
    run_step(${TOOL} -g2001 -Wall -o tb ${verilog})
    cmake_path(GET TOOL PARENT_PATH tool_dir)
    find_program(vvp vvp HINTS "${tool_dir}" REQUIRED)
    run_step(${vvp} -n tb)
elseif(SIMULATOR STREQUAL "verilator")
    run_step(${TOOL} --binary --timing -Wall -j 2 --top-module pcmz_codec_tb -Mdir obj ${verilog})
    run_step(obj/Vpcmz_codec_tb)
elseif(SIMULATOR STREQUAL "ghdl")
    run_step(${TOOL} -a --std=08 "${SOURCE_DIR}/hdl/pcmz_codec.vhd" "${SOURCE_DIR}/tests/hdl/pcmz_codec_tb.vhd")
    run_step(${TOOL} -e --std=08 pcmz_codec_tb)
    run_step(${TOOL} -r --std=08 pcmz_codec_tb --ieee-asserts=disable-at-0)
else()
    message(FATAL_ERROR "SIMULATOR=${SIMULATOR}: iverilog, verilator or ghdl")
endif()
if(NOT step_output MATCHES "PASS: 65536 samples and 256 codes")
    message(FATAL_ERROR "The testbench did not pass:\n${step_output}")
endif()
if(SIMULATOR STREQUAL "iverilog")
    # Its $writememh puts an address comment before every sixteen values.
    file(STRINGS "${WORK_DIR}/hdl_codes.mem" comments REGEX "^// 0x")
    list(LENGTH comments count)
    if(NOT count EQUAL 2048)
        message(FATAL_ERROR "hdl_codes.mem holds ${count} address comments, not the 2048 of $writememh")
    endif()
endif()

# The way back: what pcmz reads from the simulator's files is what the
# library gives (decoded, since every code decodes to a sample of its own).
run_pcmz(d t hdl_codes.mem b hdl_codes.raw)
run_pcmz(d t expected_codes.txt b library_codes.raw)
same_files(hdl_codes.raw library_codes.raw)
run_pcmz(e t hdl_samples.mem b hdl_samples.cod)
run_pcmz(e t expected_samples.txt b library_samples.cod)
same_files(hdl_samples.cod library_samples.cod)
message(STATUS "${SIMULATOR}: the modules equal the library, and pcmz reads their files back")
