// SPDX-License-Identifier: MIT
// The programs' runs as functions of the module, for `python -m`.
#ifndef PCMZ_PYTHON_PROGRAMS_H
#define PCMZ_PYTHON_PROGRAMS_H

#include <pybind11/pybind11.h>

namespace pcmz_python {

namespace py = pybind11;

void define_programs(py::module_& module);

} // namespace pcmz_python

#endif
