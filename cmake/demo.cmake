# SPDX-License-Identifier: MIT
# Runs the tools on a generated two-second speech-like signal and says where
# every file went. Called by the `demo` target with MAKE_SIGNAL, PCMZ,
# RIFFPEEL and OUT_DIR set.
file(MAKE_DIRECTORY "${OUT_DIR}")

function(run_step)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${OUT_DIR}"
        RESULT_VARIABLE status OUTPUT_VARIABLE output)
    string(STRIP "${output}" output)
    string(REPLACE "\n" "\n   " output "${output}")
    list(JOIN ARGN " " command)
    get_filename_component(program "${ARGV0}" NAME)
    string(REPLACE "${ARGV0}" "${program}" command "${command}")
    message(STATUS "${command}\n   ${output}")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${program} failed with status ${status}")
    endif()
endfunction()

run_step("${MAKE_SIGNAL}" --wav 16000 speech.wav)
run_step("${RIFFPEEL}" speech.wav speech.raw)
run_step("${PCMZ}" e b speech.raw t speech.codes.txt)
run_step("${PCMZ}" d t speech.codes.txt b speech.decoded.raw)

message(STATUS "Demo files in ${OUT_DIR}:
   speech.wav          16000 samples, 16-bit mono, 8 kHz (the input)
   speech.raw          its audio, 16-bit little-endian, taken out by riffpeel
   speech.codes.txt    the codes as hex text, one pair per line
   speech.decoded.raw  the codes expanded back to 16-bit samples")
