# SPDX-License-Identifier: MIT
# Where the package goes. `cmake --install` (component python) puts it in
# the interpreter's own directory for modules of the prefix, relative to the
# prefix: on Debian, lib/python3.X/dist-packages under /usr/local. The .deb
# takes component python_deb instead, the same files where Debian keeps the
# modules of its own packages, lib/python3/dist-packages under /usr; only
# the .deb installs that component.
execute_process(
    COMMAND "${Python3_EXECUTABLE}" -c [=[
import sys, sysconfig
debian = ""
if "deb_system" in sysconfig.get_scheme_names():
    debian = sysconfig.get_path("platlib", "deb_system", vars={"platbase": "/usr", "base": "/usr"})
print(sysconfig.get_path("platlib") + ";" + debian)
]=]
    OUTPUT_VARIABLE pcmz_python_dirs
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
list(GET pcmz_python_dirs 0 site_dir)
list(GET pcmz_python_dirs 1 debian_dir)
cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${site_dir}" NORMALIZE site_under_prefix)
if(site_under_prefix)
    cmake_path(RELATIVE_PATH site_dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
else()
    set(site_dir lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/site-packages)
endif()
set(PCMZ_PYTHON_INSTALL_DIR "${site_dir}" CACHE PATH
    "Where cmake --install puts the Python package, relative to the prefix")
if(debian_dir)
    cmake_path(RELATIVE_PATH debian_dir BASE_DIRECTORY /usr)
else()
    set(debian_dir "${PCMZ_PYTHON_INSTALL_DIR}")
endif()
set(PCMZ_PYTHON_DEBIAN_DIR "${debian_dir}" CACHE INTERNAL "Where the .deb puts the Python package, under /usr")

foreach(component IN ITEMS python python_deb)
    if(component STREQUAL "python")
        set(destination ${PCMZ_PYTHON_INSTALL_DIR}/pcmz)
        set(only_deb)
    else()
        set(destination ${PCMZ_PYTHON_DEBIAN_DIR}/pcmz)
        set(only_deb EXCLUDE_FROM_ALL)
    endif()
    install(TARGETS pcmz_python LIBRARY DESTINATION ${destination} COMPONENT ${component} ${only_deb})
    list(TRANSFORM pcmz_python_files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/pcmz/ OUTPUT_VARIABLE files)
    install(FILES ${files} DESTINATION ${destination} COMPONENT ${component} ${only_deb})
endforeach()
