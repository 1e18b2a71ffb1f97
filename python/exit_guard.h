// SPDX-License-Identifier: MIT
// The module's calls and the interpreter's exit. Once the interpreter is
// finalizing, a thread that takes the GIL back is ended by the system's
// thread exit, which unwinds the C++ frames it stands in: a destructor
// there is noexcept (std::terminate), or gives a reference back without the
// GIL. So no thread may be inside a call of the module by then: a handler
// of the atexit module, which runs before finalization begins, marks the
// exit and waits for the threads inside calls to leave them; from then on a
// thread (a daemon thread: the others have been joined) that would enter a
// call, or take the GIL back inside one, gives the GIL up and waits for the
// process to end instead. The thread that runs the exit is never held.
#ifndef PCMZ_PYTHON_EXIT_GUARD_H
#define PCMZ_PYTHON_EXIT_GUARD_H

#include <pybind11/pybind11.h>

namespace pcmz_python {

// Registers the exit's handler with the atexit module; once, at import.
void guard_the_exit();

// Held by every call of the module for its length, taken with the GIL.
class InsideCall {
public:
    InsideCall();
    ~InsideCall();
    InsideCall(const InsideCall&) = delete;
    InsideCall& operator=(const InsideCall&) = delete;
};

// The GIL given up for the engines' work, and taken back at the end.
class ReleasedGil {
public:
    ReleasedGil();
    ~ReleasedGil();
    ReleasedGil(const ReleasedGil&) = delete;
    ReleasedGil& operator=(const ReleasedGil&) = delete;

private:
    PyThreadState* state_ = nullptr;
};

// The GIL taken for one call into Python from inside the engines' work, or
// kept where the thread holds it already.
class TakenGil {
public:
    TakenGil();
    ~TakenGil();
    TakenGil(const TakenGil&) = delete;
    TakenGil& operator=(const TakenGil&) = delete;

private:
    PyGILState_STATE state_;
};

} // namespace pcmz_python

#endif
