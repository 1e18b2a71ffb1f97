# SPDX-License-Identifier: MIT
# cmake --install of component python with the interpreter's user base as
# the prefix (~/.local, here a scratch one through PYTHONUSERBASE) puts the
# package in the user's site directory, where the interpreter finds it with
# nothing on PYTHONPATH.
#   cmake -DBUILD_DIR=... -DUSER_BASE=... -DPYTHON=... -DVERSION=... -P install_user_site.cmake
file(REMOVE_RECURSE ${USER_BASE})
set(ENV{PYTHONUSERBASE} ${USER_BASE})
unset(ENV{PYTHONPATH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component python --prefix ${USER_BASE}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PYTHON} -c
        "import site, pcmz; print(pcmz.__version__); print(pcmz.__file__.startswith(site.getusersitepackages()))"
    WORKING_DIRECTORY ${USER_BASE}
    OUTPUT_VARIABLE imported OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
if(NOT imported STREQUAL "${VERSION}\nTrue")
    message(FATAL_ERROR "the package installed into the user base imports as: ${imported}")
endif()
