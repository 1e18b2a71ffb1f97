// SPDX-License-Identifier: MIT
// `python -m pcmz` and `python -m pcmz.riffpeel`, and the commands a wheel
// installs: the programs' own runs, in this process, on the arguments given,
// so that their messages, files and statuses are the programs' own.
#include "programs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "exit_guard.h"
#include "pcmz/run.h"
#include "platform/exit_status.h"
#include "riffpeel/run.h"

namespace pcmz_python {

namespace {

using Run = platform::ExitStatus (*)(int, const char* const*);

// The arguments as the system's bytes (os.fsencode), the program's name
// first, as a main gets them.
int run_program(Run run, const char* program, const py::object& arguments)
{
    const InsideCall call;
    const py::module_ os_module = py::module_::import("os");
    std::vector<std::string> words{program};
    for (const py::handle argument : arguments) {
        words.push_back(os_module.attr("fsencode")(argument).cast<std::string>());
    }
    std::vector<const char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    argv.push_back(nullptr);
    // What Python has printed comes first.
    for (const char* stream : {"stdout", "stderr"}) {
        const py::object file = py::module_::import("sys").attr(stream);
        if (!file.is_none()) {
            file.attr("flush")();
        }
    }
    platform::ExitStatus status = platform::ExitStatus::success;
    {
        const ReleasedGil unlocked;
        status = run(static_cast<int>(words.size()), argv.data());
        std::fflush(nullptr);
    }
    return platform::exit_code(status);
}

} // namespace

void define_programs(py::module_& module)
{
    module.def(
        "_run_pcmz", [](const py::object& arguments) { return run_program(&pcmz::run_pcmz, "pcmz", arguments); },
        py::arg("arguments"), "Runs the pcmz program on the arguments (a list of str or bytes); returns its status.");
    module.def(
        "_run_riffpeel",
        [](const py::object& arguments) { return run_program(&riffpeel::run_riffpeel, "riffpeel", arguments); },
        py::arg("arguments"), "Runs the riffpeel program on the arguments; returns its status.");
}

} // namespace pcmz_python
