# SPDX-License-Identifier: MIT
# cmake --install of component python into a scratch prefix puts the package
# in the interpreter's directory for the prefix's modules, where it imports
# and is the version built.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DPYTHON=... -DSITE_DIR=... -DVERSION=... -P install_and_import.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component python --prefix ${PREFIX}
    COMMAND_ERROR_IS_FATAL ANY)
foreach(file IN ITEMS __init__.py __init__.pyi py.typed)
    if(NOT EXISTS ${PREFIX}/${SITE_DIR}/pcmz/${file})
        message(FATAL_ERROR "not installed: ${SITE_DIR}/pcmz/${file}")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${SITE_DIR}
    ${PYTHON} -c "import pcmz; print(pcmz.__version__); print(pcmz.__file__)"
    WORKING_DIRECTORY ${PREFIX}
    OUTPUT_VARIABLE imported OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
if(NOT imported STREQUAL "${VERSION}\n${PREFIX}/${SITE_DIR}/pcmz/__init__.py")
    message(FATAL_ERROR "the installed package imports as: ${imported}")
endif()
