// SPDX-License-Identifier: MIT
// The harnesses' checks: a failed one stops the run with a message libFuzzer
// shows beside the reproducer.
#ifndef PCMZ_FUZZ_CHECK_H
#define PCMZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what)
{
    if (!holds) {
        fail(what);
    }
}

#endif
