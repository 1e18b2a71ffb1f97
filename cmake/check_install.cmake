# Installs a build tree into a scratch prefix, checks what landed there, and
# configures, builds and runs tests/consumer against the installed package.
# Run by the install_and_consume test; every variable comes from its command.
cmake_minimum_required(VERSION 3.25)

set(prefix "${WORK_DIR}/prefix")
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(consumer_build "${WORK_DIR}/consumer")
file(REMOVE_RECURSE "${WORK_DIR}")

function(run_checked)
    execute_process(COMMAND ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command}\nfailed with ${status}:\n${output}")
    endif()
    set(run_output "${output}" PARENT_SCOPE)
endfunction()

# A single-configuration build without a build type tests with CONFIG empty.
set(config_option)
if(CONFIG)
    set(config_option --config "${CONFIG}")
endif()

run_checked("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${config_option})

set(expected_files
    "${BINDIR}/pcmz${EXE_SUFFIX}"
    "${MANDIR}/man1/pcmz.1"
    "${INCLUDEDIR}/pcmz/codec.h"
    "${LIBDIR}/cmake/pcmz/pcmzConfig.cmake"
    "${LIBDIR}/cmake/pcmz/pcmzConfigVersion.cmake"
    "${LIBDIR}/cmake/pcmz/pcmzTargets.cmake")
if(RIFFPEEL)
    list(APPEND expected_files "${BINDIR}/riffpeel${EXE_SUFFIX}" "${MANDIR}/man1/riffpeel.1")
endif()
foreach(file IN LISTS expected_files)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "cmake --install did not install ${file}")
    endif()
endforeach()

# The installed program runs from its new place: no arguments, usage, status 1.
# Windows ends each printed line with CR LF.
execute_process(COMMAND ${emulator} "${prefix}/${BINDIR}/pcmz${EXE_SUFFIX}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output)
string(REPLACE "\r\n" "\n" output "${output}")
if(NOT status EQUAL 1 OR NOT output MATCHES "^u-law encoder/decoder\n")
    message(FATAL_ERROR "installed pcmz without arguments: status ${status}, output:\n${output}")
endif()

set(configure_command "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${consumer_build}"
    -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
if(MAKE_PROGRAM)
    list(APPEND configure_command "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
if(CONFIG)
    list(APPEND configure_command "-DCMAKE_BUILD_TYPE=${CONFIG}")
endif()
# A cross toolchain lets find_package look only inside the target's root,
# and below the staging prefix.
if(TOOLCHAIN_FILE)
    list(APPEND configure_command "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}" "-DCMAKE_STAGING_PREFIX=${prefix}")
endif()
run_checked(${configure_command})
# The package found must be the one just installed, with the project's version.
string(FIND "${run_output}" "pcmz ${VERSION} from ${prefix}/${LIBDIR}/cmake/pcmz" found)
if(found EQUAL -1)
    message(FATAL_ERROR "the consumer did not find pcmz ${VERSION} in ${prefix}:\n${run_output}")
endif()

run_checked("${CMAKE_COMMAND}" --build "${consumer_build}" ${config_option})

set(consumer "${consumer_build}/consumer${EXE_SUFFIX}")
if(NOT EXISTS "${consumer}")
    set(consumer "${consumer_build}/${CONFIG}/consumer${EXE_SUFFIX}")
endif()
execute_process(COMMAND ${emulator} "${consumer}" RESULT_VARIABLE status OUTPUT_VARIABLE output)
string(REPLACE "\r\n" "\n" output "${output}")
set(expected_output "encode_sample(1000) = 0x91\ndecode_code(0x91) = 1088\n")
if(NOT status EQUAL 0 OR NOT output STREQUAL expected_output)
    message(FATAL_ERROR "consumer: status ${status}, output:\n${output}\nexpected:\n${expected_output}")
endif()
message(STATUS "installed into ${prefix}, consumer built and ran")
