# SPDX-License-Identifier: MIT
# The testbench example of hdl/README.md, taken from it as it stands, run
# under Icarus Verilog with the commands the page gives around it:
#   cmake -DTOOL=<iverilog> -DPCMZ=<pcmz> -DSOURCE_DIR=<the project>
#         -DWORK_DIR=<scratch> -P run_readme_example.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/hdl_steps.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

file(READ "${SOURCE_DIR}/hdl/README.md" readme)
string(FIND "${readme}" "## A testbench" section)
string(SUBSTRING "${readme}" ${section} -1 readme)
string(FIND "${readme}" "```verilog\n" start)
string(SUBSTRING "${readme}" ${start} -1 readme)
string(LENGTH "```verilog\n" fence)
string(SUBSTRING "${readme}" ${fence} -1 readme)
string(FIND "${readme}" "\n```" end)
if(section LESS 0 OR start LESS 0 OR end LESS 0)
    message(FATAL_ERROR "hdl/README.md has no Verilog example under \"A testbench\"")
endif()
string(SUBSTRING "${readme}" 0 ${end} example)
file(WRITE "${WORK_DIR}/encode_file.v" "${example}\n")

# The page's pairs.txt, 512 code pairs as pcmz writes them (here every code
# twice over, in two orders, where the page encodes a sweep).
code_pair_lines(pairs 512 2 37 11)
file(WRITE "${WORK_DIR}/pairs.txt" "${pairs}")

cmake_path(GET TOOL PARENT_PATH tool_dir)
find_program(vvp vvp HINTS "${tool_dir}" REQUIRED)
run_pcmz(d t pairs.txt t samples.txt)
run_step(${TOOL} -o encode_file "${SOURCE_DIR}/hdl/pcmz_codec.v" encode_file.v)
run_step(${vvp} -n encode_file)
run_pcmz(d t codes.mem b hdl.pcm)
run_pcmz(e t samples.txt t library.txt)
run_pcmz(d t library.txt b library.pcm)
same_files(hdl.pcm library.pcm)
message(STATUS "hdl/README.md's testbench encodes as the library does")
