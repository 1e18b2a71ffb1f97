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
set(pcmz_python_install_dir_given OFF)
if(DEFINED CACHE{PCMZ_PYTHON_INSTALL_DIR} AND NOT PCMZ_PYTHON_INSTALL_DIR STREQUAL site_dir)
    set(pcmz_python_install_dir_given ON)
endif()
set(PCMZ_PYTHON_INSTALL_DIR "${site_dir}" CACHE PATH
    "Where cmake --install puts the Python package, relative to the prefix")
if(debian_dir)
    cmake_path(RELATIVE_PATH debian_dir BASE_DIRECTORY /usr)
else()
    set(debian_dir "${PCMZ_PYTHON_INSTALL_DIR}")
endif()
set(PCMZ_PYTHON_DEBIAN_DIR "${debian_dir}" CACHE INTERNAL "Where the .deb puts the Python package, under /usr")

# The prefix is `cmake --install --prefix`'s, known only when it runs: a
# prefix that is the interpreter's user base (~/.local, or PYTHONUSERBASE)
# takes the user's site directory, which the interpreter searches
# (lib/python3.11/site-packages on Debian, where the user base holds no
# dist-packages), unless PCMZ_PYTHON_INSTALL_DIR was given.
install(CODE "
    set(pcmz_site_dir \"${PCMZ_PYTHON_INSTALL_DIR}\")
    execute_process(COMMAND \"${Python3_EXECUTABLE}\" -c
            \"import site; print(site.getuserbase() + ';' + site.getusersitepackages())\"
        OUTPUT_VARIABLE pcmz_user_dirs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE pcmz_user_status)
    if(pcmz_user_status EQUAL 0 AND NOT \"${pcmz_python_install_dir_given}\")
        list(GET pcmz_user_dirs 0 pcmz_user_base)
        list(GET pcmz_user_dirs 1 pcmz_user_site)
        file(REAL_PATH \"\${CMAKE_INSTALL_PREFIX}\" pcmz_prefix)
        file(REAL_PATH \"\${pcmz_user_base}\" pcmz_user_base)
        if(pcmz_prefix STREQUAL pcmz_user_base)
            file(REAL_PATH \"\${pcmz_user_site}\" pcmz_user_site)
            cmake_path(RELATIVE_PATH pcmz_user_site BASE_DIRECTORY \"\${pcmz_prefix}\" OUTPUT_VARIABLE pcmz_site_dir)
        endif()
    endif()
" COMPONENT python)

foreach(component IN ITEMS python python_deb)
    if(component STREQUAL "python")
        # Set by the code above when the files are installed.
        set(destination \${pcmz_site_dir}/pcmz)
        set(only_deb)
    else()
        set(destination ${PCMZ_PYTHON_DEBIAN_DIR}/pcmz)
        set(only_deb EXCLUDE_FROM_ALL)
    endif()
    install(TARGETS pcmz_python LIBRARY DESTINATION ${destination} COMPONENT ${component} ${only_deb})
    list(TRANSFORM pcmz_python_files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/pcmz/ OUTPUT_VARIABLE files)
    install(FILES ${files} DESTINATION ${destination} COMPONENT ${component} ${only_deb})
endforeach()
