# SPDX-License-Identifier: MIT
# The Python module's .deb, python3-pcmz, from component python_deb (the
# package where Debian keeps its own modules). Included by
# cmake/packaging.cmake before CPack, in the top-level scope.
list(APPEND CPACK_COMPONENTS_ALL python_deb)
set(CPACK_DEBIAN_PYTHON_DEB_PACKAGE_NAME python3-pcmz)
set(CPACK_DEBIAN_PYTHON_DEB_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DEB_DESCRIPTION "pcmz companding codec for Python and NumPy
The codec of the pcmz tools as the Python package pcmz: 16-bit linear PCM
samples to 8-bit companded codes and back on NumPy arrays and other
buffers, the four stream forms of the pcmz program (binary and hexadecimal
text samples and codes), read and written byte for byte as the program
does, and the WAV chunk walk of riffpeel.")
# The extension is built for one version of the interpreter; it calls NumPy
# only through Python, so any NumPy serves.
set(pcmz_python_next_minor ${PCMZ_PYTHON_VERSION_MAJOR}.${PCMZ_PYTHON_NEXT_MINOR})
set(CPACK_DEBIAN_PYTHON_DEB_PACKAGE_DEPENDS
    "python3 (>= ${PCMZ_PYTHON_VERSION_MAJOR}.${PCMZ_PYTHON_VERSION_MINOR}~), python3 (<< ${pcmz_python_next_minor}), python3-numpy")
find_program(PCMZ_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PCMZ_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PYTHON_DEB_PACKAGE_SHLIBDEPS ON)
else()
    string(APPEND CPACK_DEBIAN_PYTHON_DEB_PACKAGE_DEPENDS ", libc6, libstdc++6, libgcc-s1")
endif()
