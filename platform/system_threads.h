// SPDX-License-Identifier: MIT
// A thread of the system's own, for the file sink's writes behind: starting
// one reports a failure as a result, where std::thread would throw and end
// the run. Built from system_files_posix.cpp or system_files_windows.cpp.
#ifndef PLATFORM_SYSTEM_THREADS_H
#define PLATFORM_SYSTEM_THREADS_H

#include <cstdint>

namespace platform::system_threads {

// `body(argument)` is what the thread runs; the Start must outlive it.
struct Start {
    void (*body)(void*) = nullptr;
    void* argument = nullptr;
};

struct Handle {
    std::uintptr_t value = 0;
    bool running = false;
};

// False where the system starts no thread (out of memory or of threads).
[[nodiscard]] bool start(Start& what, Handle& thread);
// Waits for a running thread to end.
void join(Handle& thread);

} // namespace platform::system_threads

#endif
