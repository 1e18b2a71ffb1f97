// SPDX-License-Identifier: MIT
#include "exit_guard.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace pcmz_python {

namespace {

namespace py = pybind11;

// Threads inside a call of the module and not held.
std::atomic<long> inside{0};
std::atomic<bool> exiting{false};
std::atomic<unsigned long> exiting_thread{0};

// How long the exit waits for a thread that is inside a call: one blocked
// in a file object's read may never leave, and the exit must not wait for
// it for ever.
constexpr auto longest_wait = std::chrono::seconds(2);

bool held_at_exit()
{
    return exiting.load() && PyThread_get_thread_ident() != exiting_thread.load();
}

// Without the GIL: the thread waits for the process to end.
[[noreturn]] void hold()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

void on_exit()
{
    exiting_thread.store(PyThread_get_thread_ident());
    exiting.store(true);
    const auto until = std::chrono::steady_clock::now() + longest_wait;
    while (inside.load() > 0 && std::chrono::steady_clock::now() < until) {
        // The GIL given up, for the threads inside calls to leave them.
        PyThreadState* state = PyEval_SaveThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        PyEval_RestoreThread(state);
    }
}

// Leaving the call's count before taking the GIL, and held where the exit
// has begun; counted again once the GIL is taken.
void before_taking_the_gil()
{
    if (held_at_exit()) {
        inside.fetch_sub(1);
        hold();
    }
}

} // namespace

void guard_the_exit()
{
    py::module_::import("atexit").attr("register")(py::cpp_function(&on_exit));
}

InsideCall::InsideCall()
{
    inside.fetch_add(1);
    if (held_at_exit()) {
        inside.fetch_sub(1);
        PyEval_SaveThread();
        hold();
    }
}

InsideCall::~InsideCall()
{
    inside.fetch_sub(1);
}

ReleasedGil::ReleasedGil() : state_(PyEval_SaveThread()) {}

ReleasedGil::~ReleasedGil()
{
    before_taking_the_gil();
    PyEval_RestoreThread(state_);
}

TakenGil::TakenGil()
{
    // A thread that holds the GIL already (a buffer grown once the engine
    // is done) takes nothing, and must not be held with it.
    if (PyGILState_Check() == 0) {
        before_taking_the_gil();
    }
    state_ = PyGILState_Ensure();
}

TakenGil::~TakenGil()
{
    PyGILState_Release(state_);
}

} // namespace pcmz_python
