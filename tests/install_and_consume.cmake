# SPDX-License-Identifier: MIT
# Installs a build of the project into a scratch prefix, moves the installed
# tree elsewhere, checks what landed there, and configures, builds and runs
# tests/consumer against the package where it now is. LIBRARY_KIND static
# installs the build tree BUILD_DIR itself; shared first builds the same
# sources anew with BUILD_SHARED_LIBS=ON (and nothing of the developer mode),
# with the same compiler and flags; archive makes BUILD_DIR's .tar.gz (the
# .zip of a Windows build) with CPack and unpacks it, with CPack's staging
# folder gone. Run by the install_and_consume tests (tests/CMakeLists.txt);
# every variable comes from their command.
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

set(compiler_options
    -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_C_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${LINKER_FLAGS}")
if(MAKE_PROGRAM)
    list(APPEND compiler_options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
if(CONFIG)
    list(APPEND compiler_options "-DCMAKE_BUILD_TYPE=${CONFIG}")
endif()
if(TOOLCHAIN_FILE)
    list(APPEND compiler_options "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
endif()

# Nothing of the package may name the place it was made in: the consumers
# see it only once that place is gone.
if(LIBRARY_KIND STREQUAL "archive")
    set(generator TGZ)
    if(EXE_SUFFIX)
        set(generator ZIP)
    endif()
    set(package_dir "${WORK_DIR}/cpack")
    set(cpack_config)
    if(CONFIG)
        set(cpack_config -C "${CONFIG}")
    endif()
    run_checked("${CPACK}" -G ${generator} -B "${package_dir}" ${cpack_config} --config "${BUILD_DIR}/CPackConfig.cmake")
    file(GLOB archive "${package_dir}/pcmz-tools-${VERSION}-*")
    list(LENGTH archive archive_count)
    if(NOT archive_count EQUAL 1)
        message(FATAL_ERROR "CPack made \"${archive}\", not one archive")
    endif()
    file(MAKE_DIRECTORY "${WORK_DIR}/unpacked")
    run_checked("${CMAKE_COMMAND}" -E chdir "${WORK_DIR}/unpacked" "${CMAKE_COMMAND}" -E tar xf "${archive}")
    file(REMOVE_RECURSE "${package_dir}")
    get_filename_component(top "${archive}" NAME)
    string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top "${top}")
    file(RENAME "${WORK_DIR}/unpacked/${top}" "${prefix}")
else()
    if(LIBRARY_KIND STREQUAL "shared")
        set(installed_build "${WORK_DIR}/build")
        run_checked("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${installed_build}" ${compiler_options}
            -DBUILD_SHARED_LIBS=ON -DPCMZ_DEVELOPER_MODE=OFF)
        run_checked("${CMAKE_COMMAND}" --build "${installed_build}" ${config_option} --parallel 4)
    else()
        set(installed_build "${BUILD_DIR}")
    endif()
    run_checked("${CMAKE_COMMAND}" --install "${installed_build}" --prefix "${WORK_DIR}/installed" ${config_option})
    file(RENAME "${WORK_DIR}/installed" "${prefix}")
endif()

set(man_suffix ".gz")
if(EXE_SUFFIX)
    set(man_suffix "")
endif()
set(expected_files
    "${BINDIR}/pcmz${EXE_SUFFIX}"
    "${MANDIR}/man1/pcmz.1${man_suffix}"
    "${INCLUDEDIR}/pcmz/codec.h"
    "${LIBDIR}/cmake/pcmz/pcmzConfig.cmake"
    "${LIBDIR}/cmake/pcmz/pcmzConfigVersion.cmake"
    "${LIBDIR}/cmake/pcmz/pcmzTargets.cmake"
    "${LIBDIR}/pkgconfig/pcmz.pc")
if(LIBRARY_KIND STREQUAL "shared" AND EXE_SUFFIX)
    list(APPEND expected_files "${BINDIR}/libpcmz.dll" "${LIBDIR}/libpcmz.dll.a")
elseif(LIBRARY_KIND STREQUAL "shared")
    list(APPEND expected_files "${LIBDIR}/libpcmz.so" "${LIBDIR}/libpcmz.so.1" "${LIBDIR}/libpcmz.so.${VERSION}")
else()
    list(APPEND expected_files "${LIBDIR}/libpcmz.a")
endif()
list(APPEND expected_files "${BINDIR}/riffpeel${EXE_SUFFIX}" "${MANDIR}/man1/riffpeel.1${man_suffix}")
foreach(file IN LISTS expected_files)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "cmake --install did not install ${file}")
    endif()
endforeach()

# The shared library exports the four C functions and nothing else: the
# names in the DLL's export table, or the dynamic symbols it defines.
set(export_listing)
if(LIBRARY_KIND STREQUAL "shared" AND EXE_SUFFIX AND OBJDUMP)
    set(export_listing "${OBJDUMP}" -p "${prefix}/${BINDIR}/libpcmz.dll")
    set(export_line "^\t\\[ *[0-9]+\\] ([^ ]+)$")
elseif(LIBRARY_KIND STREQUAL "shared" AND NOT EXE_SUFFIX AND NM)
    set(export_listing "${NM}" -D --defined-only "${prefix}/${LIBDIR}/libpcmz.so.1")
    set(export_line " [TtDdBbRrVvWw] ([^ ]+)$")
endif()
if(export_listing)
    run_checked(${export_listing})
    string(REGEX MATCHALL "[^\n]+" lines "${run_output}")
    set(exported)
    foreach(line IN LISTS lines)
        if(line MATCHES "${export_line}")
            list(APPEND exported "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    list(SORT exported)
    set(expected_exports pcmz_decode_code pcmz_decode_codes pcmz_encode_sample pcmz_encode_samples)
    if(NOT exported STREQUAL expected_exports)
        message(FATAL_ERROR "the shared library exports ${exported}, not just ${expected_exports}")
    endif()
endif()

# The installed program runs from its new place: no arguments, usage, status 1.
# Windows ends each printed line with CR LF.
execute_process(COMMAND ${emulator} "${prefix}/${BINDIR}/pcmz${EXE_SUFFIX}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output)
string(REPLACE "\r\n" "\n" output "${output}")
if(NOT status EQUAL 1 OR NOT output MATCHES "^u-law encoder/decoder\n")
    message(FATAL_ERROR "installed pcmz without arguments: status ${status}, output:\n${output}")
endif()

set(consumer_options "-DCMAKE_PREFIX_PATH=${prefix}" "-DPKG_CONFIG_EXECUTABLE=${PKG_CONFIG}")
if(TOOLCHAIN_FILE)
    # A cross toolchain lets find_package and find_library look only inside
    # the target's root, and below the staging prefix; pkg-config is kept to
    # the installed package, never the build machine's own .pc files.
    list(APPEND consumer_options "-DCMAKE_STAGING_PREFIX=${prefix}")
    set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${LIBDIR}/pkgconfig")
    unset(ENV{PKG_CONFIG_SYSROOT_DIR})
else()
    set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
endif()
run_checked("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${consumer_build}" ${compiler_options} ${consumer_options})
# The packages found must be the ones just installed, with the project's version.
foreach(found_line IN ITEMS "pcmz ${VERSION} from ${prefix}/${LIBDIR}/cmake/pcmz"
                            "pkg-config pcmz ${VERSION} from ${prefix}\n")
    string(FIND "${run_output}" "${found_line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the consumer did not find \"${found_line}\":\n${run_output}")
    endif()
endforeach()

# A consumer that asks for 1.1 is refused when it configures, in CMake's own
# words, which name the package it turned down and that package's version.
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}/for_1.1" -B "${WORK_DIR}/consumer_for_1.1"
        ${compiler_options} ${consumer_options}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(status EQUAL 0
        OR NOT output MATCHES "Could not find a configuration file for package \"pcmz\" that is compatible[ \n]+with requested version \"1\\.1\""
        OR NOT output MATCHES "/pcmzConfig\\.cmake, version: ${version_pattern}\n")
    message(FATAL_ERROR "find_package(pcmz 1.1) against version ${VERSION}: status ${status}, output:\n${output}")
endif()

run_checked("${CMAKE_COMMAND}" --build "${consumer_build}" ${config_option})
# Code written against 1.0 builds, and is told what replaces each name.
foreach(replacement IN ITEMS pcmz::Sample pcmz::Code pcmz::encode_sample pcmz::decode_code)
    string(FIND "${run_output}" "use ${replacement}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "no deprecation warning naming ${replacement}:\n${run_output}")
    endif()
endforeach()

# Under qemu-user the consumer does not find the shared library through the
# run path of its build, so the target's loader is told where it is; Wine
# looks for the DLL beside the program and on its own PATH.
if(EMULATOR AND LIBRARY_KIND STREQUAL "shared" AND NOT EXE_SUFFIX)
    set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}")
elseif(EMULATOR AND LIBRARY_KIND STREQUAL "shared")
    set(ENV{WINEPATH} "Z:${prefix}/${BINDIR}")
endif()
function(run_consumer name expected_output)
    set(program "${consumer_build}/${name}${EXE_SUFFIX}")
    if(NOT EXISTS "${program}")
        set(program "${consumer_build}/${CONFIG}/${name}${EXE_SUFFIX}")
    endif()
    execute_process(COMMAND ${emulator} "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(REPLACE "\r\n" "\n" output "${output}")
    if(NOT status EQUAL 0 OR NOT output STREQUAL expected_output)
        message(FATAL_ERROR "${name}: status ${status}, output:\n${output}\nexpected:\n${expected_output}")
    endif()
endfunction()
run_consumer(consumer "pcmz::encode_sample(-1000) = 0x8E, own Sample at 0.5 s
encode_sample(1000) = 0x91
decode_code(0x91) = 1088
spans: 2 codes 91 8E, 2 samples 1088 -1152
pcmz and riffpeel made 256 codes, all as the library encodes them
")
run_consumer(c_consumer "C: 91 8E EF 38 -> 1088 -1152 120 12288; one at a time 91 -> 1088
")
message(STATUS "${LIBRARY_KIND} build installed into ${prefix}, C and C++ consumers built and ran")
